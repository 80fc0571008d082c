/*
 * Checks conversion to UTF-16, surrogate pairs, malformed bytes and the buffer limit, and that
 * Utf16Length agrees with the converted length.
 */
#include "platform/utf8.h"

#include <string>

#include <gtest/gtest.h>

static std::u16string ToUtf16(const char* utf8, int size = 64) {
  uint16_t wide[64];
  int units = Utf8ToUtf16(utf8, wide, size);
  return std::u16string(wide, wide + units);
}

TEST(Utf8, ConvertsToUtf16WithSurrogatePairs) {
  struct Case {
    const char* utf8;
    std::u16string wide;
  } cases[] = {
      {"plain", u"plain"},
      {"caf\xC3\xA9", u"caf\u00E9"},
      {"\xE6\x97\xA5\xE6\x9C\xAC", u"\u65E5\u672C"},
      {"\xEF\xBC\x8E\xEF\xBC\x8F", u"\uFF0E\uFF0F"},
      {"\xF0\x9F\x98\x80!", u"\U0001F600!"},
      {"\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.wide, ToUtf16(c.utf8)) << c.utf8;
    EXPECT_EQ((int)c.wide.size(), Utf16Length(c.utf8)) << c.utf8;
  }
}

TEST(Utf8, EveryMalformedByteBecomesAnUnderscore) {
  EXPECT_EQ(u"__x", ToUtf16("\xC0\xAF" "x"));
  // ED A0 80 encodes a surrogate, so each of its three bytes is rejected on its own, and then 0xFF
  // is as well.
  EXPECT_EQ(u"___._", ToUtf16("\xED\xA0\x80.\xFF"));
}

TEST(Utf8, StopsAtItsBufferNeverCuttingACharacter) {
  // With size 3, 'a' plus a two-unit pair plus the NUL would need 4, so only 'a' fits.
  EXPECT_EQ(u"a", ToUtf16("a\xF0\x9F\x98\x80", 3));  // the pair does not fit
  EXPECT_EQ(u"a\U0001F600", ToUtf16("a\xF0\x9F\x98\x80", 4));
}
