/*
 * Tests that the builder (MakeSelfExtractor) and --verify (VerifySelfExtractor) both refuse
 * archives whose local headers, data and central directory tell different stories, and accept
 * honest ones. Archive writes a zip with the test writer and records in a Layout where its local
 * headers, central records and end record lie. Each Lie changes that Layout in place, and
 * ExpectRefused hands the result to the builder as a .zip and, spliced after the stub of good.exe,
 * to --verify. BuildGoodImage must run before ExpectRefused or Spliced, because they need good.exe
 * and an out.exe holding "previous contents". Further cases cover ZIP64 and encrypted entries,
 * names the stub cannot write, and archives made by real tools.
 */
#include "builder/archive_check.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "builder/build_error.h"
#include "builder/inspect.h"
#include "builder/little_endian.h"
#include "builder/make_sfx.h"
#include "builder/test_support.h"
#include "builder/zip64.h"
#include "tests/support/zip_writer.h"

namespace {

// Field offsets, signature included.
const size_t kLocalFlags = 6, kLocalMethod = 8, kLocalCrc = 14,
             kLocalCompressed = 18, kLocalUncompressed = 22;
// Each central field sits 2 bytes after its local counterpart, since the central record has a
// version-made-by field that the local header lacks; kCentralOffset is the field that holds the
// local header's offset.
const size_t kCentralFlags = 8, kCentralMethod = 10, kCentralCrc = 16,
             kCentralCompressed = 20, kCentralUncompressed = 24,
             kCentralOffset = 42;
// The end record's field holding the central directory's offset.
const size_t kEndDirectoryOffset = 16;

// Expected messages number the entries from 1, so kMembers[3] is "entry 4".
struct Member {
  std::string name;
  std::string data;
  bool deflate = false;
  bool zip64 = false;  // ZIP64 sizes in both headers
  std::string password = "";
  int aesStrength = 0;
};

// A plain archive whose offsets count from `base` (the archive placed after
// `base` other bytes), with the places of its records, so that a case can
// change a field or insert bytes and keep the rest consistent.
struct Layout {
  // Added to every offset stored in the archive, so the same members laid out at base 0 and at an
  // image's archive start differ only in those fields.
  uint64_t base;
  std::string bytes;          // the archive alone
  std::vector<size_t> local;  // offsets within `bytes`
  std::vector<size_t> central;
  // Offset of the end record within `bytes`; when there are ZIP64 end records, it lies after them.
  size_t end;

