// UTF-8 names into the ANSI code page. The host layer converts to code page
// 1252, and so does Wine in the test prefix (an English locale), so the same
// table checks the host layer and the real Win32 conversion.
#include "extract/utf8_names.h"

#include <string>

#include <gtest/gtest.h>

static std::string Converted(const char* utf8, int size = 264) {
  char ansi[264];
  ConvertUtf8ToRunForm(utf8, ansi, size);
  return ansi;
}

TEST(Utf8Names, ConvertToCodePage1252WithoutBestFit) {
  struct Case {
    const char* utf8;
    const char* ansi;
  } cases[] = {
      {"plain/name.txt", "plain/name.txt"},
      {"na\xC3\xAFve-\xE2\x82\xAC.txt", "na\xEFve-\x80.txt"},  // naïve-€
      {"\xC5\x93uvre \xE2\x80\x9Cq\xE2\x80\x9D", "\x9Cuvre \x93q\x94"},
      {"COM\xC2\xB9 LPT\xC2\xB2\xC2\xB3", "COM\xB9 LPT\xB2\xB3"},
      // Look-alikes of '.', '/' and '\' stay apart from them.
      {"\xEF\xBC\x8E\xEF\xBC\x8E\xEF\xBC\x8Fx", "___x"},  // U+FF0E U+FF0F
      {"..\xE2\x88\x95x", ".._x"},                         // U+2215
      {"a\xEF\xBC\xBC" "b", "a_b"},                        // U+FF3C
      {"\xEF\xBD\x83\xEF\xBD\x8F\xEF\xBD\x8E", "___"},     // fullwidth "con"
      {"\xEF\xBC\x9A", "_"},                               // U+FF1A colon
      {"\xE6\x97\xA5\xE6\x9C\xAC.txt", "__.txt"},          // not in 1252
      {"\xF0\x9F\x98\x80", "_"},                           // beyond U+FFFF
      {"\xC2\x80", "_"},  // a control character 1252 has no byte for
  };
  for (const Case& c : cases) EXPECT_EQ(c.ansi, Converted(c.utf8)) << c.utf8;
}

TEST(Utf8Names, EveryByteOfAMalformedSequenceBecomesAnUnderscore) {
  struct Case {
    const char* utf8;
    const char* ansi;
  } cases[] = {
      {"\xC0\xAE\xC0\xAE/x", "____/x"},  // overlong '.'
      {"\xC0\xAF", "__"},                // overlong '/'
      {"\xE0\x80\xAE", "___"},
      {"\xF0\x80\x80\xAF", "____"},
      {"\xED\xA0\x80", "___"},           // a surrogate
      {"\xF4\x90\x80\x80", "____"},      // beyond U+10FFFF
      {"\xF8\x88\x80\x80\x80", "_____"},
      {"a\x80" "b", "a_b"},              // a lone continuation byte
      {"\xE2\x82", "__"},                // cut short by the end
      {"\xE2\x82.", "__."},
      {"\xC3", "_"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.ansi, Converted(c.utf8)) << c.utf8;
}

TEST(Utf8Names, ResultStopsAtItsBufferBetweenCharacters) {
  EXPECT_EQ("ab", Converted("abc", 3));
  EXPECT_EQ("a\xEF", Converted("a\xC3\xAF\xC3\xAF", 3));
  EXPECT_EQ("", Converted("\xE2\x82\xAC", 1));
  char guarded[6] = {'#', '#', '#', '#', '#', '#'};
  ConvertUtf8ToRunForm("\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC", guarded, 3);
  EXPECT_STREQ("\x80\x80", guarded);
  EXPECT_EQ('#', guarded[3]);
}
