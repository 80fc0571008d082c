// A folder given to AUTO on the code pages of the host's file layer: taken
// whole, and refused by the folder check where one of its double-byte
// characters ends in 0x5C, the byte of '\'.
#include "shell/command_line.h"

#include <string>

#include <gtest/gtest.h>

#include "base/process_state.h"
#include "extract/folder_text.h"
#include "platform/host_platform.h"
#include "tests/support/engine_fixture.h"

TEST_F(EngineTest, DoubleByteFolderAfterAutoIsTakenWholeThenRefused) {
  struct Case { uint32_t codePage; const char* folder; bool refused; } cases[] = {
      {932, "C:\\\x97\x5C\x92\xE8\x95\x5C", true},   // 予定表
      {932, "C:\\\x83\x5C\x83t\x83g\\Out", true},    // ソフト\Out
      {936, "C:\\\x81\x5C", true},                   // 乗
      {950, "C:\\\xA5\x5C\xAF\xE0 x", true},         // 功能 x
      {932, "C:\\\x90\xE0\x96\xBE", false},          // 説明
      {949, "C:\\\xB0\xA1", false},                  // 가
      {1252, "C:\\\x97\x5C\x92\xE8\x95\x5C", false},
  };
  for (const Case& c : cases) {
    g_hostCodePage = c.codePage;
    for (const char* quote : {"", "\""}) {
      std::string tail = std::string(" /auto ") + quote + c.folder + quote;
      g_process.destinationFolder[0] = 0;
      ReadCommandLine(&tail[0]);
      EXPECT_STREQ(c.folder, g_process.destinationFolder) << c.codePage;
      EXPECT_EQ(c.refused, FolderHasUnsupportedChars(g_process.destinationFolder))
          << c.codePage;
    }
  }
  g_hostCodePage = 0;
}
