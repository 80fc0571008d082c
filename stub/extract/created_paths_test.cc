// The record of what a run created: removing it takes exactly the run's
// files and folders, never a file that was there before or that another
// program wrote among them later, nor the folder that holds one.
#include "extract/created_paths.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/sfx_format.h"
#include "extract/session.h"
#include "platform/platform.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/zip_writer.h"

namespace fs = std::filesystem;

class CreatedPathsTest : public EngineTest {
 protected:
  void WriteOut(const std::string& name) {
    std::ofstream(OutPath(name)) << "not the run's";
  }
};

TEST_F(CreatedPathsTest, RemovesWhatTheRunCreatedAndNothingElse) {
  fs::create_directories(OutPath("kept"));
  WriteOut("kept/before.txt");
  ASSERT_TRUE(StartRecordingCreated());
  std::vector<ZipEntryRecipe> entries;
  for (const char* name : {"a/b/c.txt", "a/d.txt", "e.txt", "kept/f.txt", "g/h/i.txt"}) {
    entries.emplace_back();
    entries.back().name = entries.back().data = name;
  }
  UseImage(BuildZip(entries));
  ASSERT_EQ(0, Run());
  WriteOut("a/later.txt");
  char changed[kTargetPathSize];
  EXPECT_TRUE(RemoveCreated(changed, sizeof changed));
  EXPECT_STREQ("", changed);
  for (const char* gone : {"a/b", "a/d.txt", "e.txt", "kept/f.txt", "g"})
    EXPECT_FALSE(OutExists(gone)) << gone;
  for (const char* kept : {"a/later.txt", "kept/before.txt"})
    EXPECT_TRUE(OutExists(kept)) << kept;
}

// What the setup did meanwhile: a file it deleted and wrote anew, or wrote
// over, is its own and stays.
TEST_F(CreatedPathsTest, RemovesOnlyWhatIsStillTheRuns) {
  ASSERT_TRUE(StartRecordingCreated());
  std::vector<ZipEntryRecipe> entries;
  for (const char* name : {"anew.txt", "over.txt", "same.txt"}) {
    entries.emplace_back();
    entries.back().name = name;
    entries.back().data = "the run's";
  }
  UseImage(BuildZip(entries), 0, SFX_INSTALLER);
  ASSERT_EQ(0, Run());
  fs::remove(OutPath("anew.txt"));
  std::ofstream(OutPath("anew.txt")) << "the setup's";
  std::ofstream(OutPath("over.txt")) << "the setup's, longer";
  char changed[kTargetPathSize];
  EXPECT_TRUE(RemoveCreated(changed, sizeof changed));
  EXPECT_STREQ("", changed);
  EXPECT_EQ("the setup's", ReadOut("anew.txt"));
  EXPECT_EQ("the setup's, longer", ReadOut("over.txt"));
  EXPECT_FALSE(OutExists("same.txt"));
}