  void Set16(size_t at, uint16_t value) { Put16(bytes, at, value); }
  void Set32(size_t at, uint32_t value) { Put32(bytes, at, value); }
  void Set64(size_t at, uint64_t value) { Put64(bytes, at, value); }
  uint32_t At32(size_t at) const { return Get32(bytes, at); }
  // Inserts bytes at `at`, moving everything after it and the offsets that
  // point there.
  void Insert(size_t at, const std::string& inserted) {
    bytes.insert(at, inserted);
    for (size_t* place : Places()) {
      // The >= also moves a record that starts exactly at `at`, so the inserted bytes land before
      // it; inserting at local[1] puts them between the first and second entries.
      if (*place >= at) *place += inserted.size();
    }
    for (size_t record : central) {
      // Stored offsets count from base, so they are compared with base + at; e.g. with base 4096
      // and at 60, a header recorded at 4150 stays put and one at 4200 moves.
      if (At32(record + kCentralOffset) >= base + at) {
        Set32(record + kCentralOffset,
              At32(record + kCentralOffset) +
                  static_cast<uint32_t>(inserted.size()));
      }
    }
    // The directory offset is always raised, which holds only when `at` lies at or before the
    // central directory, as it does in every use here.
    Set32(end + kEndDirectoryOffset,
          At32(end + kEndDirectoryOffset) +
              static_cast<uint32_t>(inserted.size()));
  }
  // Pointers into this Layout's own vectors, which stay valid only until `local` or `central`
  // change size.
  std::vector<size_t*> Places() {
    std::vector<size_t*> places{&end};
    for (size_t& at : local) places.push_back(&at);
    for (size_t& at : central) places.push_back(&at);
    return places;
  }
};

// Method 8 for deflate, otherwise 0 (stored); every other field is copied as it stands.
ZipEntryRecipe Recipe(const Member& member) {
  ZipEntryRecipe recipe;
  recipe.name = member.name;
  recipe.data = member.data;
  recipe.method = member.deflate ? 8 : 0;
  recipe.zip64 = member.zip64;
  recipe.password = member.password;
  recipe.aesStrength = member.aesStrength;
  return recipe;
}

// One entry's bytes, used by the lies to plant a local header that the central directory does not
// list; here BuildZip gets false where Archive passes true.
std::string LocalRecord(const Member& member) {
  return BuildZip({Recipe(member)}, false);
}

// The archive written by tests/support/zip_writer, its records found by
// walking it; with `zip64End`, the ZIP64 end records before the end record.
Layout Archive(const std::vector<Member>& members, uint64_t base,
               bool zip64End = false) {
  std::vector<ZipEntryRecipe> recipes;
  for (const Member& member : members) recipes.push_back(Recipe(member));
  // Base is passed in so that the offsets the writer stores already count from it.
  std::string bytes = BuildZip(recipes, true, "", static_cast<uint32_t>(base));
  if (zip64End) bytes = WithZip64EndRecords(bytes, static_cast<uint32_t>(base));
  Layout layout{base, bytes, {}, {}, 0};
  size_t at = 0;
  // Steps from one local header to the next: 30 fixed bytes, the name (length at 26), the extra
  // field (length at 28) and the compressed data. This only works when local headers carry their
  // sizes.
  for (size_t i = 0; i < members.size(); ++i) {
    layout.local.push_back(at);
    size_t nameSize = Get16(layout.bytes, at + 26);
    uint64_t data = layout.At32(at + kLocalCompressed);
    // A ZIP64 entry's compressed size follows the original size.
    if (data == 0xFFFFFFFF) data = Get64(layout.bytes, at + 30 + nameSize + 12);
    at += 30 + nameSize + Get16(layout.bytes, at + 28) + data;
  }
  // Central records follow the last entry's data: 46 fixed bytes plus the name, extra and comment
  // lengths found at 28, 30 and 32.
  for (size_t i = 0; i < members.size(); ++i) {
    layout.central.push_back(at);
    at += 46 + Get16(layout.bytes, at + 28) + Get16(layout.bytes, at + 30) +
          Get16(layout.bytes, at + 32);
  }
  // The ZIP64 end record (56 bytes) and its locator (20 bytes) lie between the directory and the
  // end record.
  layout.end = at + (zip64End ? 76 : 0);
  return layout;
}

// A stored file, a folder, a deflated file of 3006 bytes and another stored file; the lies refer
// to them by indexes 0 to 3.
const std::vector<Member> kMembers = {
    {"a.txt", "alpha alpha alpha alpha\n"},
    {"docs/", ""},
    {"docs/b.txt", std::string(3000, 'b') + "bravo\n", true},
    {"c.txt", "charlie\n"},
};

// Gives one field the same value in an entry's local header and its central record, so the two
// still agree and only the walk or the data can reveal the change; `wide` selects a 32-bit field,
// otherwise a 16-bit one.
void BothFields(Layout& zip, size_t entry, size_t localField,
                size_t centralField, uint32_t value, bool wide = true) {
  if (wide) {
    zip.Set32(zip.local[entry] + localField, value);
    zip.Set32(zip.central[entry] + centralField, value);
  } else {
    zip.Set16(zip.local[entry] + localField, static_cast<uint16_t>(value));
    zip.Set16(zip.central[entry] + centralField,
              static_cast<uint16_t>(value));
  }
}

// Each lie is applied to two fresh layouts of the same members at different bases, so `tell` must
// find its places through the Layout alone.
struct Lie {
  const char* what;
  std::function<void(Layout&)> tell;
  const char* message;  // a part of the expected message
};

// In a local header the name starts at 30 and the data at 30 plus the name's length, so local[3] +
// 35 is the first byte of c.txt's data and local[2] + 40 is that of docs/b.txt.
const Lie kLies[] = {
    {"central name differs from the local name",
     [](Layout& zip) { zip.bytes[zip.local[3] + 30] = 'x'; },
     "entry 4 (\"c.txt\") has another name in its local header"},
    {"central offset points into another entry's data",
     [](Layout& zip) {
       // 45 bytes past the start of docs/b.txt's header is 5 bytes into its data (30 fixed bytes
       // plus the 10-byte name).
       zip.Set32(zip.central[3] + kCentralOffset,
                 static_cast<uint32_t>(zip.base + zip.local[2] + 45));
     },
     "entry 4 (\"c.txt\") overlaps entry 3 (\"docs/b.txt\")"},
    {"extra local header hidden between entries",
     [](Layout& zip) {
       // Inserting at local[1] puts the hidden entry after a.txt and before docs/, and moves every
       // later offset.
       zip.Insert(zip.local[1], LocalRecord({"hidden.exe", "MZ evil"}));
     },
     "(\"hidden.exe\") after entry 1 (\"a.txt\") that its central "
     "directory does not list"},
    {"two central records share one local header",
     [](Layout& zip) {
       // c.txt's record now names a.txt's local header, which leaves c.txt's own local header
       // listed by no record.
       zip.Set32(zip.central[3] + kCentralOffset,
                 zip.At32(zip.central[0] + kCentralOffset));
     },
     "entry 4 (\"c.txt\") overlaps entry 1 (\"a.txt\")"},
    {"stray bytes between entries",
     [](Layout& zip) { zip.Insert(zip.local[3], "JUNK"); },
     "4 bytes at offset"},
    {"stray bytes before the central directory",
     [](Layout& zip) { zip.Insert(zip.central[0], "PK\x01\x02xx"); },
     "6 bytes at offset"},
    // The stub stamps each file with the local header's time.
    {"local time differs",
     [](Layout& zip) { zip.Set16(zip.local[3] + 10, 0x1234); },
     "entry 4 (\"c.txt\") has another modification time"},
    {"local date differs",
     [](Layout& zip) { zip.Set16(zip.local[0] + 12, 0x4321); },
     "entry 1 (\"a.txt\") has another modification time"},
    {"central CRC differs",
     [](Layout& zip) { zip.Set32(zip.central[0] + kCentralCrc, 1); },
     "another CRC-32"},
    {"central compressed size differs",
     [](Layout& zip) { zip.Set32(zip.central[2] + kCentralCompressed, 7); },
     "another compressed size"},
    {"central uncompressed size differs",
     [](Layout& zip) { zip.Set32(zip.central[3] + kCentralUncompressed, 9); },
     "another uncompressed size"},
    {"central method differs",
     [](Layout& zip) { zip.Set16(zip.central[2] + kCentralMethod, 0); },
     "another compression method"},
    {"encrypted in the local header only",
     [](Layout& zip) { zip.Set16(zip.local[0] + kLocalFlags, 1); },
     "another flag word"},
    {"data that do not match the CRC-32",
     [](Layout& zip) { zip.bytes[zip.local[3] + 35] ^= 1; },
     "entry 4 (\"c.txt\") has data that do not match its CRC-32"},
    // unzip -t finds nothing wrong; the stub reads the data in 2048-byte
    // pieces and takes the next record where the piece with the end of the
    // stream ends, so it extracts hidden.exe.
    {"Deflate stream ends early, a local header behind it",
     [](Layout& zip) {
       // The compressed size of docs/b.txt as written. The zeros pad its data to 2048 bytes so
       // that the hidden header starts where the stub's first piece ends; the subtraction needs
       // the stream to be shorter than 2048 bytes.
       uint32_t stream = zip.At32(zip.local[2] + kLocalCompressed);
       std::string hidden = std::string(2048 - stream, '\0') +
                            LocalRecord({"hidden.exe", "MZ evil"});
       zip.Insert(zip.local[3], hidden);
       uint32_t size = stream + static_cast<uint32_t>(hidden.size());
       // Both headers now cover the stream, the padding and the hidden entry, so the sizes agree
       // and only the check that the stream ends exactly at the compressed size can catch this.
       BothFields(zip, 2, kLocalCompressed, kCentralCompressed, size);
     },
     "entry 3 (\"docs/b.txt\") has Deflate data that end before its "
     "compressed size"},
    {"damaged Deflate data",
     [](Layout& zip) { zip.bytes[zip.local[2] + 40] ^= 0x55; },
     "entry 3 (\"docs/b.txt\")"},
    {"stored sizes differ",
     [](Layout& zip) {
       // a.txt is stored with 24 bytes of data, so claiming 99 uncompressed makes the two sizes of
       // a stored, unencrypted entry differ.
       BothFields(zip, 0, kLocalUncompressed, kCentralUncompressed, 99);
     },
     "entry 1 (\"a.txt\") is stored with a compressed size unlike its size"},
    {"encrypted entry shorter than its encryption header",
     [](Layout& zip) { BothFields(zip, 3, kLocalFlags, kCentralFlags, 1, false); },
     "entry 4 (\"c.txt\") is encrypted but too short"},
    {"unsupported method",
     [](Layout& zip) {
       // Both headers agree on the method, so the refusal comes from the method itself and not
       // from a mismatch.
       BothFields(zip, 0, kLocalMethod, kCentralMethod, 12, false);
     },
     "entry 1 (\"a.txt\") uses compression method 12"},
    {"entry runs into the central directory",
     [](Layout& zip) {
       // c.txt holds 8 bytes of data; a size of 100 carries the walk past them into the central
       // directory that follows.
       BothFields(zip, 3, kLocalCompressed, kCentralCompressed, 100);
     },
     "entry 4 (\"c.txt\") runs into the central directory"},
    {"empty entry that claims contents",
     [](Layout& zip) {
       // Turns the folder docs/ into a file named docsx, since byte 4 of the name (at 30 + 4
       // locally, 46 + 4 centrally) was the '/'. The file claims 5 bytes but has no data, and the
       // CRC is set the same in both headers so they still agree.
       BothFields(zip, 1, kLocalUncompressed, kCentralUncompressed, 5);
       BothFields(zip, 1, kLocalCrc, kCentralCrc, 5);
       zip.bytes[zip.local[1] + 30 + 4] = 'x';  // "docs/" becomes a file
       zip.bytes[zip.central[1] + 46 + 4] = 'x';
     },
     "entry 2 (\"docsx\") lists contents but has no data"},
};

// Two stored entries with ZIP64 sizes in both headers, used together with the ZIP64 end records.
const std::vector<Member> kZip64Members = {
    {"a.txt", "alpha alpha alpha alpha\n", false, true},
    {"c.txt", "charlie\n", false, true},
};

// Field offsets of kZip64Members' first entry: its ZIP64 field's size and
// compressed size in the local header, its compressed size in the central
// record's; of the ZIP64 end record's directory offset and the locator's
// offset of it, from the end record.
const size_t kLocalZip64Size = 30 + 5 + 2, kLocalZip64Compressed = 30 + 5 + 12,
             kCentralZip64Compressed = 46 + 5 + 12;
// The ZIP64 end record starts 76 bytes before the end record and holds its directory offset at 48.
// The locator's 20 bytes end at the end record and hold the ZIP64 end record's offset at 8, so
// both are reached as end minus a distance.
const size_t kZip64EndDirectoryOffset = 76 - 48, kLocatorOffset = 20 - 8;
// In the ZIP64 end record, the size field is at 4, the entry counts at 24 and 32, and the
// directory size at 40.
const size_t kZip64EndRecordSize = 76 - 4, kZip64EndDiskEntries = 76 - 24,
             kZip64EndEntries = 76 - 32, kZip64EndDirectorySize = 76 - 40;
// The end record's 16-bit entry counts: on this disk, and in all.
const size_t kEndDiskEntries = 8, kEndEntries = 10;

// A ZIP64 directory of `size` bytes that ends at the ZIP64 end record, its
// offset wrapping around 2^64.
void WrappingDirectory(Layout& zip, uint64_t size) {
  zip.Set64(zip.end - kZip64EndDirectorySize, size);
  // Offset plus size equals, modulo 2^64, where the ZIP64 end record starts; e.g. with that start
  // at 200 and a size of 2^31, the offset wraps to 2^64 - 2^31 + 200.
  zip.Set64(zip.end - kZip64EndDirectoryOffset, zip.base + zip.end - 76 - size);
}

// The ZIP64 end record's size field leaves out its first 12 bytes, so a 56-byte record followed
// directly by its locator must say 44; a size of 2^64 - 12 brings start + 12 + size back to the
// record's own start.
const Lie kZip64Lies[] = {
    {"local header size unlike its ZIP64 field",
     [](Layout& zip) { zip.Set32(zip.local[0] + kLocalCompressed, 5); },
     "entry 1 (\"a.txt\") has a ZIP64 field in its local header that is short "
     "or gives other sizes"},
    {"ZIP64 field too short for both sizes",
     [](Layout& zip) { zip.Set16(zip.local[1] + kLocalZip64Size, 8); },
     "entry 2 (\"c.txt\") has a ZIP64 field in its local header that is short"},
    {"ZIP64 field longer than the extra field",
     [](Layout& zip) { zip.Set16(zip.local[0] + kLocalZip64Size, 24); },
     "entry 1 (\"a.txt\") has a ZIP64 field in its local header that is short"},
    {"central ZIP64 size unlike the local one",
     [](Layout& zip) { zip.Set64(zip.central[0] + kCentralZip64Compressed, 9); },
     "entry 1 (\"a.txt\") has another compressed size"},
    {"ZIP64 sizes past the end of the archive",
     [](Layout& zip) {
       // 2^40 bytes, agreed in both headers, reaches far past the archive.
       zip.Set64(zip.local[1] + kLocalZip64Compressed, 1ull << 40);
       zip.Set64(zip.central[1] + kCentralZip64Compressed, 1ull << 40);
     },
     "entry 2 (\"c.txt\") runs into the central directory"},
    {"ZIP64 locator points past its records",
     [](Layout& zip) { zip.Set64(zip.end - kLocatorOffset, 1ull << 40); },
     "ZIP64 locator points beyond its records"},
    {"ZIP64 end record's directory offset past the end",
     [](Layout& zip) { zip.Set64(zip.end - kZip64EndDirectoryOffset, 1ull << 40); },
     "has its central directory elsewhere than its end record says"},
    {"ZIP64 end record's size field 0",
     [](Layout& zip) { zip.Set64(zip.end - kZip64EndRecordSize, 0); },
     "ZIP64 end record gives its size as 0 bytes where 44 lie between it and its locator"},
    {"ZIP64 end record's size field 56",
     [](Layout& zip) { zip.Set64(zip.end - kZip64EndRecordSize, 56); },
     "ZIP64 end record gives its size as 56 bytes"},
    {"ZIP64 end record's size field 2^40",
     [](Layout& zip) { zip.Set64(zip.end - kZip64EndRecordSize, 1ull << 40); },
     "ZIP64 end record gives its size as 1099511627776 bytes"},
    {"ZIP64 end record's size field wrapping the walk onto itself",
     [](Layout& zip) { zip.Set64(zip.end - kZip64EndRecordSize, 0 - uint64_t{12}); },
     "ZIP64 end record gives its size as 18446744073709551604 bytes"},
    {"end record counts other entries than the ZIP64 one",
     [](Layout& zip) {
       // Both 16-bit counts say 5 while the ZIP64 end record counts 2, and neither is 0xFFFF.
       zip.Set16(zip.end + kEndDiskEntries, 5);
       zip.Set16(zip.end + kEndEntries, 5);
     },
     "end record counts 5 entries, its ZIP64 end record 2"},
    {"ZIP64 directory of 2 GiB wrapping onto the record",
     [](Layout& zip) { WrappingDirectory(zip, 1ull << 31); },
     "claims a central directory of 2147483648 bytes, more than lies before"},
    {"ZIP64 directory of 40 GiB wrapping onto the record",
     [](Layout& zip) { WrappingDirectory(zip, 40ull << 30); },
     "claims a central directory of 42949672960 bytes"},
    {"ZIP64 compressed size wrapping the walk back onto its header",
     [](Layout& zip) {
       // Minus the header (30), the name "c.txt" (5) and the ZIP64 field (4 + 16); adding this to
       // where the data start wraps around to the local header itself.
       uint64_t wrap = 0 - uint64_t{30 + 5 + 20};  // header, name, ZIP64 field
       zip.Set64(zip.local[1] + kLocalZip64Compressed, wrap);
       zip.Set64(zip.central[1] + kCentralZip64Compressed, wrap);
     },
     "entry 2 (\"c.txt\") runs into the central directory"},
    {"ZIP64 entry count beyond what the directory holds",
     [](Layout& zip) {
       // 2^32 + 2 entries, with the 16-bit counts set to all ones so the ZIP64 counts apply; two
       // central records cannot hold that many.
       zip.Set64(zip.end - kZip64EndDiskEntries, (1ull << 32) + 2);
       zip.Set64(zip.end - kZip64EndEntries, (1ull << 32) + 2);
       zip.Set16(zip.end + kEndDiskEntries, 0xFFFF);
       zip.Set16(zip.end + kEndEntries, 0xFFFF);
     },
     "claims 4294967298 entries, more than its central directory"},
};

// Without the password only a stored entry's size can be checked.
const std::vector<Member> kEncryptedMembers = {
    {"zipcrypto.txt", "stored data\n", false, false, "pw"},
    {"aes.txt", "stored data\n", false, false, "pw", 3},
    {"aes-deflated.txt", std::string(300, 'd'), true, false, "pw", 3},
};

// The first lie claims 13 bytes where "stored data\n" has 12; the second claims 2700 for the same
// 12 bytes under AES.
const Lie kEncryptedLies[] = {
    {"traditional stored entry one byte longer than its data",
     [](Layout& zip) { BothFields(zip, 0, kLocalUncompressed, kCentralUncompressed, 13); },
     "entry 1 (\"zipcrypto.txt\") is stored with a compressed size unlike its "
     "size and its encryption's 12 bytes"},
    {"AES stored entry of 2,700 bytes in 12",
     [](Layout& zip) { BothFields(zip, 1, kLocalUncompressed, kCentralUncompressed, 2700); },
     "entry 2 (\"aes.txt\") is stored with a compressed size unlike its size and its "
     "encryption's 28 bytes"},
};

// SetUp writes a synthetic stub as stub.exe into each test's own scratch folder.
class ArchiveCheck : public testing::Test {
 protected:
  void SetUp() override { WriteFile(folder_ / "stub.exe", SyntheticStub()); }

