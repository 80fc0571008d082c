#include "builder/entry_name_check.h"

#include <gtest/gtest.h>

namespace {

struct NameCase {
  std::string name;
  std::string destination;
  const char* reason;  // a part of the reason, or "" for an accepted name
};

const std::string k200(196, 'n');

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
    if (*test.reason == '\0') {
      EXPECT_EQ(why, "");
    } else {
      EXPECT_NE(why.find(test.reason), std::string::npos) << why;
    }
  }
}

TEST(EntryNameCheck, WindowsNameKeyIgnoresCaseAndFolderSlash) {
  EXPECT_EQ(WindowsNameKey("Docs/ReadMe.TXT"), WindowsNameKey("docs/readme.txt"));
  EXPECT_EQ(WindowsNameKey("Docs/"), WindowsNameKey("DOCS"));
  EXPECT_NE(WindowsNameKey("a.txt"), WindowsNameKey("b.txt"));
}

}  // namespace
