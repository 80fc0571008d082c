#include "ui/main_dialog.h"

#include <windows.h>

#include <string.h>

#include "extract/paths.h"
#include "extract/session.h"
#include "extract/walker.h"
#include "payload/catalogue.h"
#include "payload/config_block.h"
#include "payload/payload_header.h"
#include "platform/platform.h"
#include "base/format_text.h"
#include "resources/control_ids.h"
#include "base/process_state.h"
#include "base/report.h"
#include "shell/command_line.h"
#include "shell/win_state.h"
#include "ui/busy_loop.h"
#include "ui/dialog_support.h"
#include "ui/folder_selection.h"
#include "ui/launch.h"
#include "ui/meter.h"
#include "ui/password_dialog.h"

const UINT_PTR kMeterTimer = 69;
const UINT kMeterDelay = 500;              // ms before a small run shows the meter
const int32_t kLargeArchiveEnd = 0x80000;  // end records beyond this show it at once
const size_t kLongestIntroductionName = 24;

static void ShowIntroductionAndTitle(HWND dialog) {
  const char* name = FinalComponent(g_process.programPath);
  const char* shown = strlen(name) > kLongestIntroductionName
                          ? MessageText(kMsgThisFile) : name;
  FormatText(g_process.messageBuffer, kMessageBufferSize, MessageText(kMsgIntroduction),
             shown);
  SetDlgItemTextA(dialog, kIntroductionText, g_process.messageBuffer);
  FormatText(g_process.messageBuffer, kMessageBufferSize, "%s - %s", kProgramCaption,
             name);
  SetWindowTextA(dialog, g_process.messageBuffer);
  if (ConfigFlag(SFX_SETUP_TITLE))
    SetWindowTextA(dialog, g_process.customTitle[0] ? g_process.customTitle
                                            : MessageText(kMsgSetupTitle));
}

static void ShowDestinationFolder(HWND dialog) {
  if (!g_process.destinationFolder[0])
    FindDefaultFolder(g_process.destinationFolder);
  else if (lstrcmpiA(g_process.destinationFolder, ".") == 0)
    GetCurrentDirectoryA(kPathBufferSize, g_process.destinationFolder);
  SetDlgItemTextA(dialog, kFolderField, g_process.destinationFolder);
}

static bool BrowserAvailable() {
  const Win32Process& w = g_win32;
  return w.browseForFolder && w.getShellMalloc && w.pathFromIdList && w.osSupported;
}

// Whether the text fits the check box beside its check mark, in the box's
// own font.
static bool FitsCheckBox(HWND box, const char* text) {
  HDC context = GetDC(box);
  HGDIOBJ font = SelectObject(context, (HGDIOBJ)SendMessageA(box, WM_GETFONT, 0, 0));
  SIZE extent;
  GetTextExtentPoint32A(context, text, lstrlenA(text), &extent);
  SelectObject(context, font);
  ReleaseDC(box, context);
  RECT room;
  GetClientRect(box, &room);
  return extent.cx <= room.right - 2 * GetSystemMetrics(SM_CXMENUCHECK);
}

// With a command, the run-after box is shown ticked: message 25 and the
// command when they fit the box, else message 25 with the command below it
// in 103. Without one it stays hidden.
static void ShowRunAfterChoice(HWND dialog) {
  HWND box = GetDlgItem(dialog, kRunAfterBox);
  const char* command = g_process.postCommand;
  if (!command[0]) {
    ShowWindow(box, SW_HIDE);
    return;
  }
  char label[kMessageBufferSize];
  FormatText(label, sizeof label, "%s%s", MessageText(kMsgRunAfterLabel), command);
  if (!FitsCheckBox(box, label)) {
    CopyText(label, MessageText(kMsgRunAfterLabel), sizeof label);
    SetDlgItemTextA(dialog, kRunAfterText, command);
  }
  SetWindowTextA(box, label);
  CheckDlgButton(dialog, kRunAfterBox, BST_CHECKED);
}

// The installer mode unzips into its own folder and starts its command
// itself: the dialog offers no choices.
static void HideChoices(HWND dialog) {
  static const int kChoices[] = {kFolderLabel, kFolderField, kBrowseButton, kOverwriteBox,
                                 kRunAfterText, kRunAfterBox, IDOK};
  for (int id : kChoices) ShowWindow(GetDlgItem(dialog, id), SW_HIDE);
}

static void InitialiseDialog(HWND dialog) {
  PlaceDialog(dialog);
  if (!BrowserAvailable()) DestroyWindow(GetDlgItem(dialog, kBrowseButton));
  CheckDlgButton(dialog, kOverwriteBox,
                 g_process.overwriteFiles ? BST_CHECKED : BST_UNCHECKED);
  HWND meter = GetDlgItem(dialog, kMeter);
  if (meter) ShowWindow(meter, SW_HIDE);
  g_win32.meterWindow = meter;
  g_session.runActive = 0;
  ShowIntroductionAndTitle(dialog);
  SendDlgItemMessageA(dialog, kFolderField, EM_LIMITTEXT, kPathBufferSize - 1, 0);
  ShowDestinationFolder(dialog);
  g_win32.mainWindow = dialog;
  ShowRunAfterChoice(dialog);
  SetDlgItemTextA(dialog, kStatusLine, "");
  if (ConfigFlag(SFX_INSTALLER)) HideChoices(dialog);
  if (g_process.unattended) PostMessageA(dialog, WM_COMMAND, IDOK, 0);
  SetForegroundWindow(dialog);
  SetActiveWindow(dialog);
}

