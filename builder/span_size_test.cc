/*
 * Checks that disk sizes parse from floppy names in either case, or from plain decimal bytes up to
 * 32 bits. Anything else must be refused without touching the output, and SpaceOnDisk must round
 * to whole clusters.
 */
#include "builder/span_size.h"

#include <gtest/gtest.h>

TEST(SpanSize, FloppyNamesAndPlainBytes) {
  struct Case {
    const char* text;
    uint64_t bytes;
    uint32_t cluster;
  };
  const Case cases[] = {
      {"360K", 362496, 1024},         {"720k", 730112, 1024},
      {"1.2M", 1213952, 512},         {"1.44M", 1457664, 512},
      {"1.44m", 1457664, 512},        {"2.88M", 2915328, 1024},
      {"100000", 100000, 1},          {"1", 1, 1},
      {"4294967295", 4294967295u, 1},
  };
  for (const Case& c : cases) {
    DiskSize size{0, 0};
    ASSERT_TRUE(ParseDiskSize(c.text, &size)) << c.text;
    EXPECT_EQ(size.bytes, c.bytes) << c.text;
    EXPECT_EQ(size.cluster, c.cluster) << c.text;
  }
}

TEST(SpanSize, RefusesWhatIsNoSize) {
  // "1.4M" and "1.44" name no format. "4294967296" is one past 32 bits, and "99999999999" has
  // eleven digits. A sign, a space or a hex prefix is not a digit.
  for (const char* text : {"", "0", "1.4M", "1.44", "-5", "4294967296", "12abc",
                           " 1000", "0x100", "99999999999"}) {
    // Starting at 7 shows that a refusal leaves the output as it was.
    DiskSize size{7, 7};
    EXPECT_FALSE(ParseDiskSize(text, &size)) << text;
    EXPECT_EQ(size.bytes, 7u) << text;
  }
}

TEST(SpanSize, FilesTakeWholeClusters) {
  DiskSize floppy{1457664, 512};
  EXPECT_EQ(SpaceOnDisk(0, floppy), 0u);
  EXPECT_EQ(SpaceOnDisk(1, floppy), 512u);
  EXPECT_EQ(SpaceOnDisk(512, floppy), 512u);
  EXPECT_EQ(SpaceOnDisk(513, floppy), 1024u);
  EXPECT_EQ(SpaceOnDisk(513, DiskSize{1000, 1}), 513u);
}
