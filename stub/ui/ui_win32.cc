// The user-interface half of the OS contract (platform/platform.h) for the
// stub, over the main dialog, its meter and the busy loop; the host's half is
// platform/ui_scripted.cc. It sits with the user interface, whose state it
// reads, rather than in platform/, below everything.
#include <windows.h>

#include "base/report.h"
#include "platform/platform.h"
#include "resources/control_ids.h"
#include "shell/win_state.h"
#include "ui/busy_loop.h"
#include "ui/meter.h"
#include "ui/progress_text.h"

int ShowMessageBox(const char* text, unsigned style) {
  return MessageBoxA(g_win32.mainWindow, text, kProgramCaption, style);
}

bool PumpMessages() {
  ServeMessages();
  return TakeAbortAnswer();
}

void ShowFileStatus() {
  if (g_win32.meterVisible) return;  // the meter names the file itself
  char text[kProgressTextSize];
  FormatProgressText(text);
  SetDlgItemTextA(g_win32.mainWindow, kStatusLine, text);
  InvalidateRect(GetDlgItem(g_win32.mainWindow, kStatusLine), 0, FALSE);
}

bool IsMeterVisible() { return g_win32.meterVisible != 0; }

// The meter paints itself, once, when the move changes what it shows.
void SetMeterPosition(unsigned percent) {
  SendMessageA(g_win32.meterWindow, METER_SETPOS, (WORD)percent, 0);
}

// A visible meter is up to date after its move; the status line in its place
// paints here what its last file status left pending.
void RefreshMeter() {
  if (!g_win32.meterVisible) UpdateWindow(g_win32.mainWindow);
}

void ShowBusyCursor(bool busy) {
  SetCursor(busy ? g_win32.waitCursor : g_win32.arrowCursor);
}

void EndProcessQuietly(int exitCode) { ExitProcess((UINT)exitCode); }
