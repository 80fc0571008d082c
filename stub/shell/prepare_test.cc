#include "shell/prepare.h"

#include <stdlib.h>

#include <string>

#include "extract/session.h"
#include "extract/session_end.h"
#include "extract/walker.h"
#include "payload/catalogue.h"
#include "payload/integrity.h"
#include "payload/payload_header.h"
#include "platform/ui_scripted.h"
#include "base/abort.h"
#include "base/process_state.h"
#include "tests/support/image_builder.h"
#include "tests/support/zip_writer.h"

namespace {

class PrepareTest : public ImageTest {
 protected:
  // PrepareSession allocates the stream buffers and the catalogue that the
  // fixture's start-up already holds, and opens the image again: they are
  // released first. It allocates them before any check that can fail.
  int Prepare() {
    CloseSession();
    FreeMessageTable();
    return Guarded(PrepareSession);
  }
};

ImageRecipe Sample(uint32_t flags, bool withDirectory = true) {
  ImageRecipe recipe;
  recipe.flags = flags;
  recipe.payloadHeader = std::string("C:\\Default\0\0\0\0info\0", 20);
  ZipEntryRecipe entry;
  entry.name = "a.txt";
  entry.data = "alpha";
  recipe.archive = BuildZip({entry}, withDirectory);
  return recipe;
}

TEST_F(PrepareTest, IntactImageIsReadyForARun) {
  UseSyntheticImage(Sample(SFX_CRC_SKIP_HEADERS | SFX_VOLUMES_EXE));
  EXPECT_EQ(0, Prepare());
  EXPECT_EQ(0, g_ui.boxesShown);
  EXPECT_STREQ("C:\\Default", g_process.destinationFolder);
  EXPECT_STREQ("info", g_process.infoText);
  EXPECT_EQ(0, g_process.spanned);
  EXPECT_EQ(1, g_process.exeVolumes);
  EXPECT_TRUE(CheckEntryPoint());
  EXPECT_EQ(0, Run());
  EXPECT_EQ("alpha", ReadOut("a.txt"));
}

// Each check acts only where the configuration block asks for it, and fails
// with its own report.
TEST_F(PrepareTest, ChecksAndTheirReports) {
  const std::string damaged = MessageText(kMsgDamagedArchive);
  const size_t codeByte = kSyntheticCrcSkipStart + 3;
  const size_t headerByte = kSyntheticBlockOffset + kConfigBlockSize + 1;
  struct Case {
    const char* what;
    bool recordCrc, withDirectory;
    size_t flipAt;            // 0: no byte changed
    uint32_t endRecordShift;
    std::string box;          // empty: prepared without a box
  } cases[] = {
      {"intact", true, true, 0, 0, ""},
      {"changed code", true, true, codeByte, 0, kHeaderCorruptText},
      {"changed code, no CRC recorded", false, true, codeByte, 0, ""},
      {"changed payload header", true, true, headerByte, 0, kHeaderCorruptText},
      {"end record elsewhere", true, true, 0, 1, damaged},
      {"no end record recorded", true, false, 0, 0, ""},
  };
  for (const Case& c : cases) {
    ClearStartupState();
    ImageRecipe recipe = Sample(0, c.withDirectory);
    recipe.recordCrc = c.recordCrc;
    UseSyntheticImage(recipe);
    if (c.flipAt) {
      std::string bytes = image_.bytes;
      bytes[c.flipAt] = (char)~bytes[c.flipAt];
      RewriteImage(bytes);
    }
    SetConfigWord(&block_, kFieldEndRecord,
                  ConfigWord(kFieldEndRecord) + c.endRecordShift);
    EXPECT_EQ(c.box.empty() ? 0 : kAbortFailed, Prepare()) << c.what;
    EXPECT_EQ(c.box.empty() ? 0 : 1, g_ui.boxesShown) << c.what;
    if (!c.box.empty()) {
      EXPECT_EQ(c.box, LastBox()) << c.what;
    }
  }
}

}  // namespace
