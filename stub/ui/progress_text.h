// The progress text of a run: the status line and the meter name the file
// now being written with it.
#pragma once

const int kProgressTextSize = 300;  // "Unzipping " and a 255-character name

// "Unzipping NAME" for the file now being written, into kProgressTextSize
// bytes.
void FormatProgressText(char* text);
