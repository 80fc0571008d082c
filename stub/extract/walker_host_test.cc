// Walker behaviour that needs the host's file times to observe.
#include <sys/stat.h>
#include <time.h>

#include "extract/walker.h"
#include "shell/abort.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/zip_writer.h"

// The local time an MS-DOS date and time stand for, as the host sees it.
static time_t LocalTimeOf(uint16_t dosDate, uint16_t dosTime) {
  struct tm local = {};
  local.tm_year = 80 + (dosDate >> 9);
  local.tm_mon = ((dosDate >> 5) & 0x0F) - 1;
  local.tm_mday = dosDate & 0x1F;
  local.tm_hour = dosTime >> 11;
  local.tm_min = (dosTime >> 5) & 0x3F;
  local.tm_sec = (dosTime & 0x1F) * 2;
  local.tm_isdst = -1;
  return mktime(&local);
}

TEST_F(EngineTest, FileKeepsItsTimeAlsoAfterACrcMismatch) {
  ZipEntrySpec good, bad;
  good.name = "good.txt";
  good.data = "fine";
  good.dosDate = (44 << 9) | (7 << 5) | 14;   // 2024-07-14
  good.dosTime = (9 << 11) | (30 << 5) | 15;  // 09:30:30
  bad = good;
  bad.name = "bad.txt";
  bad.crcOverride = true;
  bad.crc = 1;
  UseImage(BuildZip({good, bad}));
  EXPECT_EQ(kAbortFailed, Run());
  for (const char* name : {"good.txt", "bad.txt"}) {
    struct stat info;
    ASSERT_EQ(0, stat(OutPath(name).c_str(), &info)) << name;
    EXPECT_EQ(LocalTimeOf(good.dosDate, good.dosTime), info.st_mtime) << name;
  }
}
