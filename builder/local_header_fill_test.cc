/*
 * Tests PlanLocalHeaderFills through the copy the builder makes, ShiftArchive then
 * CopyShiftedArchive, which applies the fills. Real archives with data descriptors are made by
 * command-line zip in a scratch folder. The expected bytes are computed on their own by reading
 * raw ZIP offsets and copying each central record's 12 bytes into its local header. Copies must
 * match that up to the directory and pass unzip -t. A second test changes single fields of the
 * second entry and expects a BuildError naming entry 2 and the fault.
 */
#include "builder/local_header_fill.h"

#include <gtest/gtest.h>

#include <sstream>

#include "builder/build_error.h"
#include "builder/little_endian.h"
#include "builder/test_support.h"
#include "builder/zip_shift.h"

namespace {

// The archive as the builder copies it, behind `shift` other bytes.
std::string Copied(const std::string& archive, uint64_t shift = 0) {
  std::istringstream in(archive);
  ShiftedArchive shifted = ShiftArchive(in, shift);
  std::ostringstream out;
  CopyShiftedArchive(in, shifted, out);
  return out.str();
}

size_t DirectoryOffset(const std::string& zip) {
  // The directory's offset is 16 bytes past the end record's signature. rfind takes the last
  // occurrence of that signature.
  return Get32(zip, zip.rfind("PK\x05\x06") + 16);
}

// The offset of each central record.
std::vector<size_t> CentralRecords(const std::string& zip) {
  std::vector<size_t> records;
  size_t end = zip.rfind("PK\x05\x06");
  // Each central record is 46 fixed bytes followed by its name, extra field and comment, whose
  // lengths are at 28, 30 and 32.
  for (size_t at = DirectoryOffset(zip); at < end;
       at += 46 + Get16(zip, at + 28) + Get16(zip, at + 30) +
             Get16(zip, at + 32)) {
    records.push_back(at);
  }
  return records;
}

size_t LocalHeader(const std::string& zip, size_t record) {
  // A central record holds its local header's offset 42 bytes in.
  return Get32(zip, record + 42);
}

// `zip` with every local header's CRC-32 and sizes taken from its central
// record.
std::string FilledFromTheDirectory(std::string zip) {
  for (size_t record : CentralRecords(zip)) {
    // The central CRC-32 and sizes start 16 bytes into the record and the local ones 14 bytes into
    // the header, and the 12 bytes line up field for field.
    zip.replace(LocalHeader(zip, record) + 14, 12, zip.substr(record + 16, 12));
  }
  return zip;
}

class LocalHeaderFill : public testing::Test {
 protected:
  void SetUp() override {
    WriteFile(folder_ / "one.txt", "one\n");
    WriteFile(folder_ / "two.txt", std::string(3000, '2'));
    WriteFile(folder_ / "empty.txt", "");
  }

  std::string Made(const std::string& command) {
    EXPECT_EQ(RunShell(folder_.path(), command), 0) << command;
    std::string zip = ReadFile(folder_ / "made.zip");
    std::filesystem::remove(folder_ / "made.zip");
    return zip;
  }

