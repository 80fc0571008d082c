#include "extract/paths.h"

#include <string.h>

#include "extract/created_paths.h"
#include "extract/reserved_names.h"
#include "extract/session.h"
#include "payload/catalogue.h"
#include "payload/config_block.h"
#include "platform/platform.h"
#include "platform/utf8.h"
#include "base/format_text.h"
#include "base/process_state.h"
#include "base/report.h"

// Longest target path a file can be created at (MAX_PATH less the NUL).
const size_t kMaxTargetLength = 259;

static char UpperCase(char c) { return c >= 'a' && c <= 'z' ? c - 32 : c; }

// The port numbers Windows reserves after COM and LPT: the digits, and the
// superscripts one, two and three of code page 1252 (in a UTF-8 run, the
// last byte of their two).
static bool IsPortDigit(char c) {
  return (c >= '0' && c <= '9') || c == '\xB9' || c == '\xB2' || c == '\xB3';
}

// True when the component (up to its end) is `word` followed by nothing, an
// extension, or trailing blanks or dots; kPortDigitMark in the word is a
// port digit. Only single-byte characters match, but for a UTF-8 run's
// two-byte superscripts: on a double-byte code page 0xB2 may begin a
// character.
static bool IsDeviceName(const char* component, const char* end,
                         const char* word) {
  const char* p = component;
  for (; *word; word++, p++) {
    if (p == end) return false;
    if (g_utf8Names && *word == kPortDigitMark && *p == '\xC2' && p + 1 < end)
      p++;
    else if (NextCharacter(p) != p + 1)
      return false;
    if (*word == kPortDigitMark) {
      if (!IsPortDigit(*p)) return false;
    } else if (UpperCase(*p) != *word) {
      return false;
    }
  }
  while (p < end && *p == ' ') p++;
  return p == end || *p == '.';
}

// "..", and the forms Windows trims to it ("...", ".. "): nothing but dots and
// blanks, with at least two dots. No byte of a double-byte character is
// either.
static bool IsParentReference(const char* component, const char* end) {
  int dots = 0;
  for (const char* p = component; p < end; p++) {
    if (*p == '.') dots++;
    else if (*p != ' ') return false;
  }
  return dots >= 2;
}

static bool IsReservedComponent(const char* component, const char* end) {
  for (const char* device : kReservedDeviceNames)
    if (IsDeviceName(component, end, device)) return true;
  return IsParentReference(component, end);
}

const char* FindSeparator(const char* text) {
  while (*text && !IsSeparator(*text)) text = NextCharacter(text);
  return text;
}

const char* LastCharacter(const char* text) {
  const char* last = text;
  for (const char* p = text; *p; p = NextCharacter(p)) last = p;
  return last;
}

bool NamesFolder(const char* name) { return IsSeparator(*LastCharacter(name)); }

bool IsUnsafeEntryName(const char* name) {
  // No code page has ':' as the second byte of a character: any is refused.
  if (strchr(name, ':')) return true;
  name = SkipLeadingSeparator(name);
  // Nothing left would make the destination folder itself the target; a
  // second separator leaves it absolute (\\server or //).
  if (!*name || IsSeparator(*name)) return true;
  for (const char* component = name; *component;) {
    const char* end = FindSeparator(component);
    if (IsReservedComponent(component, end)) return true;
    component = *end ? end + 1 : end;
  }
  return false;
}

// Reports message n formatted with the entry's stored name and ends the run.
static void ReportEntryRefused(int message) {
  ReportFormattedMessage(kExitNameRefused, message, g_session.entryName);
}

void RefuseUnsafeEntryName() {
  if (IsUnsafeEntryName(g_session.entryName))
    ReportEntryRefused(kMsgUnsafeEntryName);
}