  BuildRequest Request(const std::string& archive) {
    return RequestIn(folder_, archive);
  }

  // good.exe, a self-extractor of kMembers, and out.exe, which refusals
  // must leave as it is; returns where good.exe's archive starts.
  uint32_t BuildGoodImage() {
    WriteFile(folder_ / "good.zip", Archive(kMembers, 0).bytes);
    MakeSelfExtractor(Request("good.zip"));
    // good.exe is renamed so that out.exe can be refilled with text that any write by a refused
    // build would change.
    std::filesystem::rename(folder_ / "out.exe", folder_ / "good.exe");
    WriteFile(folder_ / "out.exe", "previous contents");
    // The stub block records where the image's archive starts; Archive laid out at that base
    // reproduces good.exe's archive.
    return Get32(ReadFile(folder_ / "good.exe"), kStubBlock + kFieldArchiveStart);
  }

  // The builder refuses `zip` and --verify the self-extractor that carries
  // `embedded` (the same archive laid out after the stub), both saying
  // `message`; out.exe stays as it was.
  void ExpectRefused(const Layout& zip, const Layout& embedded,
                     const std::string& message) {
    WriteFile(folder_ / "refused.zip", zip.bytes);
    // A refusal must be a BuildError whose text contains `message`; any other exception fails the
    // test.
    try {
      MakeSelfExtractor(Request("refused.zip"));
      ADD_FAILURE() << "built";
    } catch (const BuildError& error) {
      EXPECT_NE(std::string(error.what()).find(message), std::string::npos)
          << error.what();
    }
    // A refused build must leave the output file untouched.
    EXPECT_EQ(ReadFile(folder_ / "out.exe"), "previous contents");

    WriteFile(folder_ / "refused.exe", Spliced(embedded));
    Verdict verdict = VerifySelfExtractor((folder_ / "refused.exe").string());
    // Verify must report this one problem and nothing else.
    ASSERT_EQ(verdict.problems.size(), 1u);
    EXPECT_NE(verdict.problems[0].find(message), std::string::npos)
        << verdict.problems[0];
  }

