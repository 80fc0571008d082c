// The spanning options of mksfx's command line.
#include <gtest/gtest.h>

#include "builder/mksfx_options.h"

namespace {

// Each case gets -o, an output and an archive appended so only the spanning options vary;
// --volumes may come before --span, and e.g. "1.44M" must yield 1457664 bytes with cluster 512.
TEST(ParseSpanOptions, SizeAndVolumeForm) {
  struct Case {
    std::vector<std::string> args;
    uint64_t bytes;
    uint32_t cluster;
    bool exe;
  };
  const Case cases[] = {
      {{"--span", "1.44M"}, 1457664, 512, true},
      {{"--span", "720K", "--volumes", "zip"}, 730112, 1024, false},
      {{"--volumes", "exe", "--span", "65536"}, 65536, 1, true},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"-o", "out", "a.zip"});
    CommandLine line = ParseCommandLine(args);
    EXPECT_TRUE(line.span.enabled);
    EXPECT_EQ(line.span.disk.bytes, c.bytes);
    EXPECT_EQ(line.span.disk.cluster, c.cluster);
    EXPECT_EQ(line.span.exeVolumes, c.exe);
  }
  EXPECT_FALSE(ParseCommandLine({"-o", "o.exe", "a.zip"}).span.enabled);
}

// Each refused list follows a complete build command, so the refusal comes from the span values
// alone: an unrecognized size, zero, a missing value, capital "EXE", and --volumes without --span.
TEST(ParseSpanOptions, RefusesBadValues) {
  const std::vector<std::string> refused[] = {
      {"--span", "1.4M"},
      {"--span", "0"},
      {"--span"},
      {"--span", "1.44M", "--volumes", "EXE"},
      {"--volumes", "zip"},
  };
  for (const std::vector<std::string>& bad : refused) {
    std::vector<std::string> args = {"-o", "out", "a.zip"};
    args.insert(args.end(), bad.begin(), bad.end());
    EXPECT_THROW(ParseCommandLine(args), UsageError) << bad[0];
  }
}

}  // namespace
