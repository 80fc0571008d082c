// The file layer, run against the POSIX layer on the host and the Win32 layer
// under Wine: both must give the same answers, so that the host build fails
// where the stub does.
#include <stdint.h>
#include <sys/stat.h>
#include <time.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "platform/platform.h"

namespace fs = std::filesystem;

namespace {

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = (fs::temp_directory_path() / "sfx_files_test").string();
    fs::remove(path_);
  }
  void TearDown() override { fs::remove(path_); }
  std::string path_;
};

// _llseek moves by a signed 32-bit distance: a size of 4 GB - 32 taken as
// one goes 32 bytes back, and past 2 GB positions come back negative.
TEST_F(FilesTest, SeekHasWin32Widths) {
  FileHandle file = CreateTruncated(path_.c_str());
  ASSERT_NE(kFileError, file);
  ASSERT_EQ(200, WriteBytes(file, std::string(200, 'x').data(), 200));
  struct Case {
    const char* what;
    int32_t offset;
    SeekOrigin origin;
    int32_t result;
    int32_t positionAfter;
  } cases[] = {
      {"from the start", 100, kSeekBegin, 100, 100},
      {"back a little", -32, kSeekCurrent, 68, 68},
      {"4 GB - 32 is 32 back", (int32_t)0xFFFFFFE0u, kSeekCurrent, 36, 36},
      {"before the start fails and stays", -1000, kSeekCurrent, kFileError, 36},
      {"negative from the start fails", -1, kSeekBegin, kFileError, 36},
      {"back from the end", -50, kSeekEnd, 150, 150},
      {"the end itself", 0, kSeekEnd, 200, 200},
      {"beyond the end", 1000, kSeekBegin, 1000, 1000},
      {"largest positive position", INT32_MAX, kSeekBegin, INT32_MAX, INT32_MAX},
      {"2 GB comes back negative", 1, kSeekCurrent, INT32_MIN, INT32_MIN},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.result, SeekFile(file, c.offset, c.origin)) << c.what;
    EXPECT_EQ(c.positionAfter, SeekFile(file, 0, kSeekCurrent)) << c.what;
  }
  CloseFile(file);
  file = OpenForReading(path_.c_str());
  EXPECT_FALSE(SeekExactly(file, 0x80000000u));
  EXPECT_TRUE(SeekExactly(file, 150));
  char bytes[100] = {};
  EXPECT_TRUE(ReadExactly(file, bytes, 1));
  EXPECT_EQ('x', bytes[0]);
  EXPECT_FALSE(ReadExactly(file, bytes, 100));  // 49 bytes left
  CloseFile(file);
}

// SetFilePointer with its high part: positions beyond 4 GB, with nothing
// written there. A low part of 0xFFFFFFFF is a position like any other.
TEST_F(FilesTest, WideSeekReachesBeyond4Gb) {
  FileHandle file = CreateTruncated(path_.c_str());
  ASSERT_NE(kFileError, file);
  ASSERT_EQ(200, WriteBytes(file, std::string(200, 'x').data(), 200));
  const int64_t kGb = 1 << 30;
  struct Case {
    const char* what;
    int64_t offset;
    SeekOrigin origin;
    int64_t result;
    int64_t positionAfter;
  } cases[] = {
      {"5 GB from the start", 5 * kGb, kSeekBegin, 5 * kGb, 5 * kGb},
      {"back 3 GB", -3 * kGb, kSeekCurrent, 2 * kGb, 2 * kGb},
      {"4 GB - 1", 4 * kGb - 1, kSeekBegin, 4 * kGb - 1, 4 * kGb - 1},
      {"8 GB - 1 from there", 4 * kGb, kSeekCurrent, 8 * kGb - 1, 8 * kGb - 1},
      {"before the start fails and stays", -9 * kGb, kSeekCurrent, kFileError,
       8 * kGb - 1},
      {"back from the end", -50, kSeekEnd, 150, 150},
      {"4 GB beyond the end", 4 * kGb, kSeekEnd, 4 * kGb + 200, 4 * kGb + 200},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.result, SeekFileWide(file, c.offset, c.origin)) << c.what;
    EXPECT_EQ(c.positionAfter, SeekFileWide(file, 0, kSeekCurrent)) << c.what;
  }
  CloseFile(file);
  file = OpenForReading(path_.c_str());
  EXPECT_TRUE(SeekExactlyWide(file, 6 * kGb));
  EXPECT_FALSE(SeekExactlyWide(file, UINT64_MAX));
  EXPECT_TRUE(SeekExactlyWide(file, 199));
  char byte = 0;
  EXPECT_TRUE(ReadExactly(file, &byte, 1));
  EXPECT_EQ('x', byte);
  CloseFile(file);
}

uint16_t DosDate(int year, int month, int day) {
  return (uint16_t)((year - 1980) << 9 | month << 5 | day);
}

// A date that passes clamping but names no real day fails the conversion;
// the file then keeps the time the system gave it, never a made-up one.
// (February 29 of a common year is left out: Wine takes it as March 1,
// Windows and the host layer refuse it.)
TEST_F(FilesTest, ImpossibleDatesLeaveTheSystemsTime) {
  struct Case {
    const char* what;
    uint16_t date;
    bool stamped;
  } cases[] = {
      {"February 29 of a leap year", DosDate(2024, 2, 29), true},
      {"December 31", DosDate(2023, 12, 31), true},
      {"February 30", DosDate(2024, 2, 30), false},
      {"April 31", DosDate(2025, 4, 31), false},
      {"September 31", DosDate(2025, 9, 31), false},
  };
  const uint16_t noon = 12 << 11;
  for (const Case& c : cases) {
    time_t before = time(nullptr);
    FileHandle file = CreateTruncated(path_.c_str());
    ASSERT_NE(kFileError, file) << c.what;
    SetFileDosTime(file, c.date, noon);
    CloseFile(file);
    time_t after = time(nullptr);
    struct stat info;
    ASSERT_EQ(0, stat(path_.c_str(), &info)) << c.what;
    // Every date here lies a year or more before the tests run.
    bool keptSystemsTime = info.st_mtime >= before - 2 && info.st_mtime <= after + 2;
    EXPECT_EQ(!c.stamped, keptSystemsTime) << c.what << ": " << info.st_mtime;
    if (c.stamped) {
      EXPECT_LT(info.st_mtime, before - 86400) << c.what;
    }
  }
}

}  // namespace
