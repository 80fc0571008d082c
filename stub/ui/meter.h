// MeterControl: the progress bar of the main dialog, window class "Meter".
#pragma once

#include <windows.h>

enum MeterMessage {
  METER_SETRANGE = WM_USER,
  METER_GETRANGE = WM_USER + 1,
  METER_SETPOS = WM_USER + 2,
  METER_GETPOS = WM_USER + 3
};

const int kProgressTextSize = 300;  // "Unzipping " and a 255-character name

void RegisterMeterClass(HINSTANCE instance);
// "Unzipping NAME" for the file now being written.
void FormatProgressText(char* text);
