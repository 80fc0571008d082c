// The archiver's command as composed from registry values.
#include "ui/archiver_command.h"

#include <string.h>

#include <string>

#include <gtest/gtest.h>

namespace {

const char kProgram[] = "C:\\Downloads\\SETUP.EXE";

std::string Compose(const std::string& value, const char* file,
                    bool zipVolume = false, int size = kArchiverCommandSize) {
  char command[kArchiverCommandSize];
  memset(command, '#', sizeof command);
  if (!ComposeArchiverCommand(value.c_str(), file, zipVolume, command, size))
    return "<refused>";
  EXPECT_LT(strlen(command), (size_t)size);
  return command;
}

TEST(ArchiverCommandTest, KeepsTheRegisteredProgramAndQuotesTheFile) {
  const std::string file = " \"C:\\Downloads\\SETUP.EXE\"";
  struct Case {
    std::string value;
    std::string program;  // empty: refused
  } cases[] = {
      {"C:\\PROGRA~1\\TARVEX\\TARVEX.EXE \"%1\"", "C:\\PROGRA~1\\TARVEX\\TARVEX.EXE"},
      {"C:\\Tarvex\\tarvex.exe", "C:\\Tarvex\\tarvex.exe"},
      {"C:\\Tarvex\\tarvex.exe /open \"%1\"", "C:\\Tarvex\\tarvex.exe"},
      {"d:/tools/tarvex.exe", "d:/tools/tarvex.exe"},
      {"\\\\server\\tools\\tarvex.exe \"%1\"", "\\\\server\\tools\\tarvex.exe"},
      // A quoted path keeps its blanks and its quotes.
      {"\"C:\\Program Files\\Tarvex\\tarvex.exe\" \"%1\"",
       "\"C:\\Program Files\\Tarvex\\tarvex.exe\""},
      {"\"C:\\Program Files\\Tarvex\\tarvex.exe\"/open",
       "\"C:\\Program Files\\Tarvex\\tarvex.exe\""},
      // An unquoted path runs to the first ".exe" before a blank or the end,
      // and is quoted when it holds a blank.
      {"C:\\Program Files\\Tarvex Dir\\tarvex.exe \"%1\"",
       "\"C:\\Program Files\\Tarvex Dir\\tarvex.exe\""},
      {"C:\\Program Files\\TARVEX.EXE", "\"C:\\Program Files\\TARVEX.EXE\""},
      {"C:\\Tools.exe.d\\tarvex.exe /open", "C:\\Tools.exe.d\\tarvex.exe"},
      {"C:\\My.exe files\\tarvex.exe \"%1\"", "C:\\My.exe"},
      // Without such an ".exe" it ends at the first blank.
      {"C:\\Tarvex\\tarvex.com \"%1\"", "C:\\Tarvex\\tarvex.com"},
      // No full path: WinExec would search the program's own folder first.
      {"tarvex.exe \"%1\"", ""},
      {"\"tarvex.exe\" \"%1\"", ""},
      {"Tarvex\\tarvex.exe", ""},
      {".\\tarvex.exe", ""},
      {"\\Tarvex\\tarvex.exe", ""},
      {"C:tarvex.exe", ""},
      {"C:", ""},
      // Nothing that names a program: nothing to run.
      {"\"C:\\Program Files\\Tarvex\\tarvex.exe", ""},
      {"\"\" \"%1\"", ""},
      {" \"%1\"", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("value " + c.value);
    EXPECT_EQ(Compose(c.value, kProgram),
              c.program.empty() ? "<refused>" : c.program + file);
  }
}

TEST(ArchiverCommandTest, NamesTheZipVolumeOfASpannedSet) {
  EXPECT_EQ(Compose("C:\\Tarvex\\tarvex.exe \"%1\"", kProgram, true),
            "C:\\Tarvex\\tarvex.exe \"C:\\Downloads\\SETUP.zip\"");
  EXPECT_EQ(Compose("\"C:\\My Tools\\tarvex.exe\"", "C:\\Set\\Disk", true),
            "\"C:\\My Tools\\tarvex.exe\" \"C:\\Set\\Dzip\"");
}

TEST(ArchiverCommandTest, LongestValuesAndPathFit) {
  std::string longFile = "C:\\" + std::string(257, 'f');
  std::string blanks = "C:\\" + std::string(200, ' ') + std::string(53, 'x') + ".exe";
  struct Case {
    std::string value;
    std::string program;
  } cases[] = {
      {"C:\\" + std::string(257, 'p'), "C:\\" + std::string(257, 'p')},
      {"\"C:\\" + std::string(255, 'q') + "\"", "\"C:\\" + std::string(255, 'q') + "\""},
      // The longest: 260 characters that gain their quotes.
      {blanks, "\"" + blanks + "\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("value of " + std::to_string(c.value.size()));
    ASSERT_EQ(c.value.size(), 260u);
    std::string command = Compose(c.value + " \"%1\"", longFile.c_str());
    EXPECT_EQ(command, c.program + " \"" + longFile + "\"");
    EXPECT_EQ(Compose(c.value, longFile.c_str(), false, (int)command.size()),
              "<refused>");
  }
  EXPECT_EQ(Compose(blanks, longFile.c_str()).size() + 1,
            (size_t)kArchiverCommandSize);
}

}  // namespace
