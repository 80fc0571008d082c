// Folder texts on a single-byte code page and on code page 932, whose
// double-byte characters may carry 0x5C ('\') as their second byte.
#include "extract/folder_text.h"

#include <stdio.h>

#include <string>

#include <gtest/gtest.h>

#include "platform/host_platform.h"

namespace {

// "C:\" then the Shift-JIS character 0x95 0x5C.
const char kTrailByteBackslash[] = "C:\\\x95\x5C";

class FolderTextTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override { g_hostCodePage = GetParam() ? 932 : 0; }
  void TearDown() override { g_hostCodePage = 0; }
  bool DoubleByte() const { return GetParam(); }
};

TEST_P(FolderTextTest, RefusesSeparatorBytesInsideDoubleByteCharacters) {
  struct Case {
    const char* text;
    bool refusedOnCodePage932;
  } cases[] = {
      {"", false},
      {"C:\\TEMP\\Sub/Dir", false},
      {kTrailByteBackslash, true},
      {"C:\\\x95\x5C\\Out", true},
      {"C:\\\x81\x2F", true},                  // '/' as the second byte
      {"C:\\\x82\xA0\\Out", false},            // an ordinary double-byte name
      {"C:\\\xB0\x5C", false},                 // single-byte katakana, then '\'
      {"C:\\\x95", false},                     // a lead byte before the NUL
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("text ") + c.text);
    EXPECT_EQ(FolderHasUnsupportedChars(c.text),
              DoubleByte() && c.refusedOnCodePage932);
  }
  EXPECT_FALSE(FolderHasUnsupportedChars(nullptr));
}

TEST_P(FolderTextTest, TrimsOnlyASingleFinalBackslash) {
  struct Case {
    const char* text;
    const char* singleByte;
    const char* codePage932;
  } cases[] = {
      {"C:\\TEMP\\", "C:\\TEMP", "C:\\TEMP"},
      {"C:\\TEMP", "C:\\TEMP", "C:\\TEMP"},
      {"ab\\", "ab", "ab"},
      {"C:\\", "C:\\", "C:\\"},
      {"\\\\", "\\\\", "\\\\"},
      {"\\\\\\", "\\\\\\", "\\\\\\"},
      {"C:\\TEMP\\\\", "C:\\TEMP\\\\", "C:\\TEMP\\\\"},
      {"a\\", "a\\", "a\\"},
      {"", "", ""},
      // The final 0x5C is half of a character on code page 932.
      {kTrailByteBackslash, "C:\\\x95", kTrailByteBackslash},
      // A real final '\' after that character: the byte before it is 0x5C
      // only on a single-byte code page.
      {"C:\\\x95\x5C\\", "C:\\\x95\x5C\\", kTrailByteBackslash},
      // Two characters on code page 932, three bytes on a single-byte one.
      {"\x95\x41\\", "\x95\x41", "\x95\x41\\"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("text ") + c.text);
    char text[32];
    snprintf(text, sizeof text, "%s", c.text);
    TrimTrailingBackslash(text);
    EXPECT_STREQ(text, DoubleByte() ? c.codePage932 : c.singleByte);
  }
}

INSTANTIATE_TEST_SUITE_P(CodePages, FolderTextTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "CodePage932" : "SingleByte";
                         });

}  // namespace
