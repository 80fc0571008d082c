// Destination paths on the host, where drive paths are mapped below a
// folder of the test's own (platform/host_platform.h).
#include "extract/paths.h"

#include <string.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "extract/session.h"
#include "platform/host_platform.h"
#include "platform/ui_scripted.h"
#include "base/abort.h"
#include "base/process_state.h"
#include "tests/support/engine_fixture.h"

namespace fs = std::filesystem;

class PathsTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    fs::create_directories(temp_ + "/drives/C");
    CopyText(g_hostDriveRoot, (temp_ + "/drives").c_str(), kHostPathSize);
  }
  void TearDown() override {
    g_hostDriveRoot[0] = 0;
    EngineTest::TearDown();
  }
  // The target path and folder creation of one entry, as the walker runs them.
  int Place(const char* destination, const char* name) {
    CopyText(g_process.destinationFolder, destination, kPathBufferSize);
    CopyText(g_session.entryName, name, kNameBufferSize);
    ForgetKnownFolders();
    return Guarded([] {
      RefuseUnsafeEntryName();
      ComposeTargetPath();
      CreatePathFolders();
    });
  }
  bool OnDrive(const std::string& path) const {
    return fs::exists(temp_ + "/drives/" + path);
  }
};

TEST_F(PathsTest, TargetPathsAndFoldersBelowTheDestination) {
  struct Case {
    const char* destination;
    const char* name;
    const char* target;
    const char* folders[3];
  } cases[] = {
      {"C:\\Out", "docs/sub/a.txt", "C:\\Out\\docs\\sub\\a.txt",
       {"C/Out", "C/Out/docs", "C/Out/docs/sub"}},
      {"C:\\Out\\", "/a.txt", "C:\\Out\\a.txt", {"C/Out"}},
      {"c:/Mixed/", "x\\y/z.bin", "c:\\Mixed\\x\\y\\z.bin", {"C/Mixed/x/y"}},
      {"C:\\Out", "docs/", "C:\\Out\\docs/", {"C/Out", "C/Out/docs"}},
      {"C:\\Out", "deep//double/", "C:\\Out\\deep//double/",
       {"C/Out/deep/double"}},
      {"C:\\Out\\", "/lead/", "C:\\Out\\lead/", {"C/Out/lead"}},
      {"C:\\Out", "plain", "C:\\Out\\plain", {"C/Out"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(0, Place(c.destination, c.name)) << c.name << ": " << LastBox();
    EXPECT_STREQ(c.target, g_session.targetPath) << c.name;
    EXPECT_STREQ(c.name, g_session.entryName) << c.name;
    for (const char* folder : c.folders) {
      if (folder) {
        EXPECT_TRUE(OnDrive(folder)) << folder;
      }
    }
  }
  EXPECT_FALSE(OnDrive("C/Out/plain"));  // a file entry's last component
}

TEST_F(PathsTest, RelativeDestinationIsBelowTheCurrentFolder) {
  fs::path before = fs::current_path();
  fs::current_path(temp_);
  EXPECT_EQ(0, Place("rel", "a/b.txt"));
  EXPECT_STREQ("rel\\a\\b.txt", g_session.targetPath);
  EXPECT_TRUE(fs::is_directory(temp_ + "/rel/a"));
  fs::current_path(before);
}

TEST_F(PathsTest, UncServerAndShareAreNeverCreated) {
  EXPECT_EQ(kAbortFailed, Place("\\\\server\\share\\dir", "a.txt"));
  EXPECT_EQ("Could not create \"\\\\server\\share\\dir\" - unzip operation "
            "cancelled.",
            LastBox());
}

TEST_F(PathsTest, MissingDriveIsNamedByItsLetterAndNothingIsCreated) {
  EXPECT_EQ(kAbortFailed, Place("Q:\\Out", "a/b.txt"));
  EXPECT_EQ("Drive Q is not a valid drive, unzip operation cancelled.", LastBox());
  EXPECT_FALSE(OnDrive("Q"));
}

// The path in the way is named, not the file that would have failed below it.
TEST_F(PathsTest, FileInTheWayOfAFolderIsNamedAndLeftAlone) {
  fs::create_directories(temp_ + "/drives/C/Out");
  WriteWholeFile(temp_ + "/drives/C/Out/docs", "a file");
  for (const char* name : {"docs/a.txt", "docs/sub/", "docs/"}) {
    EXPECT_EQ(kAbortFailed, Place("C:\\Out", name)) << name;
    EXPECT_EQ("Could not create \"C:\\Out\\docs\" - unzip operation cancelled.",
              LastBox());
  }
  EXPECT_EQ("a file", ReadWholeFile(temp_ + "/drives/C/Out/docs"));
}

TEST_F(PathsTest, OverLongTargetIsRefused) {
  std::string destination = "C:\\" + std::string(150, 'd');
  std::string name(120, 'n');
  EXPECT_EQ(kAbortFailed, Place(destination.c_str(), name.c_str()));
  EXPECT_EQ("The path for file \"" + name + "\" is too long.  Unzip operation "
            "cancelled.",
            LastBox());
}

TEST_F(PathsTest, NamesThatWouldLeaveTheFolderOrNameADeviceAreRefused) {
  const char* refused[] = {
      "../evil.txt", "a/../../evil", "..\\evil", "a/..", "...\\x", ".. /x",
      "C:evil", "c:/evil", "a:b", "dir/x:stream", "//server/share/x",
      "\\\\server\\x", "/\\x", "CON", "con.txt", "dir/NUL", "Aux.h/x",
      "lpt1.log", "COM9", "prn ", "nul.tar.gz", "", "/", "\\", "CONIN$",
      "conout$.txt", "dir/CLOCK$", "Clock$ . /x", "COM0", "lpt0.log",
      "COM\xB9", "lpt\xB2.txt", "dir/Com\xB3 ", "con..", "CON . "};
  for (const char* name : refused) {
    EXPECT_TRUE(IsUnsafeEntryName(name)) << name;
    EXPECT_EQ(kAbortFailed, Place("C:\\Out", name)) << name;
    EXPECT_EQ(0u, LastBox().find(std::string("Zip contains the unsafe file name \"") +
                                 name + "\""))
        << LastBox();
    EXPECT_FALSE(OnDrive("C/Out")) << name;  // nothing created for it
  }
  const char* accepted[] = {"/rooted.txt", "a..b", "..hidden", "x/y..z",
                            "LPT10", "console.txt", "connect/x", ".",
                            "a/./b", "CONIN", "conin$x", "CLOCK", "COM\xB4",
                            "COM\xB9x", "LPT\xB3\xB3"};
  for (const char* name : accepted) EXPECT_FALSE(IsUnsafeEntryName(name)) << name;
}

TEST(PathUtilities, FinalComponentAndAppendSeparator) {
  struct { const char* path; const char* final; } finals[] = {
      {"C:\\a\\b.txt", "b.txt"}, {"a/b/", ""}, {"name", "name"},
      {"\\root", "\\root"}, {"x\\", ""}, {"", ""}};
  for (auto& c : finals) EXPECT_STREQ(c.final, FinalComponent(c.path)) << c.path;
  struct { const char* in; const char* out; } separators[] = {
      {"C:\\Out", "C:\\Out\\"}, {"C:\\Out\\", "C:\\Out\\"}, {"a/", "a/"}, {"", "\\"}};
  for (auto& c : separators) {
    char text[16];
    strcpy(text, c.in);
    AppendSeparator(text, sizeof text);
    EXPECT_STREQ(c.out, text);
  }
  char full[4] = "abc";
  AppendSeparator(full, sizeof full);  // no room: unchanged, never overrun
  EXPECT_STREQ("abc", full);
}

// The ANSI code pages a system may have: double-byte ones, where the second
// byte of a character may be 0x5C, the byte of '\', and a single-byte one.
class CodePagePathsTest : public PathsTest,
                          public ::testing::WithParamInterface<uint32_t> {
 protected:
  void SetUp() override {
    PathsTest::SetUp();
    g_hostCodePage = GetParam();
  }
  void TearDown() override {
    g_hostCodePage = 0;
    PathsTest::TearDown();
  }
};

// How many lead bytes each code page has, and characters of each whose
// second byte is 0x5C (表 and ソ on 932, 乗 on 936, 功 on 950).
TEST_P(CodePagePathsTest, LeadBytesAreThoseOfTheCodePage) {
  int leads = 0;
  for (int lead = 0x80; lead <= 0xFF; lead++) {
    char pair[3] = {(char)lead, '\\', 0};
    leads += NextCharacter(pair) == pair + 2;
  }
  struct Case { uint32_t codePage; int leads; const char* character; } cases[] = {
      {932, 60, "\x95\x5C\x83\x5C"}, {936, 126, "\x81\x5C"}, {949, 126, "\xB0\xA1"},
      {950, 126, "\xA5\x5C"}, {1252, 0, "\x95\x5C"}};
  for (const Case& c : cases) {
    if (c.codePage != GetParam()) continue;
    EXPECT_EQ(c.leads, leads);
    EXPECT_EQ(c.leads ? c.character + 2 : c.character + 1, NextCharacter(c.character));
  }
}

// Every character whose second byte is 0x5C, in a file name, a folder name,
// the middle of a path and at its end, is one character: never a separator.
// On a single-byte code page the same bytes are a character and a '\'.
TEST_P(CodePagePathsTest, SecondBytesOf0x5CAreNoSeparators) {
  // "%" stands for the pair of bytes, "L" for the first one alone.
  struct Shape {
    const char* name;
    const char* doubleByteFolder;  // below drive C once it is placed
    const char* singleByteFolder;
  } shapes[] = {
      {"%.txt", "C/Out", "C/Out/L"},
      {"%/x.txt", "C/Out/%", "C/Out/L"},
      {"a/%/b/x.txt", "C/Out/a/%/b", "C/Out/a/L/b"},
      {"a/b%", "C/Out/a", "C/Out/a/bL"},  // single-byte: a folder entry
      {"a/%/", "C/Out/a/%", "C/Out/a/L"},
  };
  auto fill = [](std::string text, const std::string& lead) {
    for (size_t at; (at = text.find_first_of("%L")) != std::string::npos;)
      text.replace(at, 1, text[at] == '%' ? lead + "\\" : lead);
    return text;
  };
  int characters = 0;
  for (int byte = 0x81; byte <= 0xFE; byte++) {
    const std::string lead(1, (char)byte);
    const std::string pairText = lead + "\\";
    bool pair = NextCharacter(pairText.c_str()) == pairText.c_str() + 2;
    characters += pair;
    for (const Shape& shape : shapes) {
      std::string name = fill(shape.name, lead);
      SCOPED_TRACE(testing::Message() << "lead 0x" << std::hex << byte << " in "
                                      << shape.name);
      EXPECT_FALSE(IsUnsafeEntryName(name.c_str()));
      ASSERT_EQ(0, Place("C:\\Out", name.c_str())) << LastBox();
      EXPECT_TRUE(OnDrive(fill(pair ? shape.doubleByteFolder : shape.singleByteFolder,
                               lead)));
      if (!pair) continue;
      std::string target = "C:\\Out\\" + name;
      for (char& c : target) c = c == '/' ? '\\' : c;  // the name's '/' are ASCII
      if (!NamesFolder(name.c_str())) {
        EXPECT_STREQ(target.c_str(), g_session.targetPath);
      }
      EXPECT_FALSE(OnDrive("C/Out/" + lead));
    }
  }
  EXPECT_EQ(GetParam() == 1252 ? 0 : GetParam() == 932 ? 60 : 126, characters);
}

TEST_P(CodePagePathsTest, UtilitiesStepByCharacters) {
  bool doubleByte = GetParam() != 1252;
  // 表 ends the path: its 0x5C is no separator on a double-byte code page.
  const char* path = "C:\\dir\\\x95\x5C";
  EXPECT_STREQ(doubleByte ? "\x95\x5C" : "", FinalComponent(path));
  EXPECT_EQ(!doubleByte, NamesFolder(path));
  char text[16] = "C:\\\x95\x5C";
  AppendSeparator(text, sizeof text);
  EXPECT_STREQ(doubleByte ? "C:\\\x95\x5C\\" : "C:\\\x95\x5C", text);
  // The program's own name, ソフト.exe on 932: on a single-byte code page
  // its second byte is a separator.
  EXPECT_STREQ(doubleByte ? "\x83\x5C\x83t\x83g.exe" : "\x83t\x83g.exe",
               FinalComponent("C:\\dl\\\x83\x5C\x83t\x83g.exe"));
  // COM and a superscript two is a device only where 0xB2 is a character of
  // its own; on 936, 949 and 950 it begins a double-byte one.
  EXPECT_EQ(GetParam() == 1252 || GetParam() == 932, IsUnsafeEntryName("COM\xB2.txt"));
}

INSTANTIATE_TEST_SUITE_P(CodePages, CodePagePathsTest,
                         ::testing::Values(932u, 936u, 949u, 950u, 1252u),
                         [](const ::testing::TestParamInfo<uint32_t>& info) {
                           return "CodePage" + std::to_string(info.param);
                         });
