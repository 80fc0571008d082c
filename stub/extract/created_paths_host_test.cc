// Links in an installer run's folder, made the way the host allows (Wine
// has no call that makes them): the run never goes through one, and the
// cleanup neither follows nor removes one.
#include <filesystem>
#include <fstream>
#include <string>

#include "extract/created_paths.h"
#include "extract/session.h"
#include "base/abort.h"
#include "base/sfx_format.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/zip_writer.h"

namespace fs = std::filesystem;

class LinkedFoldersTest : public EngineTest {
 protected:
  // A folder outside the run's, holding a file that is not the run's.
  std::string MakeVictim() {
    std::string victim = temp_ + "/victim";
    fs::create_directories(victim);
    std::ofstream(victim + "/notes.txt") << "not the run's";
    return victim;
  }
  void UseEntry(const char* name) {
    ZipEntryRecipe entry;
    entry.name = name;
    entry.data = "the run's";
    UseImage(BuildZip({entry}), 0, SFX_INSTALLER);
  }
};

// A folder replaced by a link after the run is left as it is and named, and
// nothing is removed through the link.
TEST_F(LinkedFoldersTest, CleanupLeavesALinkAndWhatItLeadsTo) {
  ASSERT_TRUE(StartRecordingCreated());
  UseEntry("data/more/notes.txt");
  ASSERT_EQ(0, Run());
  const std::string victim = MakeVictim();
  fs::rename(OutPath("data/more"), temp_ + "/moved");
  fs::create_directory_symlink(victim, OutPath("data/more"));
  char changed[kTargetPathSize];
  EXPECT_TRUE(RemoveCreated(changed, sizeof changed));
  EXPECT_EQ(TargetPath("data/more"), changed);
  EXPECT_TRUE(fs::is_symlink(OutPath("data/more")));
  EXPECT_EQ("not the run's", ReadWholeFile(victim + "/notes.txt"));
}

// A link where the run would make a folder stops the run as a folder it
// cannot create, and nothing is written where the link leads.
TEST_F(LinkedFoldersTest, RunNeverWritesThroughALink) {
  const std::string victim = MakeVictim();
  fs::create_directory_symlink(victim, OutPath("data"));
  UseEntry("data/notes.txt");
  EXPECT_EQ(kAbortFailed, Run());
  EXPECT_EQ("Could not create \"" + TargetPath("data") + "\" - unzip operation cancelled.",
            LastBox());
  EXPECT_EQ("not the run's", ReadWholeFile(victim + "/notes.txt"));
}
