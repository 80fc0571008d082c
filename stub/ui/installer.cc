#include "ui/installer.h"

#include <windows.h>
#include <shellapi.h>

#include <string.h>

#include "base/format_text.h"
#include "base/process_state.h"
#include "base/report.h"
#include "extract/created_paths.h"
#include "extract/session.h"
#include "payload/catalogue.h"
#include "payload/config_block.h"
#include "platform/platform.h"
#include "platform/wide_calls_win32.h"
#include "shell/win_state.h"
#include "ui/launch.h"
#include "ui/main_dialog.h"

const int kRunFolderAttempts = 64;
const DWORD kJobPollDelay = 100;    // ms between looks at the job

// Calls the import table does not hold, looked up by name; the job calls
// come last, since systems before Windows 2000 lack them.
struct InstallerCalls {
  DWORD(WINAPI* msgWait)(DWORD, const HANDLE*, BOOL, DWORD, DWORD);
  DWORD(WINAPI* getTempPath)(DWORD, LPSTR);
  DWORD(WINAPI* getProcessId)();
  BOOL(WINAPI* closeHandle)(HANDLE);
  BOOL(WINAPI* getExitCode)(HANDLE, LPDWORD);
  HANDLE(WINAPI* createJob)(LPSECURITY_ATTRIBUTES, LPCSTR);
  BOOL(WINAPI* assignToJob)(HANDLE, HANDLE);
  BOOL(WINAPI* queryJob)(HANDLE, JOBOBJECTINFOCLASS, LPVOID, DWORD, LPDWORD);
};
static const char kInstallerCallNames[] =
    "user32\0MsgWaitForMultipleObjects\0kernel32\0GetTempPathA\0"
    "GetCurrentProcessId\0CloseHandle\0GetExitCodeProcess\0CreateJobObjectA\0"
    "AssignProcessToJobObject\0QueryInformationJobObject\0";
static InstallerCalls g_calls;

// SHELLEXECUTEINFOA and SHELLEXECUTEINFOW differ in their texts' type only.
typedef BOOL(WINAPI* ShellExecuteExFunction)(SHELLEXECUTEINFOA*);

// The longest TEMP path a run's folder goes below, with its final '\'.
const DWORD kMaxTempLength = kPathBufferSize - kRunFolderNameSize - 1;
// The run folder's fingerprint (platform.h), taken as it was made.
static uint32_t g_runFolderFingerprint;

// TEMP's path in the run's form (UTF-8 on the NT family, whose ANSI call
// would lose letters beyond the code page); the program ends with a box
// naming TEMP when it has none, or the path when it is too long. The wide
// call is looked up on its own: the list above serves Windows 95 too.
static void TempPath(char* path) {
  DWORD length = 0;
  if (g_utf8Names) {
    DWORD(WINAPI * getTempPathWide)(DWORD, LPWSTR) = 0;
    WCHAR wide[kWideTextSize];
    LookUpCalls("kernel32\0GetTempPathW\0", &getTempPathWide);
    if (getTempPathWide) length = getTempPathWide(kWideTextSize, wide);
    if (length >= (DWORD)kWideTextSize || (length && !WideToUtf8(wide, path, kRunFolderSize)))
      length = 0;
  } else {
    length = g_calls.getTempPath(kRunFolderSize, path);
    if (length >= (DWORD)kRunFolderSize) length = 0;
  }
  if (length == 0) ReportFormattedMessage(kExitWriteFailed, kMsgCannotCreateFolder, "TEMP");
  if (length > kMaxTempLength)
    ReportFormattedMessage(kExitWriteFailed, kMsgCannotCreateFolder, path);
}

// A new folder below TEMP, made by this run and reachable by the user and
// the system only: a name that exists already is never taken, and the tick
// count, the process id and the image CRC mixed make the name hard to guess
// before. Ends the program with a box when none can be made.
static void MakeRunFolder() {
  char* folder = g_process.runFolder;
  TempPath(folder);
  size_t length = strlen(folder);
  uint32_t mix = ConfigWord(kFieldImageCrc) ^ (g_calls.getProcessId() << 16);
  for (int attempt = 0; attempt < kRunFolderAttempts; attempt++) {
    mix = (mix ^ GetTickCount()) * 0x9E3779B1u + (uint32_t)attempt;
    FormatText(folder + length, kRunFolderNameSize, "sfx%08lx",
               (unsigned long)(mix ^ (mix >> 15)));
    if (CreatePrivateFolder(folder)) {
      if (HoldFolder(folder, &g_runFolderFingerprint)) return;
      break;  // no longer the folder made: never used
    }
  }
  ReportFormattedMessage(kExitWriteFailed, kMsgCannotCreateFolder, folder);
}

