/*
 * Clamps each field of an entry's DOS date and time into its valid range and stamps the session's
 * output file with the result.
 */
#include "extract/file_times.h"

#include "extract/session.h"
#include "platform/platform.h"

static unsigned Clamp(unsigned value, unsigned low, unsigned high) {
  return value < low ? low : value > high ? high : value;
}

uint16_t ClampDosTime(uint16_t dosTime) {
  unsigned halfSeconds = Clamp(dosTime & 0x1F, 0, 29);
  unsigned minutes = Clamp((dosTime >> 5) & 0x3F, 0, 59);
  unsigned hours = Clamp(dosTime >> 11, 0, 23);
  return (uint16_t)(hours << 11 | minutes << 5 | halfSeconds);
}

uint16_t ClampDosDate(uint16_t dosDate) {
  unsigned day = Clamp(dosDate & 0x1F, 1, 31);
  unsigned month = Clamp((dosDate >> 5) & 0x0F, 1, 12);
  // The year bits pass unchanged. A day or month of 0 becomes 1, so 0x0020 (month 1, day 0)
  // becomes 0x0021.
  return (uint16_t)((dosDate & 0xFE00) | month << 5 | day);
}

void StampFileTime() {
  SetFileDosTime(g_session.outputFile, ClampDosDate(g_session.entry.dosDate),
                 ClampDosTime(g_session.entry.dosTime));
}
