// Walker behaviour that needs the host's file times to observe.
#include <sys/stat.h>

#include "extract/walker.h"
#include "platform/host_platform.h"
#include "base/abort.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/zip_writer.h"

TEST_F(EngineTest, FileKeepsItsTimeAlsoAfterACrcMismatch) {
  ZipEntryRecipe good, bad;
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
  time_t expected;
  ASSERT_TRUE(HostTimeOfDosTime(good.dosDate, good.dosTime, &expected));
  for (const char* name : {"good.txt", "bad.txt"}) {
    struct stat info;
    ASSERT_EQ(0, stat(OutPath(name).c_str(), &info)) << name;
    EXPECT_EQ(expected, info.st_mtime) << name;
  }
}
