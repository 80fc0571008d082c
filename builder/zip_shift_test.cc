/*
 * Tests ShiftArchive and CopyShiftedArchive by shifting small archives built by the test helpers
 * and checking the output byte by byte, and once by running unzip -t on it behind filler bytes.
 * ShiftedBytes makes both calls on one stream, in that order. A table of damaged or unsupported
 * archives checks that each throws a BuildError whose text holds a given phrase. Further cases
 * cover an empty archive, totals past 32 bits, a ZIP64 archive compared with one written at its
 * shifted place, and offsets pushed past 4 GiB into ZIP64 fields.
 */
#include "builder/zip_shift.h"

#include <gtest/gtest.h>

#include <sstream>

#include "builder/build_error.h"
#include "builder/little_endian.h"
#include "builder/test_support.h"
#include "builder/zip64.h"
#include "tests/support/zip_writer.h"

namespace {

// The output of shifting `archive` by `shift`, with the ShiftedArchive copied to *shifted when one
// is given. CopyShiftedArchive gets the same istringstream that ShiftArchive read, because it
// rereads the entries from that stream.
std::string ShiftedBytes(const std::string& archive, uint64_t shift,
                         ShiftedArchive* shifted = nullptr) {
  std::istringstream in(archive);
  ShiftedArchive result = ShiftArchive(in, shift);
  std::ostringstream out;
  CopyShiftedArchive(in, result, out);
  if (shifted) *shifted = result;
  return out.str();
}

// A copy of `bytes` with one little-endian field overwritten, so that each refused case is a good
// archive with a single field changed.
std::string Patched32(std::string bytes, size_t at, uint32_t value) {
  Put32(bytes, at, value);
  return bytes;
}

std::string Patched16(std::string bytes, size_t at, uint16_t value) {
  Put16(bytes, at, value);
  return bytes;
}

// Two stored entries of 5 and 7 bytes and an archive comment, so the uncompressed total is 12.
const std::string kTwoFiles =
    StoredZip({{"a.txt", "hello"}, {"sub/b.txt", "goodbye"}}, "a comment");

TEST(ZipShift, ShiftedArchiveIsValidBehindThatManyBytes) {
  const uint64_t shift = 1000;
  ShiftedArchive shifted;
  std::string bytes = ShiftedBytes(kTwoFiles, shift, &shifted);

  EXPECT_EQ(shifted.totalUncompressed, 12u);
  // No ZIP64 records are added at this shift, so the end record moves by exactly `shift`.
  EXPECT_EQ(shifted.endRecordOffset, shift + kTwoFiles.rfind("PK\x05\x06"));
  // The size stays the same and the bytes before the directory are copied as they are.
  ASSERT_EQ(bytes.size(), kTwoFiles.size());
  EXPECT_EQ(bytes.substr(0, shifted.directoryOffset),
            kTwoFiles.substr(0, shifted.directoryOffset));

  ScratchFolder folder;
  // The archive placed behind `shift` filler bytes, where its raised offsets have to point.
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
  // With no entries the output is just the end record, whose directory offset (at byte 16) moves
  // from 0 to 77.
  EXPECT_EQ(shifted.endRecordOffset, 77u);
  EXPECT_EQ(Get32(bytes, 16), 77u);  // the directory offset
}

// One archive that ShiftArchive has to refuse. `message` is matched as a substring of the error
// text.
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
  // Each case changes one thing. The fields are the end record's disk (at +4), entry counts (+8,
  // +10) and directory offset (+16), and a central record's uncompressed size (+24), disk start
  // (+34) and local offset (+42). A zeroed signature damages entry 2. In the first prepended case
  // the offsets are left as they were; in the second they are raised by 4, so only the beginning
  // check can catch it. The 20-byte locator is inserted right before the end record, once all
  // zeros and once with offset 0x7FFFFFFF at +8 and a 1 at +16.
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
      {"ZIP64 locator pointing past the records",
       zip.substr(0, end) + Patched32(Patched32(locator, 16, 1), 8, 0x7FFFFFFF) +
           zip.substr(end),
       0, "ZIP64 locator points beyond"},
  };
}

TEST(ZipShift, RefusesWhatItCannotShift) {
  for (const RefusedArchive& refused : RefusedArchives()) {
    std::istringstream in(refused.archive);
    try {
      ShiftArchive(in, refused.shift);
      // Reached only when ShiftArchive returned instead of throwing.
      ADD_FAILURE() << refused.what << ": accepted";
    } catch (const BuildError& error) {
      EXPECT_NE(std::string(error.what()).find(refused.message),
                std::string::npos)
          << refused.what << ": " << error.what();
    }
  }
}

