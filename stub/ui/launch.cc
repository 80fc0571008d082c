#include "ui/launch.h"

#include <windows.h>

#include <string.h>

#include "payload/catalogue.h"
#include "payload/config_block.h"
#include "platform/platform.h"
#include "platform/wide_calls_win32.h"
#include "base/format_text.h"
#include "base/process_state.h"
#include "shell/win_state.h"
#include "ui/archiver_command.h"

static const char kCreditNotice[] =
    "Tarvex Self-Extractor\n\n"
    "Copyright (c) Tarvex Software. All rights reserved.";
static const char kArchiverKey[] = "tarvex\\shell\\open\\command";
// The archiver's command with, at most, a parameter text of path length.
static const int kCommandLineSize = kArchiverCommandSize + kPathBufferSize;

// FindExecutable and ShellExecute come from the shell library that start-up
// loaded from the system folder; the stub does not import shell32. A UTF-8
// run's paths go to the wide calls, which differ in their texts' type only:
// the texts are passed as they are, converted for the wide calls.
typedef HINSTANCE(WINAPI* FindExecutableFunction)(const void*, const void*, void*);
typedef HINSTANCE(WINAPI* ShellExecuteFunction)(HWND, const void*, const void*, const void*,
                                                const void*, INT);

// The run's text as the shell call takes it: UTF-16 for a UTF-8 run, in
// one of two buffers (slot 0 or 1). Not on the stack: the program has no
// stack probes for frames beyond a page.
static const void* ShellText(const char* text, int slot) {
  static WCHAR wide[2][kWideTextSize];
  return g_utf8Names ? (const void*)WideText(text, wide[slot]) : text;
}

// The credit notice, followed by the header's extra About text when it has
// one.
void ShowAbout() {
  char text[sizeof kCreditNotice + 2 + kAboutTextSize];
  FormatText(text, sizeof text, g_process.aboutText[0] ? "%s\n\n%s" : "%s",
             kCreditNotice, g_process.aboutText);
  ShowMessageBox(text, kBoxOk);
}

void ShowCommandError(int code, const char* command) {
  FormatText(g_process.messageBuffer, kMessageBufferSize, MessageText(kMsgCommandError),
             code, command);
  ShowMessageBox(g_process.messageBuffer, kBoxOk);
}

// The archiver's command from the registry, unless Shift asks to skip it.
static bool FindArchiverCommand(char* command) {
  if (GetKeyState(VK_SHIFT) < 0) return false;
  // One byte beyond the size the registry may fill, so that a value stored
  // without its NUL still ends.
  char value[kPathBufferSize + 1] = {};
  LONG size = kPathBufferSize;
  if (RegQueryValueA(HKEY_CLASSES_ROOT, kArchiverKey, value, &size) !=
      ERROR_SUCCESS)
    return false;
  bool zipVolume = ConfigFlag(SFX_SPANNED) && !ConfigFlag(SFX_VOLUMES_EXE);
  return ComposeArchiverCommand(value, g_process.programPath, zipVolume, command,
                                kArchiverCommandSize);
}

bool RunArchiver() {
  char command[kArchiverCommandSize];
  if (!FindArchiverCommand(command)) {
    ShowMessageBox(MessageText(kMsgArchiverMissing), kBoxOk);
    return false;
  }
  // WinExec reports its failures as 0 to 31.
  int code = LaunchCommand(command, "", 0, true);
  if (code > 31) return true;
  ShowCommandError(code, command);
  return false;
}

static int StartPlain(const char* command, const char* parameters) {
  char line[kCommandLineSize];
  size_t needed = strlen(command) + 1 + strlen(parameters) + 1;
  if (needed > sizeof line) return 0;  // never run a cut command
  CopyText(line, command, sizeof line);
  if (parameters[0]) {
    AppendText(line, " ", sizeof line);
    AppendText(line, parameters, sizeof line);
  }
  return (int)WinExec(line, SW_SHOWNORMAL);
}

// Splits command at its last '\' (not the first character) into folder and
// file. After ':', '\' or '.' the backslash stays with the folder
// ("C:\SETUP.EXE" gives "C:\"); otherwise it belongs to neither. False when
// the folder does not fit. Stepped by characters: the second byte of a
// double-byte character may be 0x5C, and its first byte is none of the three.
static bool SplitCommandPath(const char* command, char* folder, int size,
                             const char** file) {
  const char* backslash = 0;
  const char* before = 0;
  for (const char* p = command, *previous = 0; *p;
       previous = p, p = NextCharacter(p))
    if (*p == '\\' && previous) backslash = p, before = previous;
  if (!backslash) {
    folder[0] = 0;
    *file = command;
    return true;
  }
  bool keepsBackslash = *before == ':' || *before == '\\' || *before == '.';
  int folderLength = (int)(backslash - command) + (keepsBackslash ? 1 : 0);
  if (folderLength >= size) return false;
  CopyText(folder, command, folderLength + 1);
  *file = backslash + 1;
  return true;
}

// The code of the shell's search for the program that opens the command's
// file: above 32 when found.
static int FindProgramCode(const char* command) {
  FindExecutableFunction findExecutable = (FindExecutableFunction)ShellFunction(
      g_utf8Names ? "FindExecutableW" : "FindExecutableA");
  char folder[kWideTextSize];
  const char* file;
  if (!findExecutable) return 0;
  if (!SplitCommandPath(command, folder, sizeof folder, &file))
    return SE_ERR_PNF;  // as the shell answers for a folder it can't reach
  WCHAR program[MAX_PATH];
  return (int)(INT_PTR)findExecutable(ShellText(file, 0), ShellText(folder, 1), program);
}

// ShellExecuteA's result: above 32 when the command started.
// The parameters are the payload's, in the ANSI code page.
static int StartWithShell(const char* command, const char* parameters) {
  bool wide = g_utf8Names;
  ShellExecuteFunction shellExecute =
      (ShellExecuteFunction)ShellFunction(wide ? "ShellExecuteW" : "ShellExecuteA");
  if (!shellExecute) return 0;
  const void* verb = 0;
  if (ConfigFlag(SFX_INSTALL_VERB)) verb = wide ? (const void*)L"Install" : "Install";
  WCHAR wideParameters[kPostParametersSize];
  const void* given = 0;
  if (parameters[0])
    given = wide ? (const void*)AnsiWideText(parameters, wideParameters, kPostParametersSize)
                 : parameters;
  return (int)(INT_PTR)shellExecute(g_win32.mainWindow, verb, ShellText(command, 0), given,
                                    0, SW_SHOWNORMAL);
}

static int StartDocument(const char* command, const char* parameters,
                         int* result) {
  int code = FindProgramCode(command);
  if (code == SE_ERR_NOASSOC) {
    FormatText(g_process.messageBuffer, kMessageBufferSize,
               MessageText(kMsgNoAssociation), command);
    ShowMessageBox(g_process.messageBuffer, kBoxIconError);
    return 0;
  }
  if (code > 32) {
    code = StartWithShell(command, parameters);
    if (result) *result = code;
    if (code > 32) return code;
  }
  ShowCommandError(code, command);
  return 0;
}

int LaunchCommand(const char* command, const char* parameters, int* result,
                  bool plainStart) {
  if (plainStart) return StartPlain(command, parameters);
  return StartDocument(command, parameters, result);
}
