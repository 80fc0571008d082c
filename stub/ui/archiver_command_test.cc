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
  struct Case {
    std::string value;
    std::string command;
  } cases[] = {
      {"C:\\PROGRA~1\\TARVEX\\TARVEX.EXE \"%1\"",
       "C:\\PROGRA~1\\TARVEX\\TARVEX.EXE \"C:\\Downloads\\SETUP.EXE\""},
      {"C:\\Tarvex\\tarvex.exe", "C:\\Tarvex\\tarvex.exe \"C:\\Downloads\\SETUP.EXE\""},
      {"C:\\Tarvex\\tarvex.exe /open \"%1\"",
       "C:\\Tarvex\\tarvex.exe \"C:\\Downloads\\SETUP.EXE\""},
      // A quoted path keeps its blanks and its quotes.
      {"\"C:\\Program Files\\Tarvex\\tarvex.exe\" \"%1\"",
       "\"C:\\Program Files\\Tarvex\\tarvex.exe\" \"C:\\Downloads\\SETUP.EXE\""},
      {"\"C:\\Program Files\\Tarvex\\tarvex.exe\"/open",
       "\"C:\\Program Files\\Tarvex\\tarvex.exe\" \"C:\\Downloads\\SETUP.EXE\""},
      // An unquoted path is cut at its first blank.
      {"C:\\Program Files\\Tarvex\\tarvex.exe \"%1\"",
       "C:\\Program \"C:\\Downloads\\SETUP.EXE\""},
      // Nothing that names a program: nothing to run.
      {"\"C:\\Program Files\\Tarvex\\tarvex.exe", "<refused>"},
      {"\"\" \"%1\"", "<refused>"},
      {" \"%1\"", "<refused>"},
      {"", "<refused>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("value " + c.value);
    EXPECT_EQ(Compose(c.value, kProgram), c.command);
  }
}

TEST(ArchiverCommandTest, NamesTheZipVolumeOfASpannedSet) {
  EXPECT_EQ(Compose("C:\\Tarvex\\tarvex.exe \"%1\"", kProgram, true),
            "C:\\Tarvex\\tarvex.exe \"C:\\Downloads\\SETUP.zip\"");
  EXPECT_EQ(Compose("\"C:\\My Tools\\tarvex.exe\"", "C:\\Set\\Disk", true),
            "\"C:\\My Tools\\tarvex.exe\" \"C:\\Set\\Dzip\"");
}

TEST(ArchiverCommandTest, LongestValueAndPathFitExactly) {
  std::string longFile = "C:\\" + std::string(257, 'f');
  std::string bare(260, 'p');
  std::string quoted = "\"" + std::string(258, 'q') + "\"";
  std::string spaced = "\"C:\\" + std::string(200, ' ') + std::string(55, 'x') + "\"";
  for (const std::string& value : {bare, quoted, spaced}) {
    SCOPED_TRACE("value of " + std::to_string(value.size()));
    std::string command = Compose(value + " \"%1\"", longFile.c_str());
    EXPECT_EQ(command, value + " \"" + longFile + "\"");
    EXPECT_EQ(command.size() + 1, (size_t)kArchiverCommandSize);
    EXPECT_EQ(Compose(value, longFile.c_str(), false, kArchiverCommandSize - 1),
              "<refused>");
  }
}

}  // namespace
