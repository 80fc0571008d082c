// mksfx's options and help follow the format's tables (base/sfx_format.h):
// a row added there is an option here.
#include <gtest/gtest.h>

#include <string>

#include "base/sfx_format.h"
#include "builder/mksfx_options.h"

namespace {

TEST(FormatTables, EveryFlagRowIsAnOptionWithItsHelpLine) {
  std::string help = HelpText();
  // Each flag row's option, given alone with an output and one input, must set its own bit and no
  // other; the help must show the option followed by a blank, and its help text.
  for (const ConfigFlagInfo& flag : kConfigFlags) {
    EXPECT_EQ(ParseCommandLine({flag.option, "-o", "o", "a"}).request.options.flags,
              flag.bit)
        << flag.option;
    EXPECT_NE(help.find(std::string(flag.option) + " "), std::string::npos) << flag.option;
    EXPECT_NE(help.find(flag.help), std::string::npos) << flag.option;
  }
}

TEST(FormatTables, EveryPayloadStringOptionShowsItsLimit) {
  std::string help = HelpText();
  for (const PayloadStringInfo& text : kPayloadStrings) {
    if (!text.option) continue;
    // The limit shown is one less than the row's buffer size, so a 64-byte buffer shows "(max
    // 63)"; rows with no option are skipped.
    std::string limit = std::string(text.help) + " (max " +
                        std::to_string(text.bufferSize - 1) + ")";
    EXPECT_NE(help.find(text.option), std::string::npos) << text.option;
    EXPECT_NE(help.find(limit), std::string::npos) << text.option;
  }
}

}  // namespace
