// Host-only controls of the POSIX file layer, for tests and the host tools.
#pragma once

#include <stdint.h>
#include <time.h>

const int kHostPathSize = 1024;

// The folder below which drive paths "X:\..." are mapped (empty: no drives).
extern char g_hostDriveRoot[kHostPathSize];

// Injected failures: a read that reaches byte unreadableOffset of its file
// fails, as on a bad sector (0: none); a write that would make its file
// longer than fileSizeLimit bytes fails and writes nothing, as on a full disk
// (0: no limit).
struct HostFaults {
  int64_t unreadableOffset;  // a read that reaches this byte fails (0: none)
  int64_t fileSizeLimit;
};
extern HostFaults g_hostFaults;

// NextCharacter's code page, as the ANSI code page of Windows: 0 (as set
// at start) or any single-byte one, or a double-byte one: 932 (lead bytes
// 0x81-0x9F and 0xE0-0xFC), 936, 949 or 950 (lead bytes 0x81-0xFE). A
// double-byte character's second byte may be '\' (0x5C) or a letter.
extern uint32_t g_hostCodePage;
// CharacterToAnsi converts to code page 1252 whatever the setting above.

// The host time an MS-DOS local date and time stand for (summer time as at
// that date, as Info-ZIP's unzip takes it). False, as DosDateTimeToFileTime
// fails, for a moment that does not exist: a month outside 1 to 12, a day the
// month does not have (February 30), an hour, minute or second too large.
bool HostTimeOfDosTime(uint16_t dosDate, uint16_t dosTime, time_t* time);
