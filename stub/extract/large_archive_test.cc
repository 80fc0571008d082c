// Images beyond 2 GB and 4 GB and archives of more than 65,535 entries, made
// of holes: the entries hold zeros, which the image file does not store.
// Entries of gigabytes are declined here (passed over by seeking); the
// extraction of such an entry writes its gigabytes for real, so those runs
// wait for SFX_LARGE_TESTS=1.
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/abort.h"
#include "base/process_state.h"
#include "extract/session.h"
#include "payload/config_block.h"
#include "payload/integrity.h"
#include "platform/ui_scripted.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/sparse_zip.h"

namespace {

const uint64_t kGb = 1ull << 30;
const uint64_t kMb = 1ull << 20;

class LargeArchiveTest : public EngineTest {
 protected:
  // Writes the image and points the engine at it, the configuration block
  // holding the end-record offset and the total in 64 bits. The disk must
  // hold the image as if it were not sparse, and `extracted` bytes more.
  bool MakeImage(const std::vector<SparseEntry>& entries, uint64_t extracted) {
    uint64_t files = 64;
    for (const SparseEntry& entry : entries) files += entry.size + 200;
    needed_ = files + extracted;
    if (FreeDiskSpace(temp_) < needed_) return false;
    image_ = WriteSparseImage(ImagePath(), 64, entries);
    UseWrittenImage((uint32_t)image_.totalSize, 0, 64);
    SetConfigWord(&block_, kFieldTotalSizeHigh, (uint32_t)(image_.totalSize >> 32));
    SetConfigWord(&block_, kFieldEndRecord, (uint32_t)image_.endRecordOffset);
    SetConfigWord(&block_, kFieldEndRecordHigh,
                  (uint32_t)(image_.endRecordOffset >> 32));
    return true;
  }
  std::string Room() const {
    return "needs " + std::to_string(needed_ / kMb) + " MB free in " + temp_;
  }
  // Files the overwrite question is answered No for.
  void Decline(const std::vector<SparseEntry>& entries, size_t count) {
    g_process.overwriteFiles = 0;
    for (size_t i = 0; i < count; i++) {
      WriteWholeFile(OutPath(entries[i].name), "old");
      ScriptAnswer(kAnswerNo);
    }
  }
  // Size, zeros (at its end, for a large one) and the time; the run checked
  // the CRC.
  void ExpectExtracted(const SparseEntry& entry) {
    struct stat info;
    ASSERT_EQ(0, stat(OutPath(entry.name).c_str(), &info)) << entry.name;
    // st_size has 32 bits with mingw.
    EXPECT_EQ(entry.size, std::filesystem::file_size(OutPath(entry.name))) << entry.name;
    struct tm local = {};
    local.tm_year = 80 + (entry.dosDate >> 9);
    local.tm_mon = ((entry.dosDate >> 5) & 0x0F) - 1;
    local.tm_mday = entry.dosDate & 0x1F;
    local.tm_hour = entry.dosTime >> 11;
    local.tm_min = (entry.dosTime >> 5) & 0x3F;
    local.tm_sec = (entry.dosTime & 0x1F) * 2;
    local.tm_isdst = -1;
    EXPECT_EQ(mktime(&local), info.st_mtime) << entry.name;
    if (entry.size <= kMb) {
      EXPECT_EQ(std::string(entry.size, '\0'), ReadOut(entry.name)) << entry.name;
    }
  }
  // The first, large entries declined, the others extracted; the meter
  // shows the part of the 64-bit total written.
  void ExpectDeclinedRun(const std::vector<SparseEntry>& entries, size_t declined,
                         unsigned percent) {
    ExpectEndRecordFound();
    g_ui.meterVisible = true;
    Decline(entries, declined);
    EXPECT_EQ(0, Run()) << LastBox();
    EXPECT_EQ(entries.size() - declined, g_session.filesExtracted);
    for (size_t i = 0; i < entries.size(); i++) {
      if (i < declined) {
        EXPECT_EQ("old", ReadOut(entries[i].name));
      } else {
        ExpectExtracted(entries[i]);
      }
    }
    EXPECT_EQ(percent, g_ui.meterPosition);
  }
  // As the written run, for one image.
  void ExpectWrittenRun(const std::vector<SparseEntry>& entries) {
    g_ui.meterVisible = true;
    EXPECT_EQ(0, Run()) << LastBox();
    EXPECT_EQ((uint32_t)entries.size(), g_session.filesExtracted);
    for (const SparseEntry& entry : entries) ExpectExtracted(entry);
    EXPECT_EQ(99u, g_ui.meterPosition);  // the last partial block is not counted
  }
  void ExpectEndRecordFound() {
    EXPECT_EQ(0, Guarded([] {
      CheckEndRecord(g_process.archiveFile, g_process.signatures[kEndRecord]);
    }));
  }
  SparseImage image_ = {0, 0, 0};
  uint64_t needed_ = 0;
};

bool LargeRunsWanted() {
  const char* wanted = getenv("SFX_LARGE_TESTS");
  return wanted && *wanted == '1';
}

SparseEntry Zeros(const std::string& name, uint64_t size, uint16_t dosTime) {
  SparseEntry entry;
  entry.name = name;
  entry.size = size;
  entry.dosTime = dosTime;
  return entry;
}

// Every record after the first entry lies beyond 2 GB.
std::vector<SparseEntry> TwoAndAHalfGb() {
  return {Zeros("big.bin", 2 * kGb + kGb / 2 - 4 * kMb, 0x6001),
          Zeros("after.txt", 1000, 0x6002), Zeros("later.bin", 3 * kMb + 5, 0x6003)};
}

// An entry of 4.5 GB (ZIP64 sizes), the rest beyond 4 GB (ZIP64 offsets
// and end records).
std::vector<SparseEntry> FiveGb() {
  return {Zeros("huge.bin", 4 * kGb + kGb / 2, 0x6004),
          Zeros("gap.bin", kGb / 2 - 70 * kMb, 0x6005),
          Zeros("tail.bin", 64 * kMb, 0x6006), Zeros("last.txt", 77, 0x6007)};
}

TEST_F(LargeArchiveTest, TwoAndAHalfGbImage) {
  if (!MakeImage(TwoAndAHalfGb(), 4 * kMb)) GTEST_SKIP() << Room();
  ExpectDeclinedRun(TwoAndAHalfGb(), 1, 0);
}

// 64 MB of 5 GB is 1 %; a total cut to 32 bits would make it 6 %.
TEST_F(LargeArchiveTest, FiveGbImageWithA4AndAHalfGbEntry) {
  if (!MakeImage(FiveGb(), 65 * kMb)) GTEST_SKIP() << Room();
  ExpectDeclinedRun(FiveGb(), 2, 1);
}

// Under Wine each file costs the Wine server several round trips, and
// 70,000 of them take many minutes there.
TEST_F(LargeArchiveTest, MoreThan65535Entries) {
#ifdef _WIN32
  if (!LargeRunsWanted())
    GTEST_SKIP() << "set SFX_LARGE_TESTS=1 to extract 70,000 files under Wine "
                    "(many minutes; 40 MB of disk)";
#endif
  std::vector<SparseEntry> entries;
  for (int i = 0; i < 70000; i++)
    entries.push_back(Zeros("f" + std::to_string(i), (uint64_t)(i % 3),
                            (uint16_t)(0x6000 + i % 30)));
  if (!MakeImage(entries, 40 * kMb)) GTEST_SKIP() << Room();
  ExpectEndRecordFound();
  EXPECT_EQ(0, Run()) << LastBox();
  EXPECT_EQ(70000u, g_session.filesExtracted);
  for (int i : {0, 1, 2, 65535, 65536, 69999}) ExpectExtracted(entries[i]);
}

// The gigabytes written for real: an entry of 2.5 GB, and one of 4.5 GB with
// entries beyond it.
const char kLargeRunsSkipped[] =
    "set SFX_LARGE_TESTS=1 to write this image's gigabytes (up to 5 GB free "
    "needed in the temporary folder)";

TEST_F(LargeArchiveTest, TwoAndAHalfGbEntryIsWritten) {
  if (!LargeRunsWanted()) GTEST_SKIP() << kLargeRunsSkipped;
  if (!MakeImage(TwoAndAHalfGb(), 3 * kGb)) GTEST_SKIP() << Room();
  ExpectWrittenRun(TwoAndAHalfGb());
}

TEST_F(LargeArchiveTest, FourAndAHalfGbEntryIsWritten) {
  if (!LargeRunsWanted()) GTEST_SKIP() << kLargeRunsSkipped;
  if (!MakeImage(FiveGb(), 5 * kGb + kGb / 2)) GTEST_SKIP() << Room();
  ExpectWrittenRun(FiveGb());
}

}  // namespace
