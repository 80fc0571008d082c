#include "extract/paths.h"

#include <string.h>

#include "extract/session.h"
#include "extract/streams.h"
#include "payload/catalogue.h"
#include "platform/platform.h"
#include "platform/utf8.h"
#include "base/format_text.h"
#include "base/abort.h"
#include "base/process_state.h"
#include "base/report.h"

// Longest target path a file can be created at (MAX_PATH less the NUL).
const size_t kMaxTargetLength = 259;
// The question with a whole target path, UTF-8 included.
const int kQuestionSize = kTargetPathSize + 64;

static char UpperCase(char c) { return c >= 'a' && c <= 'z' ? c - 32 : c; }

// The port numbers Windows reserves after COM and LPT: the digits, and the
// superscripts one, two and three of code page 1252 (in a UTF-8 run, the
// last byte of their two).
static bool IsPortDigit(char c) {
  return (c >= '0' && c <= '9') || c == '\xB9' || c == '\xB2' || c == '\xB3';
}

// True when the component (up to its end) is `word` followed by nothing, an
// extension, or trailing blanks or dots; a '#' in the word is a port digit.
static bool IsDeviceName(const char* component, const char* end,
                         const char* word) {
  const char* p = component;
  for (; *word; word++, p++) {
    if (p == end) return false;
    if (*word == '#') {
      if (g_utf8Names && *p == '\xC2' && p + 1 < end) p++;
      if (!IsPortDigit(*p)) return false;
    } else if (UpperCase(*p) != *word) {
      return false;
    }
  }
  while (p < end && *p == ' ') p++;
  return p == end || *p == '.';
}

// "..", and the forms Windows trims to it ("...", ".. "): nothing but dots and
// blanks, with at least two dots.
static bool IsParentReference(const char* component, const char* end) {
  int dots = 0;
  for (const char* p = component; p < end; p++) {
    if (*p == '.') dots++;
    else if (*p != ' ') return false;
  }
  return dots >= 2;
}

static bool IsReservedComponent(const char* component, const char* end) {
  static const char* const kDevices[] = {"CON",  "PRN",    "AUX",     "NUL",
                                         "COM#", "LPT#",   "CONIN$",  "CONOUT$",
                                         "CLOCK$"};
  for (const char* device : kDevices)
    if (IsDeviceName(component, end, device)) return true;
  return IsParentReference(component, end);
}

bool NamesFolder(const char* name) {
  size_t length = strlen(name);
  return length && IsSeparator(name[length - 1]);
}

bool IsUnsafeEntryName(const char* name) {
  if (strchr(name, ':')) return true;
  name = SkipLeadingSeparator(name);
  // Nothing left would make the destination folder itself the target; a
  // second separator leaves it absolute (\\server or //).
  if (!*name || IsSeparator(*name)) return true;
  for (const char* component = name; *component;) {
    const char* end = component;
    while (*end && !IsSeparator(*end)) end++;
    if (IsReservedComponent(component, end)) return true;
    component = *end ? end + 1 : end;
  }
  return false;
}

// Reports message n formatted with the entry's stored name and ends the run.
static void ReportEntryRefused(int message) {
  FormatText(g_process.messageBuffer, kMessageBufferSize, MessageText(message),
             g_session.entryName);
  ReportError(g_process.messageBuffer);
}

void RefuseUnsafeEntryName() {
  if (IsUnsafeEntryName(g_session.entryName))
    ReportEntryRefused(kMsgUnsafeEntryName);
}

static void UseBackslashes(char* path) {
  for (; *path; path++)
    if (*path == '/') *path = '\\';
}

// Windows counts a path's length in characters of its form: the ANSI code
// page's bytes, or UTF-16 units.
static size_t PathLength(const char* path) {
  return g_utf8Names ? (size_t)Utf16Length(path) : strlen(path);
}

void ComposeTargetPath() {
  const char* name = g_session.entryName;
  const char* folder = g_utf8Names ? g_session.destination : g_process.destinationFolder;
  char* target = g_session.targetPath;
  bool file = !NamesFolder(name);
  if (file && !folder[0]) {
    CopyText(target, name, kTargetPathSize);
    UseBackslashes(target);
    return;
  }
  const char* stored = SkipLeadingSeparator(name);
  CopyText(target, folder, kTargetPathSize);
  if (target[0]) AppendSeparator(target, kTargetPathSize);
  if (file && PathLength(target) + PathLength(stored) > kMaxTargetLength)
    ReportEntryRefused(kMsgPathTooLong);
  AppendText(target, stored, kTargetPathSize);
  if (file) UseBackslashes(target);
}

