// The busy loop: keeps the window painted during a run and turns the user's
// clicks and key presses on the main dialog into the abort question.
#include <windows.h>

#include "payload/catalogue.h"
#include "platform/platform.h"
#include "shell/win_state.h"
#include "ui/busy_loop.h"
#include "ui/main_dialog.h"
#include "ui/meter.h"

static bool IsMainDialogWindow(HWND window) {
  return window == g_mainWindow || GetParent(window) == g_mainWindow;
}

static bool IsUserInput(UINT message) {
  switch (message) {
    case WM_KEYDOWN: case WM_CHAR: case WM_LBUTTONDOWN: case WM_LBUTTONDBLCLK:
    case WM_NCLBUTTONDOWN: case WM_NCLBUTTONDBLCLK:
      return true;
  }
  return false;
}

// Input is never delivered during a run; on the main dialog it asks whether
// to abort. A WM_CHAR counts only with bit 31 of its lParam set.
static bool IsAbortRequest(const MSG& message) {
  if (message.message == WM_CHAR && !(message.lParam & 0x80000000)) return false;
  return IsMainDialogWindow(message.hwnd);
}

// A look at the queue is a round trip to the window system (under Wine, two
// requests to its server); after every 2 KB block that would cost more than
// the unzipping itself. So the queue is looked at only once the tick count
// has moved on since the last look (every 10 to 16 ms), which keeps the
// window just as lively.
static bool QueueDueForALook() {
  static DWORD lastLook;
  DWORD now = GetTickCount();
  if (now == lastLook) return false;
  lastLook = now;
  return true;
}

// A Yes to the abort question, waiting for the run to take it up: the
// question may be asked from the dialog procedure, deep inside a dispatch.
static bool g_abortAnswered;

void AskToAbortRun() {
  static bool asking;
  if (asking) return;  // a second close while the question is up
  asking = true;
  if (ShowMessageBox(MessageText(kMsgAbortQuestion),
                     kBoxYesNo | kBoxIconQuestion | kBoxDefaultButton2) == kAnswerYes)
    g_abortAnswered = true;
  asking = false;
}

bool TakeAbortAnswer() {
  bool answered = g_abortAnswered;
  g_abortAnswered = false;
  return answered;
}

// Dispatches what is harmless; input on the main dialog asks the abort
// question, and what is still queued then waits for the next look.
static void EmptyQueue() {
  MSG message;
  while (PeekMessageA(&message, 0, 0, 0, PM_REMOVE)) {
    switch (message.message) {
      case WM_SETCURSOR: case WM_NCMOUSEMOVE: case WM_MOUSEMOVE:
        SetCursor(g_waitCursor);
        continue;
    }
    if (!IsUserInput(message.message)) {
      TranslateMessage(&message);
      DispatchMessageA(&message);
      continue;
    }
    if (IsAbortRequest(message)) {
      AskToAbortRun();
      return;
    }
  }
}

bool PumpMessages() {
  if (QueueDueForALook()) EmptyQueue();
  return TakeAbortAnswer();
}

void ShowFileStatus() {
  char text[kProgressTextSize];
  FormatProgressText(text);
  if (g_meterVisible) return;  // the meter names the file itself
  SetDlgItemTextA(g_mainWindow, kStatusLine, text);
  InvalidateRect(GetDlgItem(g_mainWindow, kStatusLine), 0, FALSE);
}

void ShowBusyCursor(bool busy) { SetCursor(busy ? g_waitCursor : g_arrowCursor); }
