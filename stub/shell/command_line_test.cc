#include "shell/command_line.h"

#include <string>

#include "shell/process_state.h"
#include "tests/support/engine_fixture.h"

namespace {

TEST(CommandLineTailTest, CutsOffTheProgramName) {
  struct Case { const char* commandLine; const char* tail; } cases[] = {
      {"", ""},
      {"x", ""},
      {"sfx.exe", ""},
      {"sfx.exe /auto C:\\Out", "/auto C:\\Out"},
      {"sfx.exe  two blanks", " two blanks"},
      {"\"C:\\My Files\\sfx.exe\" /auto", " /auto"},
      {"\"C:\\My Files\\sfx.exe\"/auto", "/auto"},
      {"\"C:\\My Files\\sfx.exe\"", ""},
      {"\"unclosed quote /auto", ""},
      {"\"\" rest", " rest"},
      {"  leading blank", "leading blank"},  // the first blank is the name
      {"\"", ""},
  };
  for (const Case& c : cases) {
    std::string commandLine = c.commandLine;
    EXPECT_STREQ(c.tail, CommandLineTail(&commandLine[0])) << c.commandLine;
  }
}

TEST(FindInfoOptionTest, FindsTheExactWordAnywhere) {
  struct Case { const char* tail; bool found; } cases[] = {
      {"", false},
      {" -info", true},
      {"-info", true},
      {" /auto C:\\my-info", true},
      {" \"C:\\x-information\"", true},
      {" /noauto -info", true},
      {" -INFO", false},
      {" /info", false},
      {" -inf", false},
      {" -Info", false},
      {"-in", false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.found, FindInfoOption(c.tail)) << c.tail;
}

// The option reader needs the catalogue's option words, which the engine
// fixture loads.
class ReadCommandLineTest : public EngineTest {};

TEST_F(ReadCommandLineTest, OptionWordsAndFolders) {
  const std::string long260 = "C:\\" + std::string(257, 'd');
  const std::string long261 = long260 + "e";
  struct Case {
    std::string tail;
    int unattendedBefore;
    int unattended;
    std::string folder;  // "(kept)": the folder stays as it was
  } cases[] = {
      {"", 0, 0, "(kept)"},
      {" no option here", 1, 1, "(kept)"},
      {" /auto", 0, 1, "(kept)"},
      {" -AUTO", 0, 1, "(kept)"},
      {" /Auto", 0, 1, "(kept)"},
      {" /auto   ", 0, 1, "(kept)"},
      {" /noauto", 1, 0, "(kept)"},
      {" -NoAuto C:\\Out", 1, 0, "(kept)"},
      {" /auto C:\\Out", 0, 1, "C:\\Out"},
      {" /auto   C:\\Out", 0, 1, "C:\\Out"},
      {" /auto \"C:\\My Files\\Out\" more text", 0, 1, "C:\\My Files\\Out"},
      {" /auto C:\\My Files\\Out", 0, 1, "C:\\My Files\\Out"},
      {" /auto \"C:\\Unclosed Out", 0, 1, "C:\\Unclosed Out"},
      {" /auto \"\"", 0, 1, ""},
      {" /automatic", 0, 1, "MATIC"},
      {" /autoexec", 0, 1, "EXEC"},
      {" /autoC:\\x", 0, 1, "C\x1A\\X"},  // folded with the word
      {" /auto c:\\x", 0, 1, "c:\\x"},     // after the blank: unchanged
      {" /aut", 0, 0, "(kept)"},
      {" /au", 1, 1, "(kept)"},
      {" /x /auto", 0, 0, "(kept)"},
      {" /info", 1, 1, "(kept)"},
      {" /auto " + long260, 0, 1, long260},
      {" /auto " + long261, 0, 1, "(kept)"},
      {" /auto \"" + long261 + "\"", 0, 1, "(kept)"},
      {" /auto \"" + long260 + "\" and more", 0, 1, long260},
  };
  for (const Case& c : cases) {
    CopyText(g_destinationFolder, "C:\\Before", kPathBufferSize);
    g_unattended = c.unattendedBefore;
    std::string tail = c.tail;
    ReadCommandLine(&tail[0]);
    EXPECT_EQ(c.unattended, g_unattended) << c.tail;
    EXPECT_EQ(c.folder == "(kept)" ? "C:\\Before" : c.folder, g_destinationFolder)
        << c.tail;
  }
}

TEST_F(ReadCommandLineTest, FoldsTheOptionWordInPlace) {
  char tail[] = " /auto1 c:\\out";
  ReadCommandLine(tail);
  EXPECT_STREQ(" /AUTO\x11 c:\\out", tail);
}

}  // namespace