  // Each of `lies` told of an archive of `members` (with the ZIP64 end
  // records when `zip64End`) is refused by the builder and by --verify.
  template <size_t N>
  void ExpectLiesRefused(const std::vector<Member>& members, const Lie (&lies)[N],
                         bool zip64End = false) {
    uint32_t start = BuildGoodImage();
    for (const Lie& lie : lies) {
      SCOPED_TRACE(lie.what);
      // Fresh layouts for each lie, because `tell` changes them in place: one at base 0 for the
      // builder, one at the image's archive start for splicing.
      Layout zip = Archive(members, 0, zip64End);
      lie.tell(zip);
      Layout embedded = Archive(members, start, zip64End);
      lie.tell(embedded);
      ExpectRefused(zip, embedded, lie.message);
    }
    // The refusals must leave no temporary files behind.
    EXPECT_EQ(folder_.Names(), kNamesAfterRefusals);
  }

  const std::vector<std::string> kNamesAfterRefusals = {
      "good.exe", "good.zip", "out.exe", "refused.exe", "refused.zip", "stub.exe"};

  // A self-extractor of kMembers whose archive is replaced by `zip`, laid
  // out for the same place, with the block's end record and CRC made to fit.
  std::string Spliced(const Layout& zip) {
    std::string image = ReadFile(folder_ / "good.exe");
    uint32_t start = Get32(image, kStubBlock + kFieldArchiveStart);
    // Keeps the stub and its block up to the archive start and appends the new archive, which must
    // have been laid out for that same start.
    image = image.substr(0, start) + zip.bytes;
    Put32(image, kStubBlock + kFieldEndRecord,
          static_cast<uint32_t>(start + zip.end));
    // The CRC covers the bytes before the archive, this field among them, so the field is zeroed
    // before the CRC is taken and then stored.
    Put32(image, kStubBlock + kFieldImageCrc, 0);
    Put32(image, kStubBlock + kFieldImageCrc, Crc32Of(image.substr(0, start)));
    return image;
  }

