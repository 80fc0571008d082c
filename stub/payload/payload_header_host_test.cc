// The payload header of a spanned set, read from disk 1 in a mapped drive.
#include "payload/payload_header.h"

#include <filesystem>
#include <string>

#include "extract/program_image.h"
#include "extract/session.h"
#include "platform/host_platform.h"
#include "platform/ui_scripted.h"
#include "base/abort.h"
#include "base/process_state.h"
#include "tests/support/image_builder.h"
#include "tests/support/zip_writer.h"

namespace {

// SetUp points g_hostDriveRoot at a temp folder whose A subfolder the tests use as drive A;
// TearDown empties it so later tests see no mapping.
class SpannedHeaderTest : public ImageTest {
 protected:
  void SetUp() override {
    ImageTest::SetUp();
    CopyText(g_hostDriveRoot, (temp_ + "/drives").c_str(), kHostPathSize);
    std::filesystem::create_directories(temp_ + "/drives/A");
  }
  void TearDown() override {
    g_hostDriveRoot[0] = 0;
    ImageTest::TearDown();
  }
};

// A disk-1 label lets the header be read at once; a disk-2 label makes ImageOnFirstDisk ask for
// disk 1, the scripted answer cancels, one box shows and the folder stays empty.
TEST_F(SpannedHeaderTest, DiskOneIsAskedForBeforeTheHeaderIsRead) {
  struct Case {
    const char* label;
    int code;
    const char* folder;
    int boxes;
  } cases[] = {
      {"PKBACK# 001", 0, "C:\\Set", 0},
      {"PKBACK# 002", kAbortFailed, "", 1},  // asks for disk 1; Cancel
  };
  for (const Case& c : cases) {
    ClearStartupState();
    ImageRecipe recipe;
    recipe.flags = SFX_SPANNED;
    // Eleven bytes: the folder C:\Set and five NULs, ending the folder and four empty strings.
    recipe.payloadHeader = std::string("C:\\Set\0\0\0\0\0", 11);
    image_ = BuildImage(recipe);
    block_ = image_.block;
    WriteWholeFile(temp_ + "/drives/A/.windows-label", c.label);
    WriteWholeFile(temp_ + "/drives/A/image.EXE", image_.bytes);
    CopyText(g_process.programPath, "A:\\image.EXE", kPathBufferSize);
    // The archive file is some other file until disk 1 is reopened.
    if (g_process.archiveFile) CloseFile(g_process.archiveFile);
    WriteWholeFile(temp_ + "/other", std::string(4096, 'x'));
    // A header read through this file of x bytes could not give C:\Set, so that folder shows disk
    // 1 was reopened.
    g_process.archiveFile = OpenForReading((temp_ + "/other").c_str());

    EXPECT_EQ(c.code, Guarded([] { ReadPayloadHeader(ImageOnFirstDisk); })) << c.label;
    EXPECT_STREQ(c.folder, g_process.destinationFolder) << c.label;
    EXPECT_EQ(c.boxes, g_ui.boxesShown) << c.label;
  }
}

}  // namespace
