#include "ui/busy_loop.h"

#include <windows.h>

#include "payload/catalogue.h"
#include "platform/platform.h"
#include "shell/win_state.h"

static bool IsMainDialogWindow(HWND window) {
  return window == g_win32.mainWindow || GetParent(window) == g_win32.mainWindow;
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

// A Yes waits for the run to take it up: the question may be asked from the
// dialog procedure, deep inside a dispatch.
void AskToAbortRun() {
  Win32Process& w = g_win32;
  if (w.abortAsking) return;  // a second close while the question is up
  w.abortAsking = true;
  if (ShowMessageBox(MessageText(kMsgAbortQuestion),
                     kBoxYesNo | kBoxIconQuestion | kBoxDefaultButton2) == kAnswerYes)
    w.abortAnswered = true;
  w.abortAsking = false;
}

bool TakeAbortAnswer() {
  bool answered = g_win32.abortAnswered;
  g_win32.abortAnswered = false;
  return answered;
}

// Dispatches what is harmless; input on the main dialog asks the abort
// question, and what is still queued then waits for the next look.
static void EmptyQueue() {
  MSG message;
  while (PeekMessageA(&message, 0, 0, 0, PM_REMOVE)) {
    switch (message.message) {
      case WM_SETCURSOR: case WM_NCMOUSEMOVE: case WM_MOUSEMOVE:
        SetCursor(g_win32.waitCursor);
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

void ServeMessages() {
  if (QueueDueForALook()) EmptyQueue();
}
