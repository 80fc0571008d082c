#include "shell/command_line.h"

#include <string.h>

#include "base/format_text.h"
#include "extract/paths.h"
#include "payload/catalogue.h"
#include "base/process_state.h"
#include "platform/platform.h"
#include "base/report.h"

const char kInfoOption[] = "-info";
// The switches setup programs of other makers take for an unattended run,
// each a whole word, folded; they unzip into the default folder.
const char kSilentWords[] = "S\0Q\0QUIET\0SILENT\0";

char* CommandLineTail(char* commandLine) {
  char* p = commandLine;
  if (!*p) return p;
  char delimiter = *p == '"' ? '"' : ' ';
  for (p++; *p && *p != delimiter; p++) {}
  return *p ? p + 1 : p;
}

bool FindInfoOption(const char* tail) {
  const size_t length = sizeof kInfoOption - 1;
  for (const char* p = tail; *p; p++) {
    bool wordStart = p == tail || p[-1] == ' ';
    if (wordStart && strncmp(p, kInfoOption, length) == 0 &&
        (p[length] == ' ' || p[length] == 0))
      return true;
  }
  return false;
}

// Clears bit 0x20 of every byte of the option word, up to the first blank.
static void FoldOptionWord(char* word) {
  for (; *word && *word != ' '; word++) *word = (char)(*word & ~0x20);
}

static bool StartsWith(const char* text, const char* word) {
  return strncmp(text, word, strlen(word)) == 0;
}

static bool IsWholeWord(const char* text, const char* word) {
  size_t length = strlen(word);
  return StartsWith(text, word) && (text[length] == ' ' || text[length] == 0);
}

static bool IsSilentWord(const char* option) {
  for (const char* word = kSilentWords; *word; word += strlen(word) + 1)
    if (IsWholeWord(option, word)) return true;
  return false;
}

bool FindHelpOption(const char* tail) {
  const char* option = strpbrk(tail, "-/");
  return option && IsWholeWord(option + 1, "?");
}

// The folder after AUTO: the text inside double quotes (to the end when the
// closing one is missing), or the whole rest of the tail, blanks included.
static void TakeFolder(const char* text) {
  size_t length = strlen(text);
  if (*text == '"') length = strcspn(++text, "\"");
  // A cut path would name another folder, and the default folder is not the
  // one the user named: either way the files would land where nobody asked.
  if (length >= (size_t)kPathBufferSize)
    ReportError(kExitBadCommandLine, MessageText(kMsgCommandFolderTooLong));
  memcpy(g_process.destinationFolder, text, length);
  g_process.destinationFolder[length] = 0;
}

void ShowHelp() {
  // Room for the whole text with a file name of any length.
  char text[kMessageBufferSize + kPathBufferSize];
  FormatText(text, sizeof text, MessageText(kMsgHelp),
             FinalComponent(g_process.programPath));
  ShowMessageBox(text, kBoxOk);
}

void ReadCommandLine(char* tail) {
  char* option = strpbrk(tail, "-/");
  if (!option) return;
  option++;
  FoldOptionWord(option);
  if (IsSilentWord(option)) {
    g_process.unattended = 1;
    return;
  }
  const char* autoWord = MessageText(kMsgOptionAuto);
  if (strlen(option) < strlen(autoWord)) return;
  if (StartsWith(option, MessageText(kMsgOptionNoAuto))) {
    g_process.unattended = 0;
    return;
  }
  if (!StartsWith(option, autoWord)) return;
  g_process.unattended = 1;
  const char* rest = option + strlen(autoWord);
  while (*rest == ' ') rest++;
  if (*rest) TakeFolder(rest);
}
