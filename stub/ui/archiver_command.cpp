/*
 * Builds the archiver command by keeping the registry value's first word, whether quoted or ending
 * at the first blank, then appending the file in double quotes with its last three characters
 * turned into "zip" for a spanned volume.
 */
#include "ui/archiver_command.h"

#include <string.h>

#include "shell/process_state.h"

// The length of the value's first word, quotes included; 0 when it has none.
static int ProgramLength(const char* value) {
  if (value[0] == '"') {
    const char* closing = strchr(value + 1, '"');
    // For "\"ab\" /x" the closing quote is at index 3, so the length is 4, quotes included; an
    // empty "" gives 0 and is refused.
    return closing && closing > value + 1 ? (int)(closing - value) + 1 : 0;
  }
  const char* blank = strchr(value, ' ');
  return blank ? (int)(blank - value) : (int)strlen(value);
}

bool ComposeArchiverCommand(const char* registryValue, const char* file,
                            bool zipVolume, char* command, int size) {
  int programLength = ProgramLength(registryValue);
  int fileLength = (int)strlen(file);
  // The 4 covers the blank, the file's two quotes and the NUL.
  if (programLength == 0 || programLength + fileLength + 4 > size) return false;
  CopyText(command, registryValue, programLength + 1);
  AppendText(command, " \"", size);
  AppendText(command, file, size);
  if (zipVolume && fileLength >= 3)
    memcpy(command + strlen(command) - 3, "zip", 3);
  AppendText(command, "\"", size);
  return true;
}
