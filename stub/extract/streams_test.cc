#include "extract/streams.h"

#include <algorithm>
#include <string>

#include "extract/file_times.h"
#include "extract/progress.h"
#include "extract/session.h"
#include "platform/ui_scripted.h"
#include "base/abort.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/zip_writer.h"

class StreamsTest : public EngineTest {
 protected:
  // Points the session at `size` bytes of entry data at the archive start.
  void UseEntryData(const std::string& data, uint32_t size) {
    UseImage(data);
    SeekFile(g_process.archiveFile, 64, kSeekBegin);
    g_session.entry.compressedSize = size;
    g_session.entryEncrypted = 0;
    g_session.input.count = 0;
  }
};

TEST_F(StreamsTest, RefillReadsChunksOfAtMost2048) {
  UseEntryData(NoiseBytes(6000), 5000);
  EXPECT_EQ(2048u, RefillInput());
  EXPECT_EQ(2048u, RefillInput());
  EXPECT_EQ(904u, RefillInput());
  EXPECT_EQ(0u, RefillInput());
  EXPECT_EQ(0u, g_session.input.count);
}

TEST_F(StreamsTest, FetchByteAfterTheEndNeverTouchesItsSlot) {
  UseEntryData("ab", 2);
  uint16_t slot = 0xBEEF;
  EXPECT_EQ(8, FetchByte(&slot));
  EXPECT_EQ('a', slot);
  EXPECT_EQ(8, FetchByte(&slot));
  slot = 0xBEEF;
  for (int i = 0; i < 3; i++) {
    EXPECT_EQ(0, FetchByte(&slot));
    EXPECT_EQ(0xBEEF, slot);
  }
}

TEST_F(StreamsTest, ShortDataReadIsReadErrorTwo) {
  UseEntryData(NoiseBytes(2000), 5000);
  EXPECT_EQ(kAbortFailed, Guarded([] { RefillInput(); }));
  EXPECT_NE(std::string::npos, LastBox().rfind(" <2>"));
}

// Only whole blocks count as progress; the last block of an entry does not.
TEST_F(StreamsTest, ProgressCountsWholeBlocksOnly) {
  struct Case { size_t size; uint32_t counted; } cases[] = {
      {2047, 0}, {2048, 2048}, {2049, 2048}, {5000, 4096}};
  for (const Case& c : cases) {
    ZipEntryRecipe entry;
    entry.name = "f";
    entry.data = TextBytes(c.size);
    entry.method = 0;
    ResetSession();
    UseImage(BuildZip({entry}));
    EXPECT_EQ(0, Run());
    EXPECT_EQ(c.counted, g_session.bytesWritten) << c.size;
  }
}

TEST_F(StreamsTest, MeterMovesEvery64KWhenVisible) {
  ZipEntryRecipe entry;
  entry.name = "f";
  entry.data = NoiseBytes(200000);
  g_ui.meterVisible = true;
  UseImage(BuildZip({entry}), 200000);
  EXPECT_EQ(0, Run());
  // 97 whole blocks: marks at 65536, 131072 and 196608 bytes.
  EXPECT_EQ(3, g_ui.meterMoves);
  EXPECT_EQ(196608u * 100 / 200000, g_ui.meterPosition);
}

TEST(Progress, PercentOfTheTotal) {
  EXPECT_EQ(50u, ProgressPercent(100000000, 200000000));
  EXPECT_EQ(32u, ProgressPercent(65536, 200000));
  EXPECT_EQ(100u, ProgressPercent(4000000000u, 4000000000u));
  EXPECT_EQ(100u, ProgressPercent(5, 0));
  // Totals beyond 4 GB count in 64 bits; the meter still gets 0 to 100.
  const uint64_t kGb = 1u << 30;
  EXPECT_EQ(50u, ProgressPercent(5 * kGb, 10 * kGb));
  EXPECT_EQ(88u, ProgressPercent(4 * kGb, 4 * kGb + kGb / 2));
  EXPECT_EQ(99u, ProgressPercent(5 * kGb - 1, 5 * kGb));
  EXPECT_EQ(0u, ProgressPercent(kGb, 1000 * kGb));
}

// The file keeps every block whose busy loop ran before the confirmed abort,
// stored or inflated, before and beyond the first write of many blocks.
TEST_F(StreamsTest, ConfirmedAbortEndsTheRunAfterTheBlockWritten) {
  struct Case { int method; size_t size; int abortAt; } cases[] = {
      {0, 10000, 2}, {0, 200000, 31}, {0, 200000, 32}, {0, 200000, 33},
      {0, 200000, 70}, {8, 200000, 45}, {0, 10000, 5},  // the last, partial block
  };
  for (const Case& c : cases) {
    ZipEntryRecipe entry;
    entry.name = "f";
    entry.data = NoiseBytes(c.size);
    entry.method = c.method;
    ResetScriptedUi();
    ResetSession();
    g_ui.abortAtPump = c.abortAt;
    UseImage(BuildZip({entry}));
    EXPECT_EQ(kAbortFailed, Run()) << c.abortAt;
    size_t kept = std::min(c.size, (size_t)c.abortAt * 2048);
    EXPECT_EQ(entry.data.substr(0, kept), ReadOut("f")) << c.abortAt;
    EXPECT_EQ(0, g_ui.boxesShown);
  }
}

TEST(FileTime, FieldsAreClampedOneByOne) {
  struct Case { uint16_t in, out; } times[] = {
      {30, 29},                 // 60 seconds become 58
      {24 << 11, 23 << 11},     // hour 24
      {60 << 5, 59 << 5},       // minute 60
      {(23 << 11) | (59 << 5) | 29, (23 << 11) | (59 << 5) | 29},
  };
  for (const Case& c : times) EXPECT_EQ(c.out, ClampDosTime(c.in)) << c.in;
  struct Case dates[] = {
      {(45 << 9) | (0 << 5) | 0, (45 << 9) | (1 << 5) | 1},    // day 0, month 0
      {(45 << 9) | (13 << 5) | 31, (45 << 9) | (12 << 5) | 31},  // month 13
      {(127 << 9) | (15 << 5) | 5, (127 << 9) | (12 << 5) | 5},  // year kept
  };
  for (const Case& c : dates) EXPECT_EQ(c.out, ClampDosDate(c.in)) << c.in;
}
