/*
 * Checks PlanVolumeCuts in two ways. A table of short block rows gives cuts or error messages
 * worked out by hand. A sweep of room sizes over one long row checks the rules that every plan
 * must keep. The three helpers build the three kinds of block: whole blocks, splittable data, and
 * descriptors tied to the block before them. Each table row runs under a trace that carries its
 * name, so a failure shows which layout went wrong.
 */
#include "builder/span_layout.h"

#include <gtest/gtest.h>

#include "builder/build_error.h"

namespace {

SpanBlock Whole(uint64_t size, const char* what = "a header") {
  return {size, false, false, what};
}
SpanBlock Data(uint64_t size) { return {size, true, false, "some data"}; }
SpanBlock Descriptor(uint64_t size) {
  return {size, false, true, "a descriptor"};
}

// One table row. When `error` is set, the call must throw and `cuts` is not looked at. Otherwise
// `cuts` must come back exactly.
struct Case {
  const char* what;
  std::vector<SpanBlock> blocks;
  VolumeRoom room;
  std::vector<uint64_t> cuts;  // expected
  const char* error;           // expected instead, a part of the message
};

// A worked row: in "a descriptor goes with the last byte of the data" the blocks end at 4, 34, 54
// and 70. The descriptor cannot fit after 54 on a 60-byte volume, so at least one data byte must
// move on, and 70 minus the cut must be a multiple of 4. That gives 50, since 54 would move no
// data. In "a smaller first volume" the same rule gives 38, since 334 - 38 = 296.
const Case kCases[] = {
    {"all on one volume",
     {Whole(4), Whole(30), Data(100), Whole(50)},
     {1000, 1000},
     {},
     nullptr},
    {"data cut where the volume is full",
     {Whole(4), Whole(30), Data(100)},
     {50, 60},
     {50, 110},
     nullptr},
    {"data over three volumes",
     {Whole(4), Whole(10), Data(250)},
     {100, 100},
     {100, 200},
     nullptr},
    {"a header that does not fit moves whole to the next volume",
     {Whole(4), Whole(30), Data(10), Whole(30), Data(10)},
     {60, 100},
     {44},
     nullptr},
    {"data ending exactly at the end of a volume",
     {Whole(4), Whole(30), Data(26), Whole(30)},
     {60, 100},
     {60},
     nullptr},
    {"a descriptor goes with the last byte of the data",
     {Whole(4), Whole(30), Data(20), Descriptor(16)},
     {60, 100},
     {50},
     nullptr},
    {"data that would fill the volume leaves a byte for the descriptor",
     {Whole(4), Whole(30), Data(26), Descriptor(16)},
     {60, 100},
     {56},
     nullptr},
    {"a descriptor that fits right after its data stays",
     {Whole(4), Whole(30), Data(10), Descriptor(16)},
     {60, 100},
     {},
     nullptr},
    {"a smaller first volume (the program before it)",
     {Whole(4), Whole(30), Data(300)},
     {40, 100},
     {38, 138, 238},
     nullptr},
    {"a header larger than a disk",
     {Whole(4), Whole(200, "the local header of 'x'")},
     {150, 100},
     {},
     "the local header of 'x' needs 200 bytes"},
    {"the first block does not fit the first volume",
     {Whole(4), Data(10)},
     {2, 100},
     {},
     "needs 4 bytes"},
    {"a descriptor and a byte of data larger than a disk",
     {Whole(4), Whole(10), Data(10), Descriptor(100)},
     {200, 100},
     {},
     "needs 101 bytes"},
};

TEST(SpanLayout, CutsFallWhereTheReaderCanContinue) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    // An error row passes only if a BuildError is thrown and its message contains the expected
    // piece. A normal return counts as a failure.
    if (c.error) {
      try {
        PlanVolumeCuts(c.blocks, c.room);
        ADD_FAILURE() << "no error";
      } catch (const BuildError& error) {
        EXPECT_NE(std::string(error.what()).find(c.error), std::string::npos)
            << error.what();
      }
      continue;
    }
    EXPECT_EQ(PlanVolumeCuts(c.blocks, c.room), c.cuts);
  }
}

// Whatever the sizes, no volume is empty or over its room, whole blocks are
// never cut, and what follows a cut in data up to the next block that is not
// tied to it comes in whole 4-byte steps.
TEST(SpanLayout, VolumesKeepTheirRoomAndWholeBlocks) {
  std::vector<SpanBlock> blocks = {Whole(4)};
  // The row mixes headers of 31 to 36 bytes, data of 3, 12, ... 2700 bytes, and a 16-byte
  // descriptor after every third data block. Cuts therefore land both inside data and just before
  // descriptors.
  for (uint64_t i = 1; i <= 30; ++i) {
    blocks.push_back(Whole(30 + i % 7));
    blocks.push_back(Data(i * i * 3));
    if (i % 3 == 0) blocks.push_back(Descriptor(16));
  }
  blocks.push_back(Whole(22));
  for (uint64_t rest = 40; rest < 400; rest += 7) {
    // The first volume gets about half the room of the later ones, as when the program shares the
    // first disk.
    VolumeRoom room{rest / 2 + 3, rest};
    std::vector<uint64_t> cuts = PlanVolumeCuts(blocks, room);
    uint64_t total = 0;
    for (const SpanBlock& block : blocks) total += block.size;
    // Appending the total turns the cuts into volume ends, so the last volume is checked as well.
    cuts.push_back(total);
    uint64_t start = 0;
    for (size_t v = 0; v < cuts.size(); ++v) {
      ASSERT_GT(cuts[v], start) << rest;
      ASSERT_LE(cuts[v] - start, v == 0 ? room.first : room.rest) << rest;
      start = cuts[v];
    }
    uint64_t at = 0;
    for (size_t b = 0; b < blocks.size(); ++b) {
      uint64_t end = at + blocks[b].size;
      bool tied = b + 1 < blocks.size() && blocks[b + 1].keepWithLast;
      // restEnd is the end of this block plus any descriptor tied to it. The part after a cut
      // inside the data, up to restEnd, must come in whole 4-byte steps.
      uint64_t restEnd = end + (tied ? blocks[b + 1].size : 0);
      for (uint64_t cut : cuts) {
        if (blocks[b].splittable && cut > at && cut < end) {
          ASSERT_EQ((restEnd - cut) % 4, 0u) << rest << " block " << b;
        }
        if (!blocks[b].splittable) {
          ASSERT_FALSE(cut > at && cut < end) << rest << " block " << b;
        }
        if (blocks[b].keepWithLast) {
          // A cut at a descriptor's start would put it on a volume apart from the end of its data.
          ASSERT_NE(cut, at) << rest << " block " << b;
        }
      }
      at = end;
    }
  }
}

}  // namespace
