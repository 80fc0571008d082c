#include "ui/meter.h"

#include "base/process_state.h"
#include "platform/utf8.h"
#include "platform/wide_calls_win32.h"
#include "ui/progress_text.h"

// What the meter shows: its two words and the progress text of the moment.
struct MeterPicture {
  WORD range;
  WORD position;
  char text[kProgressTextSize];
};

// The process has one meter, the main dialog's: its font, made with it, and
// the picture it painted last. A run moves it every 64 KB, mostly to the
// percentage it shows already; those moves paint nothing.
static struct {
  HFONT font;
  MeterPicture painted;
} g_meter;

static void ReadPicture(HWND meter, MeterPicture* picture) {
  picture->range = (WORD)GetWindowWord(meter, 0);
  picture->position = (WORD)GetWindowWord(meter, 2);
  FormatProgressText(picture->text);
}

static bool IsPainted(const MeterPicture& picture) {
  return picture.range == g_meter.painted.range &&
         picture.position == g_meter.painted.position &&
         strncmp(picture.text, g_meter.painted.text, kProgressTextSize) == 0;
}

// A 6-point font at the display's resolution, from a context on the meter
// (a context of its own on "DISPLAY" would cost a walk through the display
// configuration under Wine).
static HFONT CreateMeterFont(HWND meter) {
  HDC display = GetDC(meter);
  LOGFONTA font = {};
  font.lfHeight = -6 * GetDeviceCaps(display, LOGPIXELSY) / 72;
  font.lfCharSet = SHIFTJIS_CHARSET;
  lstrcpyA(font.lfFaceName, "MS Sans Serif");
  ReleaseDC(meter, display);
  return CreateFontIndirectA(&font);
}

static void SwapColours(HDC dc) {
  COLORREF text = GetTextColor(dc);
  SetTextColor(dc, GetBkColor(dc));
  SetBkColor(dc, text);
}

// ExtTextOutA, or ExtTextOutW for the text of a UTF-8 run (a name of any
// script): the same call but for the text's type.
typedef BOOL(WINAPI* TextOutFunction)(HDC, int, int, UINT, const RECT*, const void*,
                                      UINT, const INT*);

// The done part in the highlight colour, the rest in the highlight-text
// colour, and one centred line of text whose colours swap at the boundary.
static void DrawMeter(HWND meter, HDC dc, const MeterPicture& picture) {
  int range = picture.range, position = picture.position;
  if (range == 0) range = 1, position = 0;
  HGDIOBJ previousFont = g_meter.font ? SelectObject(dc, g_meter.font) : 0;
  SetBkColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
  SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHT));
  SetTextAlign(dc, TA_CENTER | TA_TOP);
  SwapColours(dc);
  RECT client;
  GetClientRect(meter, &client);
  int width = client.right, height = client.bottom;
  RECT done = {0, 0, width * position / range, height};
  RECT rest = {done.right, 0, width, height};
  TextOutFunction draw = (TextOutFunction)(void*)ExtTextOutA;
  const void* text = picture.text;
  UINT length = lstrlenA(picture.text);
  WCHAR wide[kWideTextSize];
  if (g_process.wideNames) {
    draw = (TextOutFunction)(void*)g_wideCalls.extTextOut;
    length = Utf8ToUtf16(picture.text, (uint16_t*)wide, kWideTextSize);
    text = wide;
  }
  SIZE letter;
  if (GetTextExtentPoint32A(dc, "X", 1, &letter)) {
    int y = (height - letter.cy) >> 2;
    const UINT options = ETO_OPAQUE | ETO_CLIPPED;
    draw(dc, width / 2, y, options, &done, text, length, 0);
    SwapColours(dc);
    draw(dc, width / 2, y, options, &rest, text, length, 0);
  }
  if (g_meter.font) SelectObject(dc, previousFont);
}

// WM_PAINT: a picture other than the last one is painted whole, not only
// where the meter was uncovered.
static void PaintMeter(HWND meter) {
  MeterPicture picture;
  ReadPicture(meter, &picture);
  if (!IsPainted(picture)) InvalidateRect(meter, 0, FALSE);
  g_meter.painted = picture;
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(meter, &paint);
  DrawMeter(meter, dc, picture);
  EndPaint(meter, &paint);
}

// A word is stored only when it changes: under Wine each store is a round
// trip to its server, and most moves keep the percentage. A new picture is
// drawn at once, straight on the meter: invalidating it and having it
// painted would take several more round trips for the same pixels.
static LRESULT StoreMeterWord(HWND meter, int index, WPARAM value) {
  if ((WORD)GetWindowWord(meter, index) != (WORD)value)
    SetWindowWord(meter, index, (WORD)value);
  MeterPicture picture;
  ReadPicture(meter, &picture);
  if (IsPainted(picture)) return 0;
  g_meter.painted = picture;
  HDC dc = GetDC(meter);
  DrawMeter(meter, dc, picture);
  ReleaseDC(meter, dc);
  return 0;
}

static LRESULT CALLBACK MeterProc(HWND meter, UINT message, WPARAM wParam,
                                  LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      g_meter.font = CreateMeterFont(meter);
      SendMessageA(meter, METER_SETRANGE, 100, 0);
      SendMessageA(meter, METER_SETPOS, 50, 0);
      return 0;
    case WM_DESTROY:
      if (g_meter.font) DeleteObject(g_meter.font);
      g_meter.font = 0;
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
