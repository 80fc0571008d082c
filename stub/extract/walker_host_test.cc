// Walker behaviour that needs the host's file times to observe.
#include <sys/stat.h>

#include <string>
#include <vector>

#include "extract/walker.h"
#include "platform/host_platform.h"
#include "base/abort.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/zip_writer.h"

// The run aborts at bad.txt's CRC check, yet both files must still carry the time stored in their
// entries, the failing one included.
TEST_F(EngineTest, FileKeepsItsTimeAlsoAfterACrcMismatch) {
  ZipEntryRecipe good, bad;
  good.name = "good.txt";
  good.data = "fine";
  good.dosDate = (44 << 9) | (7 << 5) | 14;   // 2024-07-14
  good.dosTime = (9 << 11) | (30 << 5) | 15;  // 09:30:30
  bad = good;
  bad.name = "bad.txt";
  bad.crcOverride = true;
  // The stored CRC of 1 cannot match the data "fine", so the walk reports damage at the second
  // entry.
  bad.crc = 1;
  UseImage(BuildZip({good, bad}));
  EXPECT_EQ(kAbortFailed, Run());
  time_t expected;
  // The expected value comes from the host's own conversion of the DOS fields; if that conversion
  // fails, the test stops, since nothing could be compared.
  ASSERT_TRUE(HostTimeOfDosTime(good.dosDate, good.dosTime, &expected));
  for (const char* name : {"good.txt", "bad.txt"}) {
    struct stat info;
    ASSERT_EQ(0, stat(OutPath(name).c_str(), &info)) << name;
    EXPECT_EQ(expected, info.st_mtime) << name;
  }
}

// Names of the double-byte code pages whose characters end in 0x5C, the byte
// of '\': each is written exactly, and those after it too.
TEST_F(EngineTest, DoubleByteNamesWithA0x5CSecondByteAreWrittenExactly) {
  struct Case { uint32_t codePage; std::vector<std::string> names; } cases[] = {
      {932, {"\x95\x5C.txt",                               // 表.txt
             "\x83\x5C\x83t\x83g/\x90\xE0\x96\xBE.txt",    // ソフト/説明.txt
             "\x97\x5C\x92\xE8\x95\x5C",                   // 予定表
             "\x94\x5C/x.txt"}},                           // 能/x.txt
      {936, {"\x81\x5C.txt"}},                             // 乗.txt
      {950, {"\xA5\x5C\xAF\xE0.txt"}},                     // 功能.txt
  };
  for (const Case& c : cases) {
    // The code page is process-wide: it is set before each run and reset to 0 after, so it does
    // not leak into later cases or tests.
    g_hostCodePage = c.codePage;
    std::vector<ZipEntryRecipe> entries;
    for (const std::string& name : c.names) {
      ZipEntryRecipe entry;
      entry.name = name;
      entry.data = "contents of " + name;
      entries.push_back(entry);
    }
    // A copy of the first entry is appended under the name after.txt, so that the entry written
    // after the double-byte names is checked too.
    entries.push_back(entries[0]);
    entries.back().name = "after.txt";
    UseImage(BuildZip(entries));
    // LastBox shows the run's message when the run fails.
    EXPECT_EQ(0, Run()) << c.codePage << ": " << LastBox();
    for (const ZipEntryRecipe& entry : entries)
      EXPECT_EQ(entry.data, ReadOut(entry.name)) << c.codePage;
    g_hostCodePage = 0;
  }
}
