/*
 * Tests ReadPayloadHeader as start-up calls it, on synthetic images whose payload header is given
 * as bytes: which string lands in which buffer, the limits of each buffer and of the whole block,
 * the block's place in the file, and the three strings after the fifth. Each case starts from
 * ClearStartupState. A refusal is expected to return kAbortFailed from Guarded and show the
 * header-corrupt box, with no buffer changed.
 */
#include "payload/payload_header.h"

#include <string>
#include <vector>

#include "extract/program_image.h"
#include "payload/config_block.h"
#include "platform/ui_scripted.h"
#include "base/abort.h"
#include "base/process_state.h"
#include "tests/support/image_builder.h"
#include "tests/support/zip_writer.h"

namespace {

// The strings back to back, each with its NUL.
std::string Strings(const std::vector<std::string>& strings) {
  std::string block;
  // An explicit NUL after each string keeps empty strings in their places.
  for (const std::string& s : strings) block += s + '\0';
  return block;
}

// As start-up reads it.
void ReadFromImage() { ReadPayloadHeader(ImageOnFirstDisk); }

class PayloadHeaderTest : public ImageTest {
 protected:
  // The archive is an empty zip; only the header and flags vary.
  int Read(const std::string& header, uint32_t flags = 0) {
    ImageRecipe recipe;
    recipe.flags = flags;
    recipe.payloadHeader = header;
    recipe.archive = BuildZip({});
    UseSyntheticImage(recipe);
    return Guarded(ReadFromImage);
  }
  std::string StartupMessage() const {
    // Null maps to (none) so the expected strings can tell no message from an empty one.
    return g_process.startupMessage ? g_process.startupMessage : "(none)";
  }
};

TEST_F(PayloadHeaderTest, NoHeaderLeavesEverythingAsItWas) {
  // An empty header is expected to leave nothing to read, so the folder set here must survive.
  CopyText(g_process.destinationFolder, "C:\\Before", kPathBufferSize);
  EXPECT_EQ(0, Read(""));
  EXPECT_STREQ("C:\\Before", g_process.destinationFolder);
  EXPECT_EQ(nullptr, g_process.startupMessage);
  EXPECT_STREQ("", g_process.infoText);
  EXPECT_STREQ("", g_process.customTitle);
}

TEST_F(PayloadHeaderTest, StringsGoToTheirBuffers) {
  // Each length is the largest its buffer takes: TakeString refuses when a string's length reaches
  // the buffer size, so 260 folder characters pass and 261 are refused in the next test.
  const std::string folder260(260, 'f'), message513(513, 'm'),
      title64(64, 't'), info511(511, 'i');
  struct Case {
    const char* what;
    std::string header;
    uint32_t flags;
    std::string folder, message, title, info;
  } cases[] = {
      {"builder's example", Strings({"", "reserved text", "", "", "-win32 -le -overwrite"}),
       0, "", "(none)", "", "-win32 -le -overwrite"},
      {"all five", Strings({"C:\\Out", "r", "Hello", "My Title", "info"}),
       SFX_CUSTOM_TITLE, "C:\\Out", "Hello", "My Title", "info"},
      {"title without its flag", Strings({"", "", "", "My Title", "info"}), 0, "",
       "(none)", "", "info"},
      {"current folder", Strings({".", "", "", "", ""}), 0, ".", "(none)", "", ""},
      {"bytes after the fifth string", Strings({"a", "b", "c", "d", "e"}) + "tail",
       SFX_CUSTOM_TITLE, "a", "c", "d", "e"},
      {"full buffers", Strings({folder260, "", message513, title64, "x"}),
       SFX_CUSTOM_TITLE, folder260, message513, title64, "x"},
      {"full information text", Strings({"", "", "", "", info511}), 0, "",
       "(none)", "", info511},
      {"long title not taken", Strings({"", "", "", std::string(300, 't'), ""}), 0,
       "", "(none)", "", ""},
      {"block of the largest size",
       Strings({"a", "", "", "", "e"}) + std::string(kPayloadHeaderMaxSize - 7, 'p'),
       0, "a", "(none)", "", "e"},
  };
  // Without SFX_CUSTOM_TITLE the title only has to end inside the block, so a 300-character title
  // passes but is not copied; bytes after the fifth string are not looked at. The largest block is
  // 7 bytes of strings plus kPayloadHeaderMaxSize - 7 of filler, exactly the limit.
  for (const Case& c : cases) {
    ClearStartupState();
    EXPECT_EQ(0, Read(c.header, c.flags)) << c.what;
    EXPECT_EQ(c.folder, g_process.destinationFolder) << c.what;
    EXPECT_EQ(c.message, StartupMessage()) << c.what;
    EXPECT_EQ(c.title, g_process.customTitle) << c.what;
    EXPECT_EQ(c.info, g_process.infoText) << c.what;
    EXPECT_EQ(0, g_ui.boxesShown) << c.what;
  }
}

TEST_F(PayloadHeaderTest, BlocksThatDoNotFitAreHeaderCorrupt) {
  struct Case {
    const char* what;
    std::string header;
    uint32_t flags;
  } cases[] = {
      {"longer than the work area",
       Strings({"a", "", "", "", "e"}) + std::string(kPayloadHeaderMaxSize - 6, 'p'), 0},
      {"folder of 261", Strings({std::string(261, 'f'), "", "", "", ""}), 0},
      {"startup message of 514", Strings({"", "", std::string(514, 'm'), "", ""}), 0},
      {"title of 65", Strings({"", "", "", std::string(65, 't'), ""}), SFX_CUSTOM_TITLE},
      {"information text of 512", Strings({"", "", "", "", std::string(512, 'i')}), 0},
      {"fifth string without its NUL", Strings({"a", "b", "c", "d"}) + "e", 0},
      {"four strings", Strings({"a", "b", "c", "d"}), 0},
      {"one unterminated string", "abc", 0},
  };
  // The first case is one byte over the limit; a fourth or fifth string without its NUL leaves
  // memchr nothing to find before the block's end.
  for (const Case& c : cases) {
    ClearStartupState();
    // A refused header must leave this folder as it is, since every check runs before the first
    // copy.
    CopyText(g_process.destinationFolder, "C:\\Before", kPathBufferSize);
    EXPECT_EQ(kAbortFailed, Read(c.header, c.flags)) << c.what;
    EXPECT_STREQ(kHeaderCorruptText, LastBox().c_str()) << c.what;
    EXPECT_STREQ("C:\\Before", g_process.destinationFolder) << c.what;
    EXPECT_EQ(nullptr, g_process.startupMessage) << c.what;
  }
}

// The block's place in the file: its length is the archive start minus its
// offset, and it must be there to be read.
TEST_F(PayloadHeaderTest, BlockOutsideItsBoundsIsHeaderCorrupt) {
  const std::string header = Strings({"C:\\Out", "", "", "", ""});
  struct Case {
    const char* what;
    int64_t offsetShift, startShift;
  } cases[] = {
      {"archive start at the header", 0, -(int64_t)header.size()},
      {"archive start before the header", 0, -(int64_t)header.size() - 1},
      {"header beyond the end of the file", 100000, 100000},
      {"archive start beyond the end of the file", 0, 100000},
  };
  // An archive start at or before the header fails start <= offset; a header moved 100000 bytes
  // past the file keeps its length but cannot be sought or read; an archive start moved 100000
  // bytes on makes the block too long or unreadable.
  for (const Case& c : cases) {
    ClearStartupState();
    // This first read builds the image and loads its fields; the shifts then rewrite them in
    // block_.
    Read(header);
    SetConfigWord(&block_, kFieldPayloadHeader,
                  (uint32_t)(ConfigWord(kFieldPayloadHeader) + c.offsetShift));
    SetConfigWord(&block_, kFieldArchiveStart,
                  (uint32_t)(ConfigWord(kFieldArchiveStart) + c.startShift));
    // Cleared so that a read that went ahead would show its folder.
    g_process.destinationFolder[0] = 0;
    EXPECT_EQ(kAbortFailed, Guarded(ReadFromImage)) << c.what;
    EXPECT_STREQ(kHeaderCorruptText, LastBox().c_str()) << c.what;
    EXPECT_STREQ("", g_process.destinationFolder) << c.what;
  }
}

// The command opened after a run, its parameters and the extra About text
// follow the fifth string as a set of three; bytes there that are not three
// whole strings are not looked at, as in files made before them.
TEST_F(PayloadHeaderTest, StringsAfterTheFifthAreTheCommandSet) {
  const std::string five = Strings({"C:\\Out", "", "", "", "info"});
  // 256 command and 515 About characters are the longest the cases accept; one more, or 257
  // parameter characters, is refused.
  const std::string command256(256, 'c'), about515(515, 'a');
  struct Case {
    const char* what;
    std::string header;
    int code;
    std::string command, parameters, about;
  } cases[] = {
      {"none", five, 0, "", "", ""},
      {"all three", five + Strings({"setup.exe", "/q", "About us"}), 0,
       "setup.exe", "/q", "About us"},
      {"command only", five + Strings({"docs/readme.txt", "", ""}), 0,
       "docs/readme.txt", "", ""},
      {"full buffers", five + Strings({command256, "p", about515}), 0, command256,
       "p", about515},
      {"two strings only", five + Strings({"setup.exe", "/q"}), 0, "", "", ""},
      {"third without its NUL", five + Strings({"setup.exe", "/q"}) + "x", 0, "",
       "", ""},
      {"bytes after the three", five + Strings({"a", "b", "c"}) + "tail", 0, "a",
       "b", "c"},
      {"command of 257", five + Strings({command256 + "c", "", ""}), kAbortFailed,
       "", "", ""},
      {"parameters of 257", five + Strings({"a", std::string(257, 'p'), ""}),
       kAbortFailed, "", "", ""},
      {"About text of 516", five + Strings({"a", "", about515 + "a"}), kAbortFailed,
       "", "", ""},
  };
  for (const Case& c : cases) {
    ClearStartupState();
    EXPECT_EQ(c.code, Read(c.header)) << c.what;
    EXPECT_EQ(c.command, g_process.postCommand) << c.what;
    EXPECT_EQ(c.parameters, g_process.postParameters) << c.what;
    EXPECT_EQ(c.about, g_process.aboutText) << c.what;
    // A refusal is expected to leave the three strings and the folder empty and to show the
    // header-corrupt box.
    if (c.code) {
      EXPECT_STREQ(kHeaderCorruptText, LastBox().c_str()) << c.what;
    }
    EXPECT_STREQ(c.code ? "" : "C:\\Out", g_process.destinationFolder) << c.what;
  }
}

}  // namespace
