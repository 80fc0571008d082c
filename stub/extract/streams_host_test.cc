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

// The third block's write fails: the run ends with message 35 naming the
// file, which keeps the two blocks written before.
TEST_F(FailingFilesTest, FailedWriteKeepsWhatWasWritten) {
  std::string data = TextBytes(10000);
  UseStoredEntry(data);
  g_hostFaults.writesBeforeFailure = 3;
  EXPECT_EQ(kAbortFailed, Run());
  EXPECT_EQ("Error writing to " + TargetPath("f") + ".  Possible cause: disk full.",
            LastBox());
  EXPECT_EQ(data.substr(0, 4096), ReadOut("f"));
}

// A read that fails outright (-1) is read error 2 like a short one.
TEST_F(FailingFilesTest, FailedDataReadIsReadErrorTwo) {
  UseStoredEntry(TextBytes(5000));
  // Signature, header, name, then the first chunk of data.
  g_hostFaults.readsBeforeFailure = 4;
  EXPECT_EQ(kAbortFailed, Run());
  EXPECT_EQ(LastBox().size() - 4, LastBox().rfind(" <2>")) << LastBox();
}
