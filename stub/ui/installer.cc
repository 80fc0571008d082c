#include "ui/installer.h"

#include <windows.h>
#include <shellapi.h>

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

typedef BOOL(WINAPI* ShellExecuteExFunction)(SHELLEXECUTEINFOA*);

// A new folder below TEMP, made by this run: a name that exists already is
// never taken, and the tick count, the process id and the image CRC mixed
// make the name hard to guess before. Ends the program with a box when none
// can be made.
static void MakeRunFolder() {
  char* folder = g_process.destinationFolder;
  DWORD length = g_calls.getTempPath(kPathBufferSize - kRunFolderNameSize, folder);
  if (length == 0 || length >= (DWORD)(kPathBufferSize - kRunFolderNameSize))
    ReportFormattedMessage(kExitWriteFailed, kMsgCannotCreateFolder, "TEMP");
  uint32_t mix = ConfigWord(kFieldImageCrc) ^ (g_calls.getProcessId() << 16);
  for (int attempt = 0; attempt < kRunFolderAttempts; attempt++) {
    mix = (mix ^ GetTickCount()) * 0x9E3779B1u + (uint32_t)attempt;
    FormatText(folder + length, kRunFolderNameSize, "sfx%08lx",
               (unsigned long)(mix ^ (mix >> 15)));
    if (CreateDirectoryA(folder, 0)) return;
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

// The file the run wrote for the command, started in the run's folder.
static void StartCommand() {
  ShellExecuteExFunction shellExecuteEx =
      (ShellExecuteExFunction)ShellFunction("ShellExecuteExA");
  SHELLEXECUTEINFOA start = {};
  start.cbSize = sizeof start;
  start.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
  start.lpVerb = ConfigFlag(SFX_INSTALL_VERB) ? "Install" : 0;
  start.lpFile = g_session.commandPath;
  start.lpParameters = g_process.postParameters[0] ? g_process.postParameters : 0;
  start.lpDirectory = g_process.destinationFolder;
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

void RunInstaller() {
  LookUpCalls(kInstallerCallNames, &g_calls);
  MakeRunFolder();
  StartRecordingCreated();
  g_process.unattended = 1;
  RunMainDialog();
  g_win32.mainWindow = 0;  // ended: boxes from here on have no owner
  if (g_process.exitCode == kExitSuccess) StartCommand();
  RemoveCreated();
  RemoveFolder(g_process.destinationFolder);  // the run's names are ANSI again
}
