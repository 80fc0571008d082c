/*
 * Tests the command-line readers: cutting the program name off the command line, spotting "-info"
 * and "/?" as words of their own, and reading the one option word. Each table pairs an input with
 * its expected result and is run case by case. The input is first copied into a writable string,
 * since the readers take writable text and ReadCommandLine folds it in place. The ReadCommandLine
 * tests run on the engine fixture, which loads the catalogue whose option words they need.
 */
#include "shell/command_line.h"

#include <string>

#include "payload/catalogue.h"
#include "platform/platform.h"
#include "platform/ui_scripted.h"
#include "base/abort.h"
#include "base/process_state.h"
#include "tests/support/engine_fixture.h"

namespace {

TEST(CommandLineTailTest, CutsOffTheProgramName) {
  // A quoted name ends at its closing quote and any other at the first blank. Only the one
  // character that ends the name is dropped, so a second blank stays in the tail, and a leading
  // blank is itself the name.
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
    // The result points into this copy, so the copy must outlive the check.
    std::string commandLine = c.commandLine;
    EXPECT_STREQ(c.tail, CommandLineTail(&commandLine[0])) << c.commandLine;
  }
}

TEST(FindInfoOptionTest, FindsTheExactWordOfItsOwn) {
  // "-info" counts only in lower case, at the tail's start or after a blank, and before a blank or
  // the end.
  struct Case { const char* tail; bool found; } cases[] = {
      {"", false},
      {" -info", true},
      {"-info", true},
      {"-info ", true},
      {" -info /auto C:\\Out", true},
      {" /noauto -info", true},
      // Inside a folder or another word the letters are no option.
      {" /auto C:\\my-info\\dest", false},
      {" /auto C:\\my-info", false},
      {" \"C:\\x-information\"", false},
      {" -infos", false},
      {" /auto C:\\x -info\\y", false},
      {" -INFO", false},
      {" /info", false},
      {" -inf", false},
      {" -Info", false},
      {"-in", false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.found, FindInfoOption(c.tail)) << c.tail;
}

TEST(FindHelpOptionTest, OnlyAQuestionMarkAsTheFirstOption) {
  // Only the first '-' or '/' is looked at, so a later "/?" or a '?' with neither before it is no
  // help option.
  struct Case { const char* tail; bool found; } cases[] = {
      {" /?", true},
      {"-?", true},
      {" /? /auto", true},
      {" /?x", false},
      {" /auto /?", false},
      {" C:\\x?", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.found, FindHelpOption(c.tail)) << c.tail;
}

// The option reader needs the catalogue's option words, which the engine
// fixture loads.
class ReadCommandLineTest : public EngineTest {};

// Folding clears bit 0x20 up to the first blank, so in "/autoC:\x" the ':' (0x3A) becomes 0x1A and
// 'x' becomes 'X'. A folder after a blank keeps its case, and "/automatic" leaves "MATIC" as the
// folder, since only the prefix is matched.
TEST_F(ReadCommandLineTest, OptionWordsAndFolders) {
  // 3 + 257 = 260 characters, the longest folder these cases expect to be taken whole.
  const std::string long260 = "C:\\" + std::string(257, 'd');
  struct Case {
    std::string tail;
    // Set before each call, so cases that leave the flag alone are told apart from those that set
    // or clear it.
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
      // Other makers' silent switches: whole words, the folder kept.
      {" /S", 0, 1, "(kept)"},
      {" /s", 0, 1, "(kept)"},
      {" -q", 0, 1, "(kept)"},
      {" /quiet", 0, 1, "(kept)"},
      {" /Silent C:\\Out", 0, 1, "(kept)"},
      {" /SILENT /auto C:\\Out", 0, 1, "(kept)"},
      {" /sx", 0, 0, "(kept)"},
      {" /silently", 0, 0, "(kept)"},
      {" /quie", 0, 0, "(kept)"},
      {" /x /S", 0, 0, "(kept)"},
      {" /?", 0, 0, "(kept)"},
      {" /auto " + long260, 0, 1, long260},
      {" /auto \"" + long260 + "\" and more", 0, 1, long260},
  };
  for (const Case& c : cases) {
    // A known folder first, so the "(kept)" cases show that ReadCommandLine left it untouched.
    CopyText(g_process.destinationFolder, "C:\\Before", kPathBufferSize);
    g_process.unattended = c.unattendedBefore;
    std::string tail = c.tail;
    ReadCommandLine(&tail[0]);
    EXPECT_EQ(c.unattended, g_process.unattended) << c.tail;
    EXPECT_EQ(c.folder == "(kept)" ? "C:\\Before" : c.folder, g_process.destinationFolder)
        << c.tail;
  }
}

// The lambda given to Guarded captures nothing, so the tail reaches it through this global.
char* g_tail;

// A folder that does not fit is neither cut nor replaced by the default
// folder, either of which would unzip where the user never asked: the program
// says so in a box and ends.
TEST_F(ReadCommandLineTest, RefusesAFolderTooLongToHold) {
  // 3 + 258 = 261 characters, one more than the longest folder the other test takes.
  const std::string long261 = "C:\\" + std::string(258, 'd');
  const std::string tails[] = {
      " /auto " + long261,
      " /auto \"" + long261 + "\"",
      " /auto \"" + long261,
      " /auto \"" + long261 + " and more\" after",
      " -AUTO" + long261,
  };
  for (const std::string& original : tails) {
    CopyText(g_process.destinationFolder, "C:\\Before", kPathBufferSize);
    // Reset so the check below counts only this tail's boxes.
    g_ui.boxesShown = 0;
    std::string tail = original;
    g_tail = &tail[0];
    // Guarded is expected to return kAbortFailed: the report's abort is caught instead of ending
    // the test process.
    EXPECT_EQ(kAbortFailed, Guarded([] { ReadCommandLine(g_tail); })) << original;
    EXPECT_EQ(1, g_ui.boxesShown) << original;
    EXPECT_EQ(MessageText(kMsgCommandFolderTooLong), LastBox()) << original;
    EXPECT_EQ(kBoxIconError, g_ui.lastStyle) << original;
    // The length is checked before the copy, so the old folder survives whole.
    EXPECT_STREQ("C:\\Before", g_process.destinationFolder) << original;
  }
}

TEST_F(ReadCommandLineTest, FoldsTheOptionWordInPlace) {
  char tail[] = " /auto1 c:\\out";
  ReadCommandLine(tail);
  // '1' (0x31) loses bit 0x20 and becomes 0x11; folding stops at the blank, so "c:\out" keeps its
  // case.
  EXPECT_STREQ(" /AUTO\x11 c:\\out", tail);
}

}  // namespace
