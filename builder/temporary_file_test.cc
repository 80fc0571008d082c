#include "builder/temporary_file.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>

#include "builder/test_support.h"

namespace {

namespace fs = std::filesystem;

struct InterruptCase {
  int signal;
  bool folder;  // a folder with files, a subfolder and a link, as --span
                // writes its disks; else one file
};

// Fills the temporary path and then receives the signal, as when Ctrl-C
// comes in the middle of writing.
void FillAndInterrupt(const fs::path& beside, const fs::path& outside,
                      const InterruptCase& c) {
  TemporaryFile temporary(beside, ".part");
  if (c.folder) {
    fs::create_directories(temporary.path() / "disk2");
    WriteFile(temporary.path() / "LABELS.TXT", "disk1\n");
    WriteFile(temporary.path() / "disk2" / "SETUP.ZIP", std::string(5000, 'z'));
    fs::create_symlink(outside, temporary.path() / "disk2" / "link");
  } else {
    WriteFile(temporary.path(), "half-written");
  }
  raise(c.signal);
}

// The process ends by the signal, as it would have, and takes the temporary
// file or folder with it; a link inside is removed, never followed.
TEST(TemporaryFileDeathTest, InterruptRemovesWhatWasWritten) {
  const InterruptCase cases[] = {
      {SIGINT, false}, {SIGINT, true}, {SIGTERM, true}, {SIGHUP, true}};
  for (const InterruptCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.signal) + (c.folder ? " folder" : " file"));
    ScratchFolder scratch;
    WriteFile(scratch / "keep.txt", "keep");
    ASSERT_EXIT(FillAndInterrupt(scratch / "out", scratch / "keep.txt", c),
                testing::KilledBySignal(c.signal), "");
    EXPECT_EQ(scratch.Names(), (std::vector<std::string>{"keep.txt"}));
    EXPECT_EQ(ReadFile(scratch / "keep.txt"), "keep");
  }
}

}  // namespace