  ScratchFolder folder_;
};

struct DescriptorArchive {
  const char* what;
  const char* command;  // writes made.zip with data descriptors
};

const DescriptorArchive kDescriptorArchives[] = {
    {"zip to a pipe",
     "zip -q -fz- - one.txt two.txt empty.txt | cat >made.zip"},
    {"zip to a pipe, encrypted",
     "zip -q -fz- -P secret - one.txt two.txt empty.txt | cat >made.zip"},
    {"zip from a pipe to a pipe", "printf x | zip -q -fz- - - | cat >made.zip"},
    {"zip -fd", "zip -q -fd made.zip one.txt two.txt empty.txt"},
};

TEST_F(LocalHeaderFill, LocalHeadersGetTheCentralValuesAndNothingElse) {
  for (const DescriptorArchive& made : kDescriptorArchives) {
    SCOPED_TRACE(made.what);
    std::string zip = Made(made.command);
    std::string expected = FilledFromTheDirectory(zip);
    size_t directory = DirectoryOffset(zip);
    // Without this check the test would pass vacuously: if zip had written the real values itself,
    // the comparison below would hold without any fill.
    ASSERT_NE(zip.substr(0, directory), expected.substr(0, directory))
        << "the writer filled in its local headers itself";

    std::string copied = Copied(zip, 500);
    // Only the bytes before the directory are compared, since the fills touch local headers only.
    EXPECT_EQ(copied.substr(0, directory), expected.substr(0, directory));

    ScratchFolder check;
    // The 500 leading bytes match the shift given to Copied. unzip -t checks every entry's CRC,
    // and the password only matters for the encrypted archive.
    WriteFile(check / "copied.zip", std::string(500, 'x') + copied);
    std::string output;
    EXPECT_EQ(RunShell(check.path(), "unzip -t -P secret copied.zip", &output),
              0)
        << output;
  }
}

struct RefusedEntry {
  const char* what;
  size_t at;  // offset into the archive of the field to change
  uint32_t value;
  int width;            // of the field: 2 or 4 bytes
  const char* message;  // a part of the expected message
};

TEST_F(LocalHeaderFill, RefusesEntriesTheStubCouldNotPassOver) {
  // Two entries whose names have the same length; the second one deflated.
  std::string zip = Made("zip -q -fd made.zip one.txt two.txt");
  std::vector<size_t> records = CentralRecords(zip);
  ASSERT_EQ(records.size(), 2u);
  size_t second = records[1];
  size_t local = LocalHeader(zip, second);
  // The first descriptor signature after the second local header belongs to that entry.
  size_t descriptor = zip.find("PK\x07\x08", local);

  // Some cases traced through: a compressed size of 100000 puts the descriptor past the directory,
  // and a local offset of 0 makes the second entry share the first entry's header.
  const RefusedEntry kRefused[] = {
      {"local header elsewhere", second + 42, uint32_t(local + 1), 4,
       "has no local header where the central directory says"},
      {"local header inside the directory", second + 42,
       uint32_t(DirectoryOffset(zip) - 10), 4,
       "has no local header where the central directory says"},
      {"different name length", local + 26, 8, 2,
       "disagrees with the central directory"},
      {"bit 3 clear in the local header", local + 6, 0, 2,
       "disagrees with the central directory"},
      {"ZIP64 compressed size", local + 18, 0xFFFFFFFF, 4, "ZIP64 sizes"},
      {"ZIP64 uncompressed size", local + 22, 0xFFFFFFFF, 4, "ZIP64 sizes"},
      {"descriptor without its signature", descriptor, 0, 4,
       "data descriptor without its signature"},
      {"data beyond the entries", second + 20, 100000, 4,
       "runs into the central directory"},
      {"two records, one local header", second + 42, 0, 4,
       "overlaps another entry"},
  };
  for (const RefusedEntry& refused : kRefused) {
    std::string changed = zip;
    // Writing the field at its own width leaves the neighbouring bytes intact.
    if (refused.width == 2) {
      Put16(changed, refused.at, static_cast<uint16_t>(refused.value));
    } else {
      Put32(changed, refused.at, refused.value);
    }
    try {
      Copied(changed);
      // Reached only when Copied did not throw.
      ADD_FAILURE() << refused.what << ": accepted";
    } catch (const BuildError& error) {
      std::string message = error.what();
      // Every change is in the second entry, so the message must name it by number and by name.
      EXPECT_NE(message.find("entry 2 (\"two.txt\")"), std::string::npos)
          << refused.what << ": " << message;
      EXPECT_NE(message.find(refused.message), std::string::npos)
          << refused.what << ": " << message;
    }
  }
}

}  // namespace
