// The times of a written file: the entry header's DOS date and time, clamped
// to values Windows accepts.
#pragma once

#include <stdint.h>

// Sets the output file's times from the entry header's clamped DOS time.
void StampFileTime();
// The clamping of StampFileTime, on its own.
uint16_t ClampDosTime(uint16_t dosTime);
uint16_t ClampDosDate(uint16_t dosDate);