// Close stays the default button from the first Unzip on.
static void MakeCloseTheDefault(HWND dialog) {
  SendMessageA(dialog, DM_SETDEFID, IDCANCEL, 0);
  SendDlgItemMessageA(dialog, IDOK, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
  SendDlgItemMessageA(dialog, IDCANCEL, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
}

// The folder typed or chosen, refused when empty or unusable. The installer
// mode's is its own folder, never typed.
static bool AcceptFolder(HWND dialog) {
  if (ConfigFlag(SFX_INSTALLER)) return true;
  GetDlgItemTextA(dialog, kFolderField, g_process.destinationFolder, kPathBufferSize);
  const char* refusal = 0;
  if (!g_process.destinationFolder[0])
    refusal = MessageText(kMsgNoFolder);
  else if (FolderHasUnsupportedChars(g_process.destinationFolder))
    // A fixed text of the program, not one of the catalogue's numbered
    // messages, so it stands here as it is shown.
    refusal = "The selected folder contains unsupported\ncharacters, please "
              "choose a different folder.";
  if (!refusal) return true;
  ShowMessageBox(refusal, kBoxIconError);
  g_process.exitCode = kExitBadFolder;
  return false;
}

static void ShowMeter(HWND dialog) {
  HWND status = GetDlgItem(dialog, kStatusLine);
  HWND meter = GetDlgItem(dialog, kMeter);
  if (status) ShowWindow(status, SW_HIDE);
  g_win32.meterVisible = 1;
  ShowWindow(meter, SW_SHOW);
  InvalidateRect(meter, 0, FALSE);
}

// A large or spanned archive shows the meter at once; any other first shows
// the file-by-file status line for half a second.
static void PrepareMeter(HWND dialog) {
  g_win32.meterVisible = 0;
  HWND meter = GetDlgItem(dialog, kMeter);
  if (!meter) return;
  SendMessageA(meter, METER_SETPOS, 0, 0);
  SendMessageA(meter, METER_SETRANGE, 100, 0);
  g_win32.timerPending = 0;
  if (ConfigWord(kFieldEndRecordHigh) == 0 &&
      (int32_t)ConfigWord(kFieldEndRecord) < kLargeArchiveEnd &&
      !ConfigFlag(SFX_SPANNED))
    g_win32.timerPending = SetTimer(dialog, kMeterTimer, kMeterDelay, 0) != 0;
  if (!g_win32.timerPending) ShowMeter(dialog);
}

static void Repaint(HWND dialog) {
  InvalidateRect(dialog, 0, FALSE);
  UpdateWindow(dialog);
}

static void RestoreStatusLine(HWND dialog) {
  if (g_win32.timerPending) KillTimer(dialog, kMeterTimer);
  g_win32.timerPending = 0;
  SendDlgItemMessageA(dialog, kMeter, METER_SETPOS, 100, 0);
  Repaint(dialog);
  HWND meter = GetDlgItem(dialog, kMeter);
  if (meter && g_win32.meterVisible) {
    ShowWindow(meter, SW_HIDE);
    ShowWindow(GetDlgItem(dialog, kStatusLine), SW_SHOW);
  }
  Repaint(dialog);
  SetDlgItemTextA(dialog, kStatusLine, "");
}

// Opens the file that the run wrote for the header's command; a command
// naming anything else (an entry declined at the overwrite question) starts
// nothing, whatever of that name may lie anywhere. True when it started.
static bool OpenWrittenCommand() {
  if (!g_session.commandPath[0]) {
    ShowCommandError(ERROR_FILE_NOT_FOUND, g_process.postCommand);
    return false;
  }
  // The path is in the run's form, and so are the boxes about it.
  g_utf8Names = g_process.wideNames != 0;
  bool started =
      LaunchCommand(g_session.commandPath, g_process.postParameters, 0, false) != 0;
  g_utf8Names = false;
  return started;
}

// The run-after command, from the unzipped folder.
static void RunAfterCommand(HWND dialog) {
  size_t length = strlen(g_process.destinationFolder);
  bool cut = length > 3 && g_process.destinationFolder[length - 1] == '\\';
  if (cut) g_process.destinationFolder[length - 1] = 0;
  BOOL changed = SetCurrentDirectoryA(g_process.destinationFolder);
  if (cut) g_process.destinationFolder[length - 1] = '\\';
  if (!changed) {
    ShowMessageBox(MessageText(kMsgChangeFolderError), kBoxOk);
    g_process.exitCode = kExitCommandFailed;
    return;
  }
  if (g_process.postCommand[0] && !OpenWrittenCommand())
    g_process.exitCode = kExitCommandFailed;
  EndDialog(dialog, 1);
}

static void ReportSuccess(HWND dialog) {
  g_process.exitCode = kExitSuccess;
  FormatText(g_process.messageBuffer, kMessageBufferSize, MessageText(kMsgFilesUnzipped),
             (int)g_session.filesExtracted);
  SetDlgItemTextA(dialog, kStatusLine, g_process.messageBuffer);
  if (!g_process.unattended) ShowMessageBox(g_process.messageBuffer, kBoxOk);
  // The installer mode starts the command itself, once the dialog is gone.
  if (IsDlgButtonChecked(dialog, kRunAfterBox) && !ConfigFlag(SFX_INSTALLER))
    RunAfterCommand(dialog);
  if (g_process.unattended) PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
}

static void Unzip(HWND dialog) {
  MakeCloseTheDefault(dialog);
  EnableWindow(GetDlgItem(dialog, IDOK), FALSE);
  g_process.overwriteFiles = IsDlgButtonChecked(dialog, kOverwriteBox) == BST_CHECKED;
  if (AcceptFolder(dialog)) {
    SetDlgItemTextA(dialog, kStatusLine, "");
    if (!AskPassword(dialog)) {
      g_process.exitCode = kExitCancelled;
      // The installer mode has no choices to go back to.
      if (ConfigFlag(SFX_INSTALLER)) EndDialog(dialog, 1);
      EnableWindow(GetDlgItem(dialog, IDOK), TRUE);
      return;
    }
    PrepareMeter(dialog);
    ResetSession();
    int result = RunExtraction();
    // A Yes to a close that came after the last block still ends the run as
    // aborted.
    bool abortAnswered = TakeAbortAnswer();
    RestoreStatusLine(dialog);
    if (result != 0 || abortAnswered) {
      // The failure was reported where it happened, or the user chose it.
      if (result == 0) g_process.exitCode = kExitCancelled;
      SetDlgItemTextA(dialog, kStatusLine, MessageText(kMsgUnzipAborted));
      EndDialog(dialog, 1);
    } else {
      ReportSuccess(dialog);
    }
  } else if (g_process.unattended) {
    // Nobody is there to choose another folder: the run ends after the box.
    EndDialog(dialog, 1);
  }
  EnableWindow(GetDlgItem(dialog, IDOK), TRUE);
}

// The delayed meter: shown only while no box is up, the run still going and
// less than a third done.
static void OnMeterTimer(HWND dialog) {
  if (GetLastActivePopup(dialog) != dialog) return;  // asked again in 500 ms
  if (g_win32.timerPending) KillTimer(dialog, kMeterTimer);
  g_win32.timerPending = 0;
  if (GetDlgItem(dialog, kMeter) && g_session.runActive &&
      g_session.bytesWritten * 3 + 3 <= ConfigTotalSize())  // below a third
    ShowMeter(dialog);
}

// Every way of closing the window (the close box, Alt+F4, the window menu,
// WM_CLOSE from another program) arrives here as IDCANCEL. During a run it
// asks the abort question, as a click on the dialog does: ending the dialog
// then would leave the run writing files behind no window.
static void Close(HWND dialog) {
  if (g_session.runActive)
    AskToAbortRun();
  else
    EndDialog(dialog, 1);
}

// Unzip and Browse also arrive from other programs, and through the loops of
// the boxes and dialogs they open: while one is under way, either does
// nothing, so no run starts inside another and a run's folder stays the one
// it started with.
static void RunExclusiveCommand(HWND dialog, int id) {
  Win32Process& w = g_win32;
  // Without the browser its button was removed, and Browse has no way in.
  bool noBrowser = id == kBrowseButton && !GetDlgItem(dialog, kBrowseButton);
  if (w.commandBusy || noBrowser) return;
  w.commandBusy = true;
  if (id == IDOK)
    Unzip(dialog);
  else
    ChooseFolder(dialog);
  w.commandBusy = false;
}

static void OnCommand(HWND dialog, int id) {
  switch (id) {
    case IDOK:
    case kBrowseButton: RunExclusiveCommand(dialog, id); break;
    case IDCANCEL: Close(dialog); break;
    case kHelpButton: ShowHelp(); break;
    case kAboutButton: ShowAbout(); break;
    case kArchiverButton:
      if (RunArchiver()) EndDialog(dialog, 1);
      break;
  }
}

static INT_PTR CALLBACK MainDialogProc(HWND dialog, UINT message, WPARAM wParam,
                                      LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      InitialiseDialog(dialog);
      return TRUE;
    case WM_SETFONT:
      SetCjkItemFont(dialog, kIntroductionText);
      SetCjkItemFont(dialog, kStatusLine);
      return FALSE;
    case WM_COMMAND:
      OnCommand(dialog, LOWORD(wParam));
      return TRUE;
    case WM_TIMER:
      if (wParam == kMeterTimer) OnMeterTimer(dialog);
      return TRUE;
  }
  return FALSE;
}

// The meter's class is registered before the dialog that holds it; the
// template is the catalogue's.
void RunMainDialog() {
  RegisterMeterClass(g_win32.instance);
  RunTemplateDialog(MessageText(kMainDialogTemplate), kMainTemplateCopySize, 0,
                    MainDialogProc);
}