  ScratchFolder folder_;
};

TEST_F(ArchiveCheck, HonestArchiveIsBuiltAndVerified) {
  WriteFile(folder_ / "good.zip", Archive(kMembers, 0).bytes);
  MakeSelfExtractor(Request("good.zip"));
  Verdict verdict = VerifySelfExtractor((folder_ / "out.exe").string());
  // The streamed problems[0] is evaluated only when the expectation fails, which is exactly when
  // problems is not empty.
  EXPECT_TRUE(verdict.problems.empty()) << verdict.problems[0];

  // The same archive spliced in by the test's own means is valid too.
  std::filesystem::rename(folder_ / "out.exe", folder_ / "good.exe");
  uint32_t start = Get32(ReadFile(folder_ / "good.exe"),
                         kStubBlock + kFieldArchiveStart);
  WriteFile(folder_ / "spliced.exe", Spliced(Archive(kMembers, start)));
  // Byte equality shows that Spliced and Archive lay out the archive as the builder does, so in
  // the other tests the spliced image differs from good.exe only by the lie.
  EXPECT_EQ(ReadFile(folder_ / "spliced.exe"), ReadFile(folder_ / "good.exe"));
}


TEST_F(ArchiveCheck, LyingArchiveIsRefusedByTheBuilderAndByVerify) {
  ExpectLiesRefused(kMembers, kLies);
}

TEST_F(ArchiveCheck, LyingZip64ArchiveIsRefusedByTheBuilderAndByVerify) {
  ExpectLiesRefused(kZip64Members, kZip64Lies, true);
}

TEST_F(ArchiveCheck, EncryptedStoredEntryOfAnotherSizeIsRefused) {
  ExpectLiesRefused(kEncryptedMembers, kEncryptedLies);
  WriteFile(folder_ / "encrypted.zip", Archive(kEncryptedMembers, 0).bytes);
  // The same members without a lie do build.
  MakeSelfExtractor(Request("encrypted.zip"));  // as it was, it builds
}

TEST_F(ArchiveCheck, EndRecordCountOfAllOnesDefersToTheZip64One) {
  Layout zip = Archive(kZip64Members, 0, true);
  // All-ones 16-bit counts defer to the ZIP64 end record's count of 2, so this archive is
  // accepted.
  zip.Set16(zip.end + kEndDiskEntries, 0xFFFF);
  zip.Set16(zip.end + kEndEntries, 0xFFFF);
  WriteFile(folder_ / "all-ones.zip", zip.bytes);
  MakeSelfExtractor(Request("all-ones.zip"));
  Verdict verdict = VerifySelfExtractor((folder_ / "out.exe").string());
  EXPECT_TRUE(verdict.problems.empty()) << verdict.problems[0];
}

// Archives as real tools write them, among them data descriptors and
// encryption.
const char* const kToolArchives[] = {
    "zip -q -r made.zip docs data.bin empty.txt",
    "zip -q -0 -r made.zip docs data.bin empty.txt",
    // ZIP64 sizes in every header, the ZIP64 end records.
    "zip -q -fz -r made.zip docs data.bin empty.txt",
    "zip -q -fz- -r - docs data.bin empty.txt | cat >made.zip",
    "zip -q -fd -r made.zip docs data.bin empty.txt",
    "zip -q -P secret -r made.zip docs data.bin empty.txt",
    "zip -q -fz- -P secret -r - docs data.bin empty.txt | cat >made.zip",
    "7zz a -tzip -bso0 -bsp0 made.zip docs data.bin empty.txt",
    "7zz a -tzip -bso0 -bsp0 -psecret made.zip docs data.bin empty.txt",
    "7zz a -tzip -mx0 -bso0 -bsp0 made.zip docs data.bin empty.txt",
    "python3 -c \"import zipfile; z = zipfile.ZipFile('made.zip', 'w', "
    "zipfile.ZIP_DEFLATED); z.write('docs'); z.write('docs/readme.txt'); "
    "z.write('data.bin'); z.write('empty.txt'); z.comment = b'c'; z.close()\"",
    // zipfile writes data descriptors when it cannot seek back.
    "python3 -c \"import sys, zipfile; z = zipfile.ZipFile(sys.stdout.buffer, "
    "'w', zipfile.ZIP_DEFLATED); z.write('docs'); z.write('docs/readme.txt'); "
    "z.write('data.bin'); z.write('empty.txt'); z.close()\" | cat >made.zip",
};

TEST_F(ArchiveCheck, ArchivesOfRealToolsAreAccepted) {
  std::filesystem::create_directory(folder_ / "docs");
  WriteFile(folder_ / "docs/readme.txt", "Read me.\n");
  std::string data;
  for (int i = 0; i < 40000; ++i) data += std::to_string(i * 7919 % 10007);
  WriteFile(folder_ / "data.bin", data);
  WriteFile(folder_ / "empty.txt", "");
  for (const char* command : kToolArchives) {
    SCOPED_TRACE(command);
    // Removed first so that a failing command cannot leave the previous made.zip to be tested
    // again, and so that zip does not add to an existing archive.
    std::filesystem::remove(folder_ / "made.zip");
    std::string output;
    ASSERT_EQ(RunShell(folder_.path(), command, &output), 0) << output;
    // Each command's archive must pass the builder, --verify, and the test commands of unzip and
    // 7-Zip run on the finished self-extractor.
    MakeSelfExtractor(Request("made.zip"));
    Verdict verdict = VerifySelfExtractor((folder_ / "out.exe").string());
    EXPECT_TRUE(verdict.problems.empty()) << verdict.problems[0];
    EXPECT_EQ(RunShell(folder_.path(), "unzip -P secret -tq out.exe", &output),
              0) << output;
    EXPECT_EQ(RunShell(folder_.path(), "7zz t -tzip -psecret -bso0 out.exe", &output),
              0) << output;
  }
}

}  // namespace

