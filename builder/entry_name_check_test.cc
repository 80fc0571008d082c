/*
 * Checks the name rules of entry_name_check.h against fixed cases. One table of names and
 * destinations runs through WhyNotExtractable, each expecting acceptance or a fragment of its
 * reason. Separate tests pin how WindowsNameKey folds case, which of two clashing names
 * FindNameClashes refuses, and what NameOnWestern9x writes for characters code page 1252 lacks.
 */
#include "builder/entry_name_check.h"

#include <gtest/gtest.h>

namespace {

struct NameCase {
  std::string name;
  std::string destination;
  const char* reason;  // a part of the reason, or "" for an accepted name
};

// 196 bytes plus ".txt" is exactly 200, kMaxStoredName, so the table's k200 + ".txt" is accepted
// and k200 + "x.txt", at 201, is refused.
const std::string k200(196, 'n');

// The two destination cases bracket kMaxTargetPath: a 200-byte name below 58 'd's plus one
// separator makes 259 and passes, and 59 'd's makes 260 and fails.
const NameCase kNames[] = {
    {"readme.txt", "", ""},
    {"docs/sub/", "", ""},
    {"Grüße/€.txt", "", ""},
    {k200 + ".txt", "", ""},
    {k200 + ".txt", "C:\\Out", ""},
    {"CONSOLE.txt", "", ""},  // only the whole stem is reserved
    {"COM10", "", ""},
    {"...a", "", ""},
    {k200 + "x.txt", "", "201 bytes long; at most 200"},
    {"a/" + std::string(198, 'b'), std::string(58, 'd'), ""},
    {"a/" + std::string(198, 'b'), std::string(59, 'd'),
     "path of 260 bytes"},
    {"x.txt", "", ""},
    {"a/../x.txt", "", "reference to a parent folder"},
    {"..", "", "reference to a parent folder"},
    {"a/. ./x", "", "reference to a parent folder"},
    {"./Setup.exe", "", "the component '.', which Windows reads as the folder it is in"},
    {"/abs.txt", "", "not a relative name"},
    {"a//b", "", "empty folder name"},
    {"C:x.txt", "", "holds ':'"},
    {"a/b:stream", "", "holds ':'"},
    {"a\\b", "", "holds '\\'"},
    {"what?", "", "holds '?'"},
    {"a*b", "", "holds '*'"},
    {"a<b", "", "holds '<'"},
    {"a>b", "", "holds '>'"},
    {"a|b", "", "holds '|'"},
    {"say\"hi\"", "", "holds '\"'"},
    {"tab\there", "", "control character 9"},
    {"CON", "", "device name"},
    {"con.txt", "", "device name"},
    {"docs/Aux/readme", "", "device name"},
    {"NUL .tar.gz", "", "device name"},
    {"prn.", "", "device name"},
    {"COM0", "", "device name"},
    {"lpt9.log", "", "device name"},
    {"COM\xC2\xB9", "", "device name"},
    {"LPT\xC2\xB3.txt", "", "device name"},
    {"CONIN$", "", "device name"},
    {"conout$.x", "", "device name"},
    {"CLOCK$/", "", "device name"},
    {"trailing.", "", "ends in a dot or blank"},
    {"folder /x", "", "ends in a dot or blank"},
    {"bad\xFF.txt", "", "not valid UTF-8"},
};

TEST(EntryNameCheck, RefusesWhatTheSelfExtractorCannotWrite) {
  for (const NameCase& test : kNames) {
    SCOPED_TRACE(test.name);
    std::string why = WhyNotExtractable(test.name, test.destination);
    // An empty reason means the name must be accepted; otherwise the reason only has to appear
    // somewhere in the message, so the wording around it may change.
    if (*test.reason == '\0') {
      EXPECT_EQ(why, "");
    } else {
      EXPECT_NE(why.find(test.reason), std::string::npos) << why;
    }
  }
}

// "Docs/" and "DOCS" sharing a key means the trailing folder slash is dropped before comparing,
// which lets a file and a folder of one name clash.
TEST(EntryNameCheck, WindowsNameKeyIgnoresCaseAndFolderSlash) {
  EXPECT_EQ(WindowsNameKey("Docs/ReadMe.TXT"), WindowsNameKey("docs/readme.txt"));
  EXPECT_EQ(WindowsNameKey("Docs/"), WindowsNameKey("DOCS"));
  EXPECT_NE(WindowsNameKey("a.txt"), WindowsNameKey("b.txt"));
}

}  // namespace

// As Windows compares names: every character upper-cased by the Unicode
// simple case mapping, with no normal forms.
TEST(EntryNameCheck, WindowsNameKeyUsesTheSimpleCaseMapping) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  } cases[] = {
      {"caf\xC3\xA9.txt", "CAF\xC3\x89.txt", true},       // café, CAFÉ
      {"\xCE\xA9.txt", "\xCF\x89.txt", true},             // Ω, ω
      {"\xD0\xB4\xD0\xB0", "\xD0\x94\xD0\x90", true},   // да, ДА
      {"\xEF\xBD\x81", "\xEF\xBC\xA1", true},             // fullwidth a, A
      {"stra\xC3\x9F" "e", "STRASSE", false},               // ß has no simple capital
      {"e\xCC\x81", "\xC3\xA9", false},                    // decomposed, precomposed é
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x81", false},   // two emoji
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.same, WindowsNameKey(c.a) == WindowsNameKey(c.b)) << c.a << " " << c.b;
  }
  // The clash is reported at index 2 because the later name is refused; "b" between the two does
  // not break the match.
  std::vector<NameRefusal> clashes =
      FindNameClashes({"caf\xC3\xA9.txt", "b", "CAF\xC3\x89.txt"});
  ASSERT_EQ(1u, clashes.size());
  EXPECT_EQ(2u, clashes[0].index);
  EXPECT_NE(std::string::npos, clashes[0].why.find("over 'caf\xC3\xA9.txt'"));
  // A folder and a file of different names do not clash.
  EXPECT_TRUE(FindNameClashes({"x/", "y"}).empty());
}

// Each missing character becomes one '_', however many UTF-8 bytes it took, so the emoji becomes a
// single '_'; ï and € exist in 1252 and come back unchanged.
TEST(EntryNameCheck, NameOnWestern9xReplacesWhatCodePage1252Lacks) {
  struct Case {
    const char* name;
    const char* written;
  } cases[] = {
      {"plain.txt", "plain.txt"},
      {"na\xC3\xAFve-\xE2\x82\xAC.txt", "na\xC3\xAFve-\xE2\x82\xAC.txt"},  // naïve-€
      {"\xE6\x97\xA5\xE6\x9C\xAC.txt", "__.txt"},                          // 日本
      {"\xF0\x9F\x98\x80", "_"},                                          // emoji
      {"\xEF\xBC\x8E\xEF\xBC\x8F", "__"},                                 // U+FF0E U+FF0F
  };
  for (const Case& c : cases) EXPECT_EQ(c.written, NameOnWestern9x(c.name)) << c.name;
}
