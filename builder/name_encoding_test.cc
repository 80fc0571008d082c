/*
 * Checks the UTF-8 validator, the code page 437 conversion, the order in which DecideUtf8Name
 * settles a name, and RemoveExtraField, with Unicode Path fields built by UnicodePathField.
 */
#include "builder/name_encoding.h"

#include <gtest/gtest.h>

#include "builder/test_support.h"

namespace {

TEST(NameEncoding, Utf8Validity) {
  struct Case {
    std::string text;
    bool valid;
  } cases[] = {
      {"plain", true},
      {"Gr\xC3\xBC\xC3\x9F" "e", true},
      {"\xE2\x82\xAC", true},          // euro sign
      {"\xF0\x9F\x98\x80", true},      // U+1F600
      {"\xC3", false},                 // cut short
      {"\xE2\x82", false},
      {"\xC0\xAF", false},             // overlong '/'
      {"\xE0\x80\xAF", false},         // overlong '/'
      {"\xED\xA0\x80", false},         // surrogate
      {"\xF4\x90\x80\x80", false},     // beyond U+10FFFF
      {"\x80", false},                 // lone continuation
      {"\xFF", false},
      {"a\x81" "b", false},            // a code page 437 name
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.text);
    EXPECT_EQ(IsValidUtf8(test.text), test.valid);
  }
}

// Each high byte is looked up in kCp437High and written as two or three UTF-8 bytes.
TEST(NameEncoding, CodePage437) {
  EXPECT_EQ(Cp437ToUtf8("Gr\x81\xE1" "e.txt"), "Gr\xC3\xBC\xC3\x9F" "e.txt");
  EXPECT_EQ(Cp437ToUtf8("\x80\x9E\xB0\xE3\xFF"),
            "\xC3\x87\xE2\x82\xA7\xE2\x96\x91\xCF\x80\xC2\xA0");
}

// Each case gives a name with its flags, host and extras; nullptr as expected means DecideUtf8Name
// must refuse and give a reason.
TEST(NameEncoding, DecidesEachNameOnce) {
  const std::string latin1 = "Gr\xFC\xDF" "e";  // as a Unix tool stored it
  const std::string utf8 = "Gr\xC3\xBC\xC3\x9F" "e";
  // A field of another id, placed ahead of the Unicode Path field so the search must step over it.
  const std::string otherField("\x0A\x00\x04\x00xxxx", 8);
  struct Case {
    const char* what;
    EntryNameFacts facts;
    const char* expected;  // nullptr: refused
  } cases[] = {
      {"flagged UTF-8", {utf8, kUtf8NameFlag, 0, "", ""}, "Gr\xC3\xBC\xC3\x9F" "e"},
      {"flagged but not UTF-8", {latin1, kUtf8NameFlag, 3, "", ""}, nullptr},
      {"Unicode Path field in the central header",
       {latin1, 0, 3, otherField + UnicodePathField(latin1, utf8), ""},
       "Gr\xC3\xBC\xC3\x9F" "e"},
      {"Unicode Path field in the local header only",
       {latin1, 0, 3, "", UnicodePathField(latin1, utf8)},
       "Gr\xC3\xBC\xC3\x9F" "e"},
      {"Unicode Path field for another name, DOS host",
       {"Gr\x81\xE1" "e", 0, 0, UnicodePathField("Grusse", "x"), ""},
       "Gr\xC3\xBC\xC3\x9F" "e"},
      {"Unicode Path field of another version",
       {latin1, 0, 3, UnicodePathField(latin1, utf8, 2), ""}, nullptr},
      {"MS-DOS host", {"Gr\x81\xE1" "e", 0, 0, "", ""}, "Gr\xC3\xBC\xC3\x9F" "e"},
      {"NTFS host", {"\x8E", 0, 11, "", ""}, "\xC3\x84"},
      {"VFAT host", {"\x8E", 0, 14, "", ""}, "\xC3\x84"},
      {"Unix host, UTF-8", {utf8, 0, 3, "", ""}, "Gr\xC3\xBC\xC3\x9F" "e"},
      {"Unix host, not UTF-8", {latin1, 0, 3, "", ""}, nullptr},
  };
  // A field of version 2, or one whose CRC belongs to another name, is ignored, so those cases
  // fall to the host rule: code page 437 for host 0, refusal for a host 3 name that is not UTF-8.
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    std::string name, why;
    bool decided = DecideUtf8Name(test.facts, &name, &why);
    if (test.expected) {
      EXPECT_TRUE(decided) << why;
      EXPECT_EQ(name, test.expected);
    } else {
      EXPECT_FALSE(decided);
      EXPECT_NE(why, "");
    }
  }
}

// Only the Unicode Path field is dropped and a and b keep their order; a three-byte tail, too
// short for an id and size, stays as it was.
TEST(NameEncoding, RemoveExtraFieldKeepsTheOthers) {
  std::string a("\x0A\x00\x02\x00xy", 6), b("\x0B\x00\x00\x00", 4);
  std::string unicode = UnicodePathField("n", "n");
  EXPECT_EQ(RemoveExtraField(a + unicode + b, kUnicodePathExtraId), a + b);
  EXPECT_EQ(RemoveExtraField(a + std::string("\x75\x70\x09", 3),
                             kUnicodePathExtraId),
            a + std::string("\x75\x70\x09", 3));
}

}  // namespace
