#include "builder/zip_shift.h"

#include <gtest/gtest.h>

#include <sstream>

#include "builder/build_error.h"
#include "builder/little_endian.h"
#include "builder/test_support.h"

namespace {

std::string ShiftedBytes(const std::string& archive, uint64_t shift,
                         ShiftedArchive* shifted = nullptr) {
  std::istringstream in(archive);
  ShiftedArchive result = ShiftArchive(in, shift);
  std::ostringstream out;
  CopyShiftedArchive(in, result, out);
  if (shifted) *shifted = result;
  return out.str();
}

std::string Patched32(std::string bytes, size_t at, uint32_t value) {
  Put32(bytes, at, value);
  return bytes;
}

std::string Patched16(std::string bytes, size_t at, uint16_t value) {
  Put16(bytes, at, value);
  return bytes;
}

const std::string kTwoFiles =
    StoredZip({{"a.txt", "hello"}, {"sub/b.txt", "goodbye"}}, "a comment");

TEST(ZipShift, ShiftedArchiveIsValidBehindThatManyBytes) {
  const uint64_t shift = 1000;
  ShiftedArchive shifted;
  std::string bytes = ShiftedBytes(kTwoFiles, shift, &shifted);

  EXPECT_EQ(shifted.totalUncompressed, 12u);
  EXPECT_EQ(shifted.endRecordOffset, shift + kTwoFiles.rfind("PK\x05\x06"));
  ASSERT_EQ(bytes.size(), kTwoFiles.size());
  EXPECT_EQ(bytes.substr(0, shifted.directoryOffset),
            kTwoFiles.substr(0, shifted.directoryOffset));

  ScratchFolder folder;
  WriteFile(folder / "shifted.zip", std::string(shift, 'x') + bytes);
  std::string output;
  EXPECT_EQ(RunShell(folder.path(), "unzip -t shifted.zip", &output), 0) << output;
}

TEST(ZipShift, ShiftByZeroChangesNothing) {
  EXPECT_EQ(ShiftedBytes(kTwoFiles, 0), kTwoFiles);
}

TEST(ZipShift, EmptyArchiveMovesItsEndRecordOnly) {
  ShiftedArchive shifted;
  std::string bytes = ShiftedBytes(StoredZip({}), 77, &shifted);
  EXPECT_EQ(shifted.totalUncompressed, 0u);
  EXPECT_EQ(shifted.endRecordOffset, 77u);
  EXPECT_EQ(Get32(bytes, 16), 77u);  // the directory offset
}

struct RefusedArchive {
  const char* what;
  std::string archive;
  uint64_t shift;
  const char* message;  // a part of the expected message
};

std::vector<RefusedArchive> RefusedArchives() {
  const std::string& zip = kTwoFiles;
  size_t first = zip.find("PK\x01\x02");
  size_t second = zip.find("PK\x01\x02", first + 1);
  size_t end = zip.rfind("PK\x05\x06");
  std::string locator = "PK\x06\x07" + std::string(16, '\0');
  return {
      {"too short", "PK\x05\x06", 0, "not a ZIP archive"},
      {"no end record", Patched32(zip, end, 0), 0, "not a ZIP archive"},
      {"comment longer than the file", Patched16(zip, end + 20, 100), 0,
       "not a ZIP archive"},
      {"ZIP64 locator", zip.substr(0, end) + locator + zip.substr(end), 0,
       "ZIP64"},
      {"ZIP64 size in the directory", Patched32(zip, first + 24, 0xFFFFFFFF),
       0, "ZIP64"},
      {"ZIP64 directory offset", Patched32(zip, end + 16, 0xFFFFFFFF), 0,
       "ZIP64"},
      {"end record of disk 2", Patched16(zip, end + 4, 1), 0, "multi-disk"},
      {"entry on disk 2", Patched16(zip, second + 34, 1), 0, "multi-disk"},
      {"data prepended", "junk" + zip, 0, "elsewhere than its end record"},
      {"data prepended, offsets adjusted", "junk" + ShiftedBytes(zip, 4), 0,
       "does not begin with a local file header"},
      {"damaged directory entry", Patched32(zip, second, 0), 0, "(entry 2)"},
      {"local header inside the directory", Patched32(zip, first + 42, first),
       0, "(entry 1)"},
      {"fewer entries than the directory holds",
       Patched16(Patched16(zip, end + 8, 1), end + 10, 1), 0, "disagrees"},
      {"more than 4 GiB uncompressed",
       Patched32(Patched32(zip, first + 24, 0x80000000), second + 24,
                 0x80000000),
       0, "4 GiB of uncompressed"},
      {"end record at 4 GiB after the shift", zip, 0xFFFFFFFF - end,
       "beyond 4 GiB"},
  };
}

TEST(ZipShift, RefusesWhatItCannotShift) {
  for (const RefusedArchive& refused : RefusedArchives()) {
    std::istringstream in(refused.archive);
    try {
      ShiftArchive(in, refused.shift);
      ADD_FAILURE() << refused.what << ": accepted";
    } catch (const BuildError& error) {
      EXPECT_NE(std::string(error.what()).find(refused.message),
                std::string::npos)
          << refused.what << ": " << error.what();
    }
  }
}

}  // namespace
