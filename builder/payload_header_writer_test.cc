/*
 * Tests ComposePayloadHeader: the order of the strings and their NUL ends, each text's limit at
 * its edge, when the last three strings appear, and the limit on the whole block.
 */
#include "builder/payload_header_writer.h"

#include <gtest/gtest.h>

#include "builder/build_error.h"

namespace {

using namespace std::string_literals;

TEST(PayloadHeader, FiveStringsInOrderEachEndedByNul) {
  PayloadTexts texts;
  texts.defaultFolder = "C:\\Out";
  texts.startupMessage = "Hello";
  texts.title = "Tool";
  texts.info = "-win32 -le -overwrite";
  EXPECT_EQ(ComposePayloadHeader(texts),
            "C:\\Out\0\0Hello\0Tool\0-win32 -le -overwrite\0"s);
  // Empty texts still give five NULs, one for each string.
  EXPECT_EQ(ComposePayloadHeader(PayloadTexts()), std::string(5, '\0'));
}

struct LimitCase {
  const char* name;
  // A pointer to member, so that one parameterised test can fill whichever text the case names.
  std::string PayloadTexts::*text;
  size_t limit;
};

void PrintTo(const LimitCase& limitCase, std::ostream* out) {
  *out << limitCase.name;
}

class PayloadHeaderLimit : public testing::TestWithParam<LimitCase> {};

TEST_P(PayloadHeaderLimit, AcceptsTheLimitAndRefusesOneMore) {
  PayloadTexts texts;
  // Only the text under test is filled, which keeps the block well below its total limit, so the
  // text's own check alone decides.
  texts.*GetParam().text = std::string(GetParam().limit, 'x');
  EXPECT_NO_THROW(ComposePayloadHeader(texts));

  texts.*GetParam().text += 'x';
  try {
    ComposePayloadHeader(texts);
    FAIL() << "accepted a text over its limit";
  } catch (const BuildError& error) {
    // The message must name the text, which also checks the name each CheckLength call passes.
    EXPECT_NE(std::string(error.what()).find(GetParam().name),
              std::string::npos) << error.what();
  }
}

INSTANTIATE_TEST_SUITE_P(
    EachText, PayloadHeaderLimit,
    testing::Values(
        LimitCase{"default folder", &PayloadTexts::defaultFolder, 260},
        LimitCase{"startup message", &PayloadTexts::startupMessage, 513},
        LimitCase{"title", &PayloadTexts::title, 64},
        LimitCase{"information text", &PayloadTexts::info, 511},
        LimitCase{"file to open", &PayloadTexts::openCommand, 256},
        LimitCase{"parameters", &PayloadTexts::openParameters, 256},
        LimitCase{"About text", &PayloadTexts::about, 515}));

TEST(PayloadHeader, FileToOpenAndAboutTextFollowAsThreeStrings) {
  PayloadTexts texts;
  texts.info = "i";
  texts.about = "By us";
  // An About text alone brings the open command and parameters back as empty strings: "i", its
  // NUL, two empty strings, then "By us".
  EXPECT_EQ(ComposePayloadHeader(texts), "\0\0\0\0i\0\0\0By us\0"s);
  texts.about.clear();
  texts.openCommand = "setup.exe";
  EXPECT_EQ(ComposePayloadHeader(texts), "\0\0\0\0i\0setup.exe\0\0\0"s);
}

TEST(PayloadHeader, WholeBlockIsLimitedToTheStubsWorkArea) {
  // Each text within its own limit: 260 + 513 + 64 + 414 + 5 NULs = 1256.
  PayloadTexts texts;
  texts.defaultFolder = std::string(260, 'f');
  texts.startupMessage = std::string(513, 'm');
  texts.title = std::string(64, 't');
  texts.info = std::string(414, 'i');
  EXPECT_EQ(ComposePayloadHeader(texts).size(), 1256u);

  texts.info += 'i';
  // One byte more leaves info far inside its own limit of 511, so the throw comes from the total.
  EXPECT_THROW(ComposePayloadHeader(texts), BuildError);

  // The file to open brings the three strings after the fifth, with their
  // NULs: eight in all.
  texts.info = std::string(410, 'i');
  // Eight strings bring three more NULs, and "a" adds one byte: 410 + 1 + 3 takes the place of the
  // 414 bytes of info, so the total is again 1256.
  texts.openCommand = "a";
  EXPECT_EQ(ComposePayloadHeader(texts).size(), 1256u);
  texts.info += 'i';
  EXPECT_THROW(ComposePayloadHeader(texts), BuildError);
}

}  // namespace