static void UseBackslashes(char* path) {
  for (; *path; path = (char*)NextCharacter(path))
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

// The run keeps what it already knows to exist (RunState's knownDrive and
// knownFolders): asking the file system again for every entry costs a few
// system calls per folder level (a dozen server round trips each under
// Wine), which would dominate archives of many small files.
void ForgetKnownFolders() {
  g_session.knownDrive = 0;
  g_session.knownFolders[0] = 0;
}

static bool IsKnownFolder(const char* prefix) {
  size_t length = strlen(prefix);
  const char* known = g_session.knownFolders;
  return strncmp(known, prefix, length) == 0 &&
         (known[length] == 0 || known[length] == '\\');
}

static bool IsValidDrive(const char* path) {
  char root[4] = {path[0], ':', '\\', 0};
  return DriveType(root) > 1;
}

static void CheckDrive(char* path) {
  if (path[1] != ':' || UpperCase(path[0]) == g_session.knownDrive) return;
  if (IsValidDrive(path)) {
    g_session.knownDrive = UpperCase(path[0]);
    return;
  }
  path[1] = 0;
  ReportFormattedMessage(kExitBadFolder, kMsgInvalidDrive, path);
}

// Where the first folder that may need creating begins: after the server and
// share of a UNC path, after a leading separator, else at the start.
static char* FirstFolderStart(char* path) {
  if (path[0] == '\\' && path[1] == '\\') {
    char* p = path + 2;
    for (int part = 0; part < 2 && *p; part++) {
      p = (char*)FindSeparator(p);
      if (*p) p++;
    }
    return p;
  }
  return IsSeparator(path[0]) ? path + 1 : path;
}

// An installer run's own folder and every folder below it, where other
// processes may have put a link.
static bool InRunFolder(const char* prefix) {
  if (!ConfigFlag(SFX_INSTALLER)) return false;
  const char* folder = g_utf8Names ? g_session.destination : g_process.destinationFolder;
  return strlen(prefix) + 1 >= strlen(folder);
}

static bool MakeFolder(const char* prefix, bool* created) {
  bool isFolder = false;
  if (PathExists(prefix, &isFolder)) return isFolder;
  *created = CreateFolder(prefix);
  return *created;
}

// A file of the folder's name is in the way: it is named, as a folder that
// cannot be created, rather than the file that would then fail below it. So
// is a link in an installer run's folder, which the run never goes through.
static void CreateMissingFolder(const char* prefix) {
  bool bareDrive = prefix[1] == ':' && prefix[2] == 0;
  if (bareDrive || IsKnownFolder(prefix)) return;
  bool created = false;
  uint32_t fingerprint = 0;
  if (MakeFolder(prefix, &created) &&
      (!InRunFolder(prefix) || HoldFolder(prefix, &fingerprint))) {
    if (created) RecordCreated(prefix, true, fingerprint);
    return;
  }
  ReportFormattedMessage(kExitWriteFailed, kMsgCannotCreateFolder, prefix);
}

void CreatePathFolders() {
  char path[kTargetPathSize];
  CopyText(path, g_session.targetPath, kTargetPathSize);
  CheckDrive(path);
  char* end = (char*)FinalComponent(path);
  char* start = FirstFolderStart(path);
  // A separator right after another ends no folder of its own.
  bool afterSeparator = start > path;
  for (char* p = start; p < end; p = (char*)NextCharacter(p)) {
    bool separator = IsSeparator(*p);
    if (separator) {
      *p = 0;
      if (!afterSeparator) CreateMissingFolder(path);
      *p = '\\';
    }
    afterSeparator = separator;
  }
  if (end > path) {
    end[-1] = 0;
    CopyText(g_session.knownFolders, path, kTargetPathSize);
  }
}

void AppendSeparator(char* text, int size) {
  if (!IsSeparator(*LastCharacter(text))) AppendText(text, "\\", size);
}

const char* FinalComponent(const char* path) {
  const char* final = path;
  for (const char* p = NextCharacter(path); *p; p = NextCharacter(p))
    if (IsSeparator(*p)) final = p + 1;
  return final;
}
