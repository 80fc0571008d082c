#include "ui/archiver_command.h"

#include <string.h>

#include "base/process_state.h"

static bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// From a drive's root or a UNC root: the only paths WinExec takes as they
// stand instead of searching the program's own folder and the path.
static bool IsFullPath(const char* path, int length) {
  if (length < 3) return false;
  char letter = (char)(path[0] | 0x20);
  bool driveRoot = letter >= 'a' && letter <= 'z' && path[1] == ':' &&
                   IsSeparator(path[2]);
  return driveRoot || (IsSeparator(path[0]) && IsSeparator(path[1]));
}

// An unquoted path ends with the first ".exe" that a blank or the end
// follows, so that "C:\Program Files\...\tarvex.exe" keeps its blanks;
// without one it ends at the first blank.
static int UnquotedLength(const char* value) {
  for (const char* p = value; *p; p++) {
    if (p[0] == '.' && (p[1] | 0x20) == 'e' && (p[2] | 0x20) == 'x' &&
        (p[3] | 0x20) == 'e' && (p[4] == ' ' || p[4] == 0))
      return (int)(p - value) + 4;
  }
  const char* blank = strchr(value, ' ');
  return blank ? (int)(blank - value) : (int)strlen(value);
}

// The text between the opening quote (before path) and the closing one;
// 0 when the quote is never closed.
static int QuotedLength(const char* path) {
  const char* closing = strchr(path, '"');
  return closing ? (int)(closing - path) : 0;
}

bool ComposeArchiverCommand(const char* registryValue, const char* file,
                            bool zipVolume, char* command, int size) {
  bool quotedValue = registryValue[0] == '"';
  const char* path = registryValue + (quotedValue ? 1 : 0);
  int pathLength = quotedValue ? QuotedLength(path) : UnquotedLength(path);
  if (!IsFullPath(path, pathLength)) return false;
  bool quoted = quotedValue || memchr(path, ' ', pathLength) != 0;
  int fileLength = (int)strlen(file);
  if ((quoted ? 2 : 0) + pathLength + fileLength + 4 > size) return false;
  int at = quoted ? 1 : 0;
  command[0] = '"';
  CopyText(command + at, path, pathLength + 1);
  AppendText(command, quoted ? "\" \"" : " \"", size);
  AppendText(command, file, size);
  if (zipVolume && fileLength >= 3)
    memcpy(command + strlen(command) - 3, "zip", 3);
  AppendText(command, "\"", size);
  return true;
}
