// The process: its entry point, start-up in its fixed order, the main
// dialog, and shutdown. The program has its own entry point, so no C runtime
// start-up code is linked; the exit code tells how the program ended.
#include <windows.h>

#include <string.h>

#include "extract/paths.h"
#include "extract/session.h"
#include "extract/session_end.h"
#include "payload/catalogue.h"
#include "payload/config_block.h"
#include "payload/integrity.h"
#include "payload/payload_header.h"
#include "platform/platform.h"
#include "base/abort.h"
#include "shell/command_line.h"
#include "shell/prepare.h"
#include "base/process_state.h"
#include "base/report.h"
#include "shell/win_state.h"
#include "ui/installer.h"    // the calls up: start-up hands over to the
#include "ui/main_dialog.h"  // dialog, or to the installer mode

extern ConfigBlock g_ownConfigBlock;

Win32Process g_win32;

bool CjkFontActive() { return g_win32.cjkFontInUse && g_win32.cjkFont; }

static void PrepareCjkFont() {
  switch (GetACP()) {
    case 874: case 932: case 936: case 949: case 950: break;
    default: g_win32.cjkFontInUse = 0; return;
  }
  g_win32.cjkFontInUse = 1;
  LOGFONTA font = {};
  // 14 pixels at 96 DPI, as many points at the system's DPI.
  HDC screen = GetDC(0);
  font.lfHeight = 14 * GetDeviceCaps(screen, LOGPIXELSY) / 96;
  ReleaseDC(0, screen);
  font.lfCharSet = SHIFTJIS_CHARSET;
  font.lfClipPrecision = CLIP_LH_ANGLES | CLIP_STROKE_PRECIS;
  font.lfQuality = PROOF_QUALITY;
  font.lfPitchAndFamily = VARIABLE_PITCH;
  lstrcpyA(font.lfFaceName, "Helv");
  g_win32.cjkFont = CreateFontIndirectA(&font);
}

// Relative destination folders are taken from the program's own folder.
static void EnterProgramFolder() {
  char path[512];
  if (!GetModuleFileNameA(g_win32.instance, path, sizeof path)) return;
  char* name = (char*)FinalComponent(path);
  if (name > path) name[-1] = 0;
  SetCurrentDirectoryA(path);
}

void* ShellFunction(const char* name) {
  HMODULE library = g_win32.shellLibrary;
  return library ? (void*)GetProcAddress(library, name) : 0;
}

