// Failing reads and writes, injected into the host file layer.
#include <string>

#include "extract/streams.h"
#include "platform/host_platform.h"
#include "base/abort.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/zip_writer.h"

class FailingFilesTest : public EngineTest {
 protected:
  void TearDown() override {
    g_hostFaults = HostFaults();
    EngineTest::TearDown();
  }
  void UseStoredEntry(const std::string& data) {
    ZipEntryRecipe entry;
    entry.name = "f";
    entry.data = data;
    entry.method = 0;
    UseImage(BuildZip({entry}));
  }
};

// The disk fills up: the run ends with message 35 naming the file, which
// keeps every block that fitted, also when the blocks are written many at a
// time and the disk refuses such a write as a whole.
TEST_F(FailingFilesTest, FullDiskKeepsWhatFitAndNamesTheFile) {
  struct Case { size_t size; int64_t room; } cases[] = {
      {10000, 4096},     // the third block of the entry's only write
      {10000, 5000},     // room for part of a block
      {10000, 9999},     // all but the last, partial block
      {200000, 70000},   // beyond the first write of many blocks
      {200000, 131072},  // exactly at the end of such a write
  };
  for (const Case& c : cases) {
    std::string data = TextBytes(c.size);
    UseStoredEntry(data);
    g_hostFaults.fileSizeLimit = c.room;
    EXPECT_EQ(kAbortFailed, Run()) << c.room;
    EXPECT_EQ("Error writing to " + TargetPath("f") + ".  Possible cause: disk full.",
              LastBox()) << c.room;
    size_t kept = (size_t)c.room / 2048 * 2048;
    EXPECT_TRUE(data.substr(0, kept) == ReadOut("f")) << c.room;
    g_hostFaults = HostFaults();
  }
}

// A read that fails outright (-1) is read error 2 like a short one.
TEST_F(FailingFilesTest, FailedDataReadIsReadErrorTwo) {
  UseStoredEntry(TextBytes(5000));
  // Signature, header, name, then the first chunk of data.
  g_hostFaults.readsBeforeFailure = 4;
  EXPECT_EQ(kAbortFailed, Run());
  EXPECT_EQ(LastBox().size() - 4, LastBox().rfind(" <2>")) << LastBox();
}
