#include "ui/meter.h"

#include "extract/paths.h"
#include "extract/session.h"
#include "payload/catalogue.h"
#include "platform/platform.h"
#include "base/format_text.h"
#include "ui/main_dialog.h"

void FormatProgressText(char* text) {
  FormatText(text, kProgressTextSize, MessageText(kMsgUnzipping),
             FinalComponent(g_session.outputPath));
}

// A 6-point font for the display, created for each paint. The paint context
// is a context on the display and has its resolution; opening a context of
// its own on "DISPLAY" each time would cost far more than the painting (a
// walk through the display configuration under Wine).
static HFONT CreateMeterFont(HDC display) {
  LOGFONTA font = {};
  font.lfHeight = -6 * GetDeviceCaps(display, LOGPIXELSY) / 72;
  font.lfCharSet = SHIFTJIS_CHARSET;
  lstrcpyA(font.lfFaceName, "MS Sans Serif");
  return CreateFontIndirectA(&font);
}

static void SwapColours(HDC dc) {
  COLORREF text = GetTextColor(dc);
  SetTextColor(dc, GetBkColor(dc));
  SetBkColor(dc, text);
}

// The done part in the highlight colour, the rest in the highlight-text
// colour, and one centred line of text whose colours swap at the boundary.
static void PaintMeter(HWND meter) {
  int range = (WORD)SendMessageA(meter, METER_GETRANGE, 0, 0);
  int position = (WORD)SendMessageA(meter, METER_GETPOS, 0, 0);
  if (range == 0) range = 1, position = 0;
  char text[kProgressTextSize];
  FormatProgressText(text);
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(meter, &paint);
  HFONT font = CreateMeterFont(dc);
  HGDIOBJ previousFont = font ? SelectObject(dc, font) : 0;
  SetBkColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
  SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHT));
  SetTextAlign(dc, TA_CENTER | TA_TOP);
  SwapColours(dc);
  RECT client;
  GetClientRect(meter, &client);
  int width = client.right, height = client.bottom;
  RECT done = {0, 0, width * position / range, height};
  RECT rest = {done.right, 0, width, height};
  SIZE letter;
  int length = lstrlenA(text);
  if (GetTextExtentPoint32A(dc, "X", 1, &letter)) {
    int y = (height - letter.cy) >> 2;
    ExtTextOutA(dc, width / 2, y, ETO_OPAQUE | ETO_CLIPPED, &done, text, length, 0);
    SwapColours(dc);
    ExtTextOutA(dc, width / 2, y, ETO_OPAQUE | ETO_CLIPPED, &rest, text, length, 0);
  }
  if (font) {
    SelectObject(dc, previousFont);
    DeleteObject(font);
  }
  EndPaint(meter, &paint);
}

static LRESULT StoreMeterWord(HWND meter, int index, WPARAM value) {
  SetWindowWord(meter, index, (WORD)value);
  InvalidateRect(meter, 0, FALSE);
  UpdateWindow(meter);
  return 0;
}

static LRESULT CALLBACK MeterProc(HWND meter, UINT message, WPARAM wParam,
                                  LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      SendMessageA(meter, METER_SETRANGE, 100, 0);
      SendMessageA(meter, METER_SETPOS, 50, 0);
      return 0;
    case WM_GETDLGCODE:
      return DLGC_STATIC;
    case WM_PAINT:
      PaintMeter(meter);
      return 0;
    case METER_SETRANGE:
      return StoreMeterWord(meter, 0, wParam);
    case METER_SETPOS:
      return StoreMeterWord(meter, 2, wParam);
    case METER_GETRANGE:
      return (WORD)GetWindowWord(meter, 0);
    case METER_GETPOS:
      return (WORD)GetWindowWord(meter, 2);
  }
  return DefWindowProcA(meter, message, wParam, lParam);
}

void RegisterMeterClass(HINSTANCE instance) {
  WNDCLASSA meterClass = {};
  meterClass.style = CS_HREDRAW | CS_VREDRAW;
  meterClass.lpfnWndProc = MeterProc;
  meterClass.cbWndExtra = 4;
  meterClass.hInstance = instance;
  meterClass.hCursor = LoadCursorA(0, IDC_ARROW);
  meterClass.lpszClassName = "Meter";
  RegisterClassA(&meterClass);
}

// The engine's meter seam.
bool IsMeterVisible() { return g_meterVisible != 0; }

void SetMeterPosition(unsigned percent) {
  SendDlgItemMessageA(g_mainWindow, kMeter, METER_SETPOS, (WORD)percent, 0);
}

void RefreshMeter() {
  InvalidateRect(GetDlgItem(g_mainWindow, kMeter), 0, FALSE);
  UpdateWindow(g_mainWindow);
}
