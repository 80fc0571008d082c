// The user-interface half of the OS contract (platform/platform.h) for the
// stub, over the main dialog, its meter and the busy loop; the host's half is
// platform/ui_scripted.cc. It sits with the user interface, whose state it
// reads, rather than in platform/, below everything.
#include <windows.h>

#include "base/report.h"
#include "platform/platform.h"
#include "platform/utf8.h"
#include "platform/wide_calls_win32.h"
#include "resources/control_ids.h"
#include "shell/win_state.h"
#include "ui/busy_loop.h"
#include "ui/meter.h"
#include "ui/progress_text.h"

// A UTF-8 run's texts through the wide call; the caption is ASCII.
int ShowMessageBox(const char* text, unsigned style) {
  if (!g_utf8Names) return MessageBoxA(g_win32.mainWindow, text, kProgramCaption, style);
  WCHAR wide[kWideTextSize], caption[32];
  Utf8ToUtf16(kProgramCaption, (uint16_t*)caption, 32);
  return g_wideCalls.messageBox(g_win32.mainWindow, WideText(text, wide), caption,
                                style);
}

bool PumpMessages() {
  ServeMessages();
  return TakeAbortAnswer();
}

void ShowFileStatus() {
  if (g_win32.meterVisible) return;  // the meter names the file itself
  char text[kProgressTextSize];
  FormatProgressText(text);
  // SetDlgItemTextA, or SetDlgItemTextW for a UTF-8 run's text.
  typedef BOOL(WINAPI * SetTextFunction)(HWND, int, const void*);
  SetTextFunction setText = (SetTextFunction)(void*)SetDlgItemTextA;
  const void* shown = text;
  WCHAR wide[kWideTextSize];
  if (g_utf8Names) {
    setText = (SetTextFunction)(void*)g_wideCalls.setDlgItemText;
    shown = WideText(text, wide);
  }
  setText(g_win32.mainWindow, kStatusLine, shown);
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