// What the current run already knows to exist: the drive last found valid
// and the folders of the last entry placed. Asking the file system again for
// every entry costs a few system calls per folder level (a dozen server
// round trips each under Wine), which would dominate archives of many small
// files.
static char g_knownDrive;
static char g_knownFolders[kTargetPathSize];

void ForgetKnownFolders() {
  g_knownDrive = 0;
  g_knownFolders[0] = 0;
}

static bool IsKnownFolder(const char* prefix) {
  size_t length = strlen(prefix);
  return strncmp(g_knownFolders, prefix, length) == 0 &&
         (g_knownFolders[length] == 0 || g_knownFolders[length] == '\\');
}

static bool IsValidDrive(const char* path) {
  char root[4] = {path[0], ':', '\\', 0};
  return DriveType(root) > 1;
}

static void CheckDrive(char* path) {
  if (path[1] != ':' || UpperCase(path[0]) == g_knownDrive) return;
  if (IsValidDrive(path)) {
    g_knownDrive = UpperCase(path[0]);
    return;
  }
  path[1] = 0;
  FormatText(g_process.messageBuffer, kMessageBufferSize, MessageText(kMsgInvalidDrive),
             path);
  ReportError(g_process.messageBuffer);
}

// Where the first folder that may need creating begins: after the server and
// share of a UNC path, after a leading separator, else at the start.
static char* FirstFolderStart(char* path) {
  if (path[0] == '\\' && path[1] == '\\') {
    char* p = path + 2;
    for (int part = 0; part < 2 && *p; part++) {
      while (*p && !IsSeparator(*p)) p++;
      if (*p) p++;
    }
    return p;
  }
  return IsSeparator(path[0]) ? path + 1 : path;
}

static void CreateMissingFolder(const char* prefix) {
  bool bareDrive = prefix[1] == ':' && prefix[2] == 0;
  if (bareDrive || IsKnownFolder(prefix) || PathExists(prefix) ||
      CreateFolder(prefix))
    return;
  FormatText(g_process.messageBuffer, kMessageBufferSize,
             MessageText(kMsgCannotCreateFolder), prefix);
  ReportError(g_process.messageBuffer);
}

void CreatePathFolders() {
  char path[kTargetPathSize];
  CopyText(path, g_session.targetPath, kTargetPathSize);
  CheckDrive(path);
  char* end = (char*)FinalComponent(path);
  for (char* p = FirstFolderStart(path); p < end; p++) {
    if (!IsSeparator(*p)) continue;
    bool emptyComponent = p > path && IsSeparator(p[-1]);
    *p = 0;
    if (!emptyComponent && p > path) CreateMissingFolder(path);
    *p = '\\';
  }
  if (end > path) {
    end[-1] = 0;
    CopyText(g_knownFolders, path, kTargetPathSize);
  }
}

// Whether the target is in the way. For a plain entry the look is the
// creation of the file itself, kept as the entry's output file. An encrypted
// entry's password is checked after this, and a wrong one must leave nothing
// behind, so its target is only looked at.
static bool IsTargetInTheWay() {
  ExtractionSession& s = g_session;
  if (s.entryEncrypted) return PathExists(s.targetPath);
  bool exists = false;
  FileHandle file = CreateNew(s.targetPath, &exists);
  if (file != kFileError) s.outputFile = file;
  // A target that cannot be created otherwise is reported when the entry's
  // output file is created.
  return exists;
}

bool ConfirmOverwrite() {
  ExtractionSession& s = g_session;
  if (g_process.overwriteFiles || !IsTargetInTheWay()) return true;
  if (IsMeterVisible()) {
    SetMeterPosition(CurrentProgressPercent());
    RefreshMeter();
  }
  CopyText(s.outputPath, s.targetPath, kTargetPathSize);
  char question[kQuestionSize];
  FormatText(question, kQuestionSize, MessageText(kMsgOverwriteQuestion),
             s.outputPath);
  switch (ShowMessageBox(question, kBoxYesNoCancel)) {
    case kAnswerCancel:
      RaiseAbort(kAbortByUser);
    case kAnswerYes:
      return true;
    default:
      return false;
  }
}

void AppendSeparator(char* text, int size) {
  size_t length = strlen(text);
  if (length == 0 || !IsSeparator(text[length - 1]))
    AppendText(text, "\\", size);
}

const char* FinalComponent(const char* path) {
  size_t length = strlen(path);
  for (size_t i = length; i > 1; i--)
    if (IsSeparator(path[i - 1])) return path + i;
  return path;
}
