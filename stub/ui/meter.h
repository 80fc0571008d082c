// MeterControl: the progress bar of the main dialog, window class "Meter".
// Its range and position are 16-bit words set and read by message; it draws
// the done part, the rest, and the progress text across both.
#pragma once

#include <windows.h>

enum MeterMessage {
  METER_SETRANGE = WM_USER,
  METER_GETRANGE = WM_USER + 1,
  METER_SETPOS = WM_USER + 2,
  METER_GETPOS = WM_USER + 3
};

// Setting the range or the position paints the meter at once when what it
// shows (range, position or progress text) differs from its last painting,
// and not at all otherwise.
void RegisterMeterClass(HINSTANCE instance);