// The shell library by its full path in the system folder: a self-extractor
// usually runs from a downloads folder, where a planted Shell32.dll must
// never be picked up.
static void LoadShellFunctions() {
  char path[MAX_PATH + 16];
  UINT length = GetSystemDirectoryA(path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return;
  lstrcatA(path, "\\Shell32.dll");
  Win32Process& w = g_win32;
  w.shellLibrary = LoadLibraryA(path);
  if (!w.shellLibrary) return;
  w.browseForFolder = (BrowseForFolderFunction)ShellFunction("SHBrowseForFolder");
  w.getShellMalloc = (GetMallocFunction)ShellFunction("SHGetMalloc");
  w.pathFromIdList = (PathFromIdListFunction)ShellFunction("SHGetPathFromIDList");
}

// The program's full path, its file name in long form.
static void FindProgramPath() {
  GetModuleFileNameA(g_win32.instance, g_process.programPath, kPathBufferSize);
  g_process.programPath[kPathBufferSize - 1] = 0;
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA(g_process.programPath, &found);
  if (search == INVALID_HANDLE_VALUE) return;
  FindClose(search);
  char* name = (char*)FinalComponent(g_process.programPath);
  CopyText(name, found.cFileName, kPathBufferSize - (int)(name - g_process.programPath));
}

// A box with no owner, after which the program ends with exitCode.
static void ShowFinalBox(const char* text, unsigned style, int exitCode) {
  MessageBoxA(0, text, kProgramCaption, style);
  g_process.exitCode = exitCode;
}

// Systems of the 95 family need version 4; NT runs on any version, with the
// folder browser only from version 4 on. The NT family from version 4 on
// writes every name whole through its wide calls; the 95 family has none of
// them that work, whatever a call answers (Wine posing as Windows 98 answers
// them all).
static bool CheckSystemVersion(DWORD version) {
  g_win32.osSupported = 0;
  bool ninetyFiveFamily = (version & 0x80000000u) != 0;
  bool versionFour = (version & 0xFF) >= 4;
  g_process.wideNames = !ninetyFiveFamily && versionFour && PrepareWideNames();
  if (ninetyFiveFamily && !versionFour) {
    ShowFinalBox(MessageText(kMsgNeedsWindows95), MB_OK, kExitCannotRun);
    return false;
  }
  g_win32.osSupported = versionFour;
  return true;
}

// True unless the startup message asked a question the user declined.
static bool ShowStartupMessage() {
  if (!g_process.startupMessage) return true;
  const char* caption = ConfigFlag(SFX_CUSTOM_TITLE) && g_process.customTitle[0]
                            ? g_process.customTitle : kProgramCaption;
  UINT buttons = MB_OK;
  if (ConfigFlag(SFX_STARTUP_QUERY))
    buttons = ConfigFlag(SFX_STARTUP_OKCANCEL) ? MB_OKCANCEL : MB_YESNO;
  int answer = MessageBoxA(0, g_process.startupMessage, caption, MB_TASKMODAL | buttons);
  if (answer == IDNO || answer == IDCANCEL) {
    g_process.exitCode = kExitCancelled;
    return false;
  }
  FreeStartupMessage();
  return true;
}

// The default folder may name environment variables (%TEMP%\Acme),
// which only the system the file runs on can give values; a variable it does
// not know stays as written. An expansion that does not fit is refused
// rather than cut, which would name another folder.
static void ExpandDefaultFolder() {
  char* folder = g_process.destinationFolder;
  if (!strchr(folder, '%')) return;
  char expanded[kPathBufferSize];
  DWORD length = ExpandEnvironmentStringsA(folder, expanded, kPathBufferSize);
  if (length > (DWORD)kPathBufferSize)
    ReportFormattedMessage(kExitBadFolder, kMsgPathTooLong, folder);
  if (length) lstrcpyA(folder, expanded);
}

static void Shutdown() {
  CloseSession();
  FreeMessageTable();
  if (g_win32.shellLibrary) FreeLibrary(g_win32.shellLibrary);
}

// Everything from the image checks to the end of the dialog; returns when the
// program is to end.
static void RunProgram(char* commandTail) {
  if (!CheckEntryPoint()) {
    ShowFinalBox(MessageText(kMsgDamagedArchive), MB_ICONERROR, kExitDamagedArchive);
    return;
  }
  if (FindInfoOption(commandTail)) {
    ShowFinalBox(g_process.infoText, MB_OK, kExitSuccess);
    return;
  }
  if (FindHelpOption(commandTail)) {
    ShowHelp();
    return;
  }
  if (!CheckSystemVersion(GetVersion())) return;
  if (ConfigHalfWord(kFieldCompleteMark) == 0) {
    ShowFinalBox(MessageText(kMsgIncompleteImage), MB_ICONERROR, kExitCannotRun);
    return;
  }
  g_process.overwriteFiles = ConfigFlag(SFX_OVERWRITE_DEFAULT);
  g_session.entryEncrypted = ConfigFlag(SFX_PASSWORD_PROMPT);
  if (!ShowStartupMessage()) return;
  if (ConfigFlag(SFX_AUTO_UNZIP)) g_process.unattended = 1;
  ExpandDefaultFolder();
  ReadCommandLine(commandTail);
  // Between runs an abort has no guard: it ends the process at once rather
  // than unwind through the dialog manager's loops.
  g_abortGuard = 0;
  if (ConfigFlag(SFX_INSTALLER))
    RunInstaller();
  else
    RunMainDialog();
  Shutdown();
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandTail, int) {
  g_process.config = &g_ownConfigBlock;
  PrepareCjkFont();
  g_win32.waitCursor = LoadCursorA(0, IDC_WAIT);
  g_win32.arrowCursor = LoadCursorA(0, IDC_ARROW);
  g_win32.instance = instance;
  EnterProgramFolder();
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  LoadShellFunctions();
  FindProgramPath();
  // A failure while preparing was reported already: the program just ends.
  if (RunGuarded(PrepareSession) != 0) return g_process.exitCode;
  RunProgram(commandTail);
  return g_process.exitCode;
}

// DLLs loaded from here on, the system's own dependencies among them, come
// from the system folder only: a self-extractor usually runs from a
// downloads folder, where DLLs planted under system names would otherwise be
// found first. Both functions are looked up, since Windows 95 and NT lack
// them and older systems lack the first; the second only takes the current
// folder out of the search.
static void RestrictDllSearch() {
  typedef BOOL(WINAPI * SetDefaultDirectoriesFunction)(DWORD);
  typedef BOOL(WINAPI * SetDirectoryFunction)(LPCSTR);
  HMODULE kernel = GetModuleHandleA("kernel32.dll");
  SetDefaultDirectoriesFunction setDefaultDirectories =
      (SetDefaultDirectoriesFunction)(void*)GetProcAddress(
          kernel, "SetDefaultDllDirectories");
  if (setDefaultDirectories &&
      setDefaultDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32))
    return;
  SetDirectoryFunction setDirectory =
      (SetDirectoryFunction)(void*)GetProcAddress(kernel, "SetDllDirectoryA");
  if (setDirectory) setDirectory("");
}

extern "C" void __stdcall ProcessEntry() {
  RestrictDllSearch();
  char* tail = CommandLineTail(GetCommandLineA());
  ExitProcess((UINT)WinMain(GetModuleHandleA(0), 0, tail, 0));
}