// Waits up to delay ms for the handle (none: just the delay) while keeping
// the queue served; true once the handle is signalled.
static bool WaitServing(HANDLE handle, DWORD delay) {
  DWORD count = handle ? 1 : 0;
  if (g_calls.msgWait(count, &handle, FALSE, delay, QS_ALLINPUT) == WAIT_OBJECT_0 &&
      count)
    return true;
  MSG message;
  while (PeekMessageA(&message, 0, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  return false;
}

// A job holding the started process, so that the processes it starts in
// turn can be waited for; 0 where the system has no jobs.
static HANDLE JoinJob(HANDLE process) {
  HANDLE job = g_calls.queryJob ? g_calls.createJob(0, 0) : 0;
  if (job && !g_calls.assignToJob(job, process)) {
    g_calls.closeHandle(job);
    job = 0;
  }
  return job;
}

// Until no process of the job runs any more.
static void WaitForJob(HANDLE job) {
  JOBOBJECT_BASIC_ACCOUNTING_INFORMATION accounting;
  while (g_calls.queryJob(job, JobObjectBasicAccountingInformation, &accounting,
                          sizeof accounting, 0) &&
         accounting.ActiveProcesses != 0)
    WaitServing(0, kJobPollDelay);
}

// Waits for the started program and its children; its exit code becomes
// the process's.
static void WaitForCommand(HANDLE process) {
  HANDLE job = JoinJob(process);
  while (!WaitServing(process, INFINITE)) {
  }
  DWORD code = kExitCommandFailed;
  g_calls.getExitCode(process, &code);
  g_process.exitCode = (int)code;
  if (job) {
    WaitForJob(job);
    g_calls.closeHandle(job);
  }
  g_calls.closeHandle(process);
}

// The file the run wrote for the command, started in the run's folder; on
// the NT family with the wide call, since the paths are UTF-8.
static void StartCommand() {
  bool wide = g_utf8Names;
  ShellExecuteExFunction shellExecuteEx =
      (ShellExecuteExFunction)ShellFunction(wide ? "ShellExecuteExW" : "ShellExecuteExA");
  // Not on the stack: the program has no stack probes for frames beyond a page.
  static WCHAR file[kWideTextSize], folder[kWideTextSize], parameters[kPostParametersSize];
  const char* given = g_process.postParameters;
  SHELLEXECUTEINFOA start = {};
  start.cbSize = sizeof start;
  start.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
  if (ConfigFlag(SFX_INSTALL_VERB)) start.lpVerb = wide ? (LPCSTR)L"Install" : "Install";
  start.lpFile = wide ? (LPCSTR)WideText(g_session.commandPath, file) : g_session.commandPath;
  if (given[0])
    start.lpParameters = wide ? (LPCSTR)AnsiWideText(given, parameters, kPostParametersSize) : given;
  start.lpDirectory = wide ? (LPCSTR)WideText(g_process.runFolder, folder) : g_process.runFolder;
  start.nShow = SW_SHOWNORMAL;
  int code = ERROR_FILE_NOT_FOUND;  // the run wrote no such file
  if (g_session.commandPath[0]) {
    if (shellExecuteEx && shellExecuteEx(&start)) {
      // A document handed to a program that was running already has no
      // process of its own to wait for.
      if (start.hProcess) WaitForCommand(start.hProcess);
      return;
    }
    code = (int)GetLastError();
  }
  ShowCommandError(code, g_process.postCommand);
  g_process.exitCode = kExitCommandFailed;
}

// A folder the run made that is no longer what it made (a link put in its
// place) is left as it is, and said so. A fixed text: the catalogue's
// numbers are all taken.
static void ReportChangedFolder(const char* folder) {
  FormatText(g_process.messageBuffer, kMessageBufferSize,
             "The folder %s was replaced while the setup ran; it was left as it is.",
             folder);
  ShowMessageBox(g_process.messageBuffer, kBoxIconError);
}

// The run's paths and boxes are in the run's form: UTF-8 on the NT family.
void RunInstaller() {
  LookUpCalls(kInstallerCallNames, &g_calls);
  g_utf8Names = g_process.wideNames != 0;
  MakeRunFolder();
  ReleaseFolders();
  g_utf8Names = false;
  // What the dialog shows; the run takes the folder from runFolder.
  CopyText(g_process.destinationFolder, g_process.runFolder, kPathBufferSize);
  StartRecordingCreated();
  g_process.unattended = 1;
  RunMainDialog();
  g_win32.mainWindow = 0;  // ended: boxes from here on have no owner
  g_utf8Names = g_process.wideNames != 0;
  if (g_process.exitCode == kExitSuccess) StartCommand();
  char changed[kTargetPathSize];
  RemoveCreated(changed, kTargetPathSize);
  g_utf8Names = g_process.wideNames != 0;
  if (RemoveIfUnchanged(g_process.runFolder, true, g_runFolderFingerprint) == kChanged)
    CopyText(changed, g_process.runFolder, kTargetPathSize);
  if (changed[0]) ReportChangedFolder(changed);
  g_utf8Names = false;
}