// Totals beyond 4 GiB are counted in 64 bits.
TEST(ZipShift, TotalBeyond4GibIsCounted) {
  const std::string& zip = kTwoFiles;
  size_t first = zip.find("PK\x01\x02");
  size_t second = zip.find("PK\x01\x02", first + 1);
  ShiftedArchive shifted;
  // Each uncompressed size stays below all ones, so no ZIP64 value is needed. Their sum is
  // 0x80000000 + 0x80000001 = 0x100000001, which only a 64-bit total can hold.
  ShiftedBytes(Patched32(Patched32(zip, first + 24, 0x80000000), second + 24,
                         0x80000001),
               0, &shifted);
  EXPECT_EQ(shifted.totalUncompressed, 0x100000001u);
}

// A ZIP64 archive keeps its records; its offsets, those in the ZIP64 end
// record and its locator among them, are raised as a writer would have
// written them there.
TEST(ZipShift, Zip64ArchiveShiftsItsZip64Offsets) {
  std::vector<ZipEntryRecipe> entries(2);
  entries[0].name = "a.txt";
  entries[0].data = "hello";
  entries[0].zip64 = true;
  entries[1].name = "b.txt";
  entries[1].data = TextBytes(3000);
  const uint32_t shift = 1000;
  // The expected bytes are what BuildZip writes when it is given `shift`. The bytes under test
  // come from writing at 0 and then shifting.
  std::string written = WithZip64EndRecords(BuildZip(entries, true, "c", shift), shift);
  std::string bytes = ShiftedBytes(WithZip64EndRecords(BuildZip(entries, true, "c")), shift);
  EXPECT_EQ(bytes, written);
}

// Offsets that pass 4 GiB only behind the program move into ZIP64 fields,
// and the ZIP64 end records follow the directory.
TEST(ZipShift, OffsetsBeyond4GibBecomeZip64) {
  const std::string& zip = kTwoFiles;
  size_t second = zip.find("PK\x01\x02", zip.find("PK\x01\x02") + 1);
  size_t end = zip.rfind("PK\x05\x06");
  // a.txt's header at 0 moves to 0xFFFFFFF5, which still fits. b.txt's header lies at least 30
  // bytes later, so its offset reaches all ones or more.
  const uint64_t shift = 0xFFFFFFFF - 10;  // a.txt fits, b.txt does not
  ShiftedArchive shifted;
  std::string bytes = ShiftedBytes(zip, shift, &shifted);
  size_t directory = (size_t)shifted.directoryOffset;
  // b.txt's record: offset all ones, the ZIP64 field holding it.
  size_t record = directory + (second - zip.find("PK\x01\x02"));
  // Offset field at +42 is all ones. The extra field of 12 bytes is a 4-byte header and the single
  // 8-byte offset, because the sizes still fit.
  EXPECT_EQ(Get32(bytes, record + 42), 0xFFFFFFFFu);
  ASSERT_EQ(Get16(bytes, record + 30), 12u);
  size_t field = record + 46 + Get16(bytes, record + 28);
  EXPECT_EQ(Get16(bytes, field), 1u);
  // b.txt's local header, found as the second local header signature, plus the shift.
  EXPECT_EQ(Get64(bytes, field + 4), shift + zip.find("PK\x03\x04", 1));
  // The end records: the ZIP64 ones, then the end record saying all ones.
  size_t zip64End = bytes.find("PK\x06\x06", directory);
  ASSERT_NE(zip64End, std::string::npos);
  // The ZIP64 end record follows the directory and holds the directory's offset at +48 and its
  // size at +40.
  EXPECT_EQ(Get64(bytes, zip64End + 48), shift + directory);
  EXPECT_EQ(Get64(bytes, zip64End + 40), zip64End - directory);
  // The 20-byte locator follows the 56-byte record and names it at +8. The end record starts 76
  // bytes in, and from its comment length on it matches the original.
  EXPECT_EQ(Get64(bytes, zip64End + 56 + 8), shift + zip64End);  // the locator
  EXPECT_EQ(shifted.endRecordOffset, shift + zip64End + 76);
  EXPECT_EQ(Get32(bytes, zip64End + 76 + 16), 0xFFFFFFFFu);
  EXPECT_EQ(bytes.substr(zip64End + 76 + 20), zip.substr(end + 20));
}

}  // namespace
