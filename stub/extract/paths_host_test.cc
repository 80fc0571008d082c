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

TEST_F(PathsTest, FileInTheWayOfAFolderIsLeftAlone) {
  fs::create_directories(temp_ + "/drives/C/Out");
  WriteWholeFile(temp_ + "/drives/C/Out/docs", "a file");
  EXPECT_EQ(0, Place("C:\\Out", "docs/a.txt"));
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