namespace {

// The octal Unix mode of a symbolic link (file type 0120000) with permissions 0777.
const uint16_t kSymbolicLinkMode = 0120777;

// An entry between two plain ones that the stub could not write.
struct HostileCase {
  std::vector<Member> members;
  const char* message;  // a part of the expected message
};

// Each bad name sits between a.txt and z.txt; each pair below holds two names that clash.
std::vector<HostileCase> HostileCases() {
  std::vector<HostileCase> cases;
  const std::pair<std::string, const char*> names[] = {
      {"../x", "parent folder"},
      {"a/../../x", "parent folder"},
      {"./x", "the folder it is in"},
      {"..", "parent folder"},
      {"C:/x", "':'"},
      {"a\\..\\..\\x", "'\\'"},
      {"\\\\server\\share", "'\\'"},
      {"docs/aux.txt", "device name"},
      {"sub/con.txt", "device name"},
      {"AUX/x", "device name"},
      {"nul", "device name"},
      {"LPT1.log", "device name"},
      {"com9", "device name"},
      {std::string(201, 'n'), "201 bytes long"},
      {"file.txt:stream", "':'"},
      {"//server/share", "not a relative name"},
      {"/", "not a relative name"},
      {"//x", "not a relative name"},
      {"", "not a relative name"},
      {"a//b", "empty folder name"},
      {"tab\tname", "control character 9"},
      {"a|b", "'|'"},
      {"a?b", "'?'"},
      {"a*b", "'*'"},
      {"a<b>", "'<'"},
      {"quote\"d", "'\"'"},
      {"dot.", "ends in a dot"},
      {"blank ", "ends in a dot or blank"},
  };
  for (const auto& [name, message] : names) {
    // A name ending in '/' is a folder entry and gets no data; any other name gets one byte.
    bool folder = !name.empty() && name.back() == '/';
    cases.push_back({{{"a.txt", "a"}, {name, folder ? "" : "x"},
                      {"z.txt", "z"}}, message});
  }
  const std::pair<std::vector<std::string>, const char*> pairs[] = {
      {{"x", "x/"}, "is a folder of the same name as 'x'"},
      {{"x/", "x"}, "is a file of the same name as 'x/'"},
      {{"x", "x"}, "is in the archive twice"},
      {{"Readme.txt", "README.TXT"}, "case does not count"},
      {{"x", "X/y"}, "lies in the folder 'X', which is also a file"},
      {{"x/y", "x"}, "lies in the folder 'x', which is also a file"},
  };
  for (const auto& [names, message] : pairs) {
    std::vector<Member> members;
    for (const std::string& name : names) {
      members.push_back({name, name.back() == '/' ? "" : "data"});
    }
    cases.push_back({members, message});
  }
  return cases;
}

// The archive of `members`; an entry named "link" is a symbolic link made
// on Unix.
Layout HostileArchive(const std::vector<Member>& members, uint64_t base) {
  Layout zip = Archive(members, base);
  for (size_t i = 0; i < members.size(); ++i) {
    if (members[i].name != "link") continue;
    // Byte 5 is the upper byte of the version-made-by field, which names the host system.
    zip.bytes[zip.central[i] + 5] = 3;  // made on Unix
    // The external attributes at 38 carry the Unix mode in their upper 16 bits.
    zip.Set32(zip.central[i] + 38, uint32_t{kSymbolicLinkMode} << 16);
  }
  return zip;
}

TEST_F(ArchiveCheck, NamesTheStubCannotWriteAreRefusedByTheBuilderAndByVerify) {
  uint32_t start = BuildGoodImage();
  std::vector<HostileCase> cases = HostileCases();
  // The link's data is the target it would point at.
  cases.push_back({{{"a.txt", "a"}, {"link", "/etc/passwd"}}, "symbolic link"});
  for (const HostileCase& hostile : cases) {
    std::string names;
    for (const Member& member : hostile.members) names += Quoted(member.name) + " ";
    SCOPED_TRACE(names);
    ExpectRefused(HostileArchive(hostile.members, 0),
                  HostileArchive(hostile.members, start), hostile.message);
  }
  EXPECT_EQ(folder_.Names(), kNamesAfterRefusals);
}

}  // namespace
