// fuzz_seeds ARCHIVE_DIR IMAGE_DIR: writes the seed corpora of the fuzz
// targets: small archives of every kind the engine reads (fuzz_engine), and
// the same archives inside whole images (fuzz_startup). Each folder also gets
// seeds.txt, the comma-separated list of its files for -seed_inputs=@.
#include <stdio.h>
#include <zlib.h>

#include <fstream>
#include <string>
#include <vector>

#include "payload/config_block.h"
#include "tests/support/zip_writer.h"
#include "tools/fuzz_harness.h"

namespace {

// Bytes written over the archive: a little-endian value of `width` bytes.
struct Patch {
  size_t at;
  uint64_t value;
  int width;
};

struct ArchiveSeed {
  const char* name;
  std::vector<ZipEntryRecipe> entries;
  std::string leadIn = "";  // a marker before the first record
  int hugeEntry = -1;       // this entry's local header says 4 GB - 32
  bool zip64End = false;    // ZIP64 end record and locator
  std::vector<Patch> patches;
};

ZipEntryRecipe Entry(const std::string& name, const std::string& data, int method,
                   const std::string& password = "", bool descriptor = false) {
  ZipEntryRecipe entry;
  entry.name = name;
  entry.data = data;
  entry.method = method;
  entry.password = password;
  entry.descriptor = descriptor;
  entry.localCrcZero = descriptor;
  return entry;
}

// With the local CRC-32 a builder fills in, so that the walk reaches the
// descriptor.
ZipEntryRecipe Zip64(ZipEntryRecipe entry) {
  entry.zip64 = true;
  entry.localCrcZero = false;
  return entry;
}

ZipEntryRecipe Aes(ZipEntryRecipe entry, int strength, int version) {
  entry.aesStrength = strength;
  entry.aesVersion = version;
  return entry;
}

// The entry's data as given, whatever its stated size.
ZipEntryRecipe WithData(ZipEntryRecipe entry, const std::string& compressed) {
  entry.compressedOverride = true;
  entry.compressed = compressed;
  return entry;
}

ZipEntryRecipe Utf8Named(ZipEntryRecipe entry) {
  entry.utf8Name = true;
  return entry;
}

std::vector<ArchiveSeed> ArchiveSeeds() {
  return {
      {"stored", {Entry("a.txt", "alpha", 0)}},
      {"deflated", {Entry("text.txt", TextBytes(6000), 8),
                    Entry("noise.bin", NoiseBytes(2100), 0)}},
      {"encrypted", {Entry("s.txt", "secret stored", 0, kFuzzPassword),
                     Entry("d.txt", TextBytes(900), 8, kFuzzPassword)}},
      {"aes", {Aes(Entry("a1.txt", "AE-1, stored", 0, kFuzzPassword), 1, 1),
               Aes(Entry("a3.txt", TextBytes(2500), 8, kFuzzPassword), 3, 2),
               Aes(Entry("ad.txt", "descriptor", 8, kFuzzPassword, true), 2, 2)}},
      {"descriptor", {Entry("d0.txt", "stored", 0, "", true),
                      Entry("d8.txt", TextBytes(500), 8, "", true),
                      Entry("de.txt", "both", 8, kFuzzPassword, true)}},
      {"folders", {Entry("docs/", "", 0), Entry("docs/sub/", "", 0),
                   Entry("docs/sub/b.txt", "beta", 8), Entry("/top.txt", "t", 0)}},
      {"again", {Entry("x.txt", "one", 0), Entry("x.txt", "two", 0),
                 Entry("x.txt", "three", 8)}},
      {"spanning", {Entry("v.txt", "volume", 0)}, std::string("PK\x07\x08", 4)},
      {"marked", {Entry("m.txt", "marked", 8)}, "PK00"},
      // Passed over, not read: a seek of 4 GB - 32 as a signed 32-bit
      // distance would go back onto the header.
      {"huge folder", {Entry("h/", "", 0), Entry("h/a.txt", "after", 0)}, "", 0},
      {"huge declined", {Entry("y.txt", "one", 0), Entry("y.txt", "two", 0)}, "", 1},
      {"utf8", {Utf8Named(Entry("na\xC3\xAFve/\xE2\x82\xAC\xEF\xBC\x8E.txt", "u", 0))}},
      {"zip64", {Zip64(Entry("z.txt", "zipped", 0)), Zip64(Entry("zd.txt", TextBytes(700), 8, "", true)),
                 Zip64(Entry("ze.txt", "secret", 0, kFuzzPassword, true))},
       "", -1, true},
      // Hostile ZIP64 fields of "z.txt" (its sizes at 18 and 22, its ZIP64
      // field's size at 37 and sizes at 39 and 47, its descriptor's sizes at
      // 69 and 77) and of the ZIP64 end record (its size at 4).
      {"zip64 header unlike field", {Zip64(Entry("z.txt", "zipped", 0))}, "", -1, false,
       {{18, 5, 4}}},
      {"zip64 field too short", {Zip64(Entry("z.txt", "zipped", 0))}, "", -1, false,
       {{37, 8, 2}}},
      {"zip64 field overruns", {Zip64(Entry("z.txt", "zipped", 0))}, "", -1, false,
       {{37, 24, 2}}},
      {"zip64 size past the end", {Zip64(Entry("z.txt", "zipped", 0))}, "", -1, false,
       {{47, 1ull << 33, 8}}},
      {"zip64 descriptor unlike header", {Zip64(Entry("z.txt", "zipped", 0, "", true))},
       "", -1, false, {{69, 7, 8}, {77, 1ull << 32, 8}}},
      {"zip64 end record past the end", {}, "", -1, true, {{4, 1ull << 40, 8}}},
      // ZIP64 end records that lie, on an archive without entries: the
      // record at 0 (its size at 4, its directory's size and offset at 40
      // and 48), the end record's counts at 84 and 86.
      {"zip64 end record size 0", {}, "", -1, true, {{4, 0, 8}}},
      {"zip64 end record size 56", {}, "", -1, true, {{4, 56, 8}}},
      {"zip64 end record counts unlike end record", {}, "", -1, true,
       {{84, 5, 2}, {86, 5, 2}}},
      {"zip64 directory wrapping onto its record", {}, "", -1, true,
       {{40, 1ull << 31, 8}, {48, 0 - (1ull << 31), 8}}},
      // A stored AES entry whose header says more than its data hold.
      {"aes stored longer than its data",
       {Aes(Entry("l.txt", "stored", 0, kFuzzPassword), 3, 2)}, "", -1, false,
       {{22, 2700, 4}}},
      // AES entries whose data do not end where they say, with another
      // password, or with a method inside that nothing decodes; "a.txt"
      // (AES-128: its data at 56) changed and its size raised past the end.
      {"aes cut stream",
       {Aes(WithData(Entry("c.txt", TextBytes(3000), 8, kFuzzPassword),
                     DeflateRaw(TextBytes(3000)).substr(0, 40)), 3, 2)}},
      {"aes stored long",
       {Aes(WithData(Entry("l.txt", TextBytes(100), 0, kFuzzPassword), TextBytes(2700)), 1, 2)}},
      {"aes trailing",
       {Aes(WithData(Entry("t.txt", TextBytes(900), 8, kFuzzPassword),
                     DeflateRaw(TextBytes(900)) + NoiseBytes(300)), 2, 1)}},
      {"aes changed past the end", {Aes(Entry("a.txt", NoiseBytes(3000), 0, kFuzzPassword), 1, 2)},
       "", -1, false, {{60, 0x39, 1}, {18, 1u << 24, 4}}},
      {"aes two passwords", {Aes(Entry("one.txt", "one", 8, kFuzzPassword), 3, 2),
                             Aes(Entry("two.txt", "two", 8, "another"), 3, 2)}},
      {"aes unsupported inside", {Aes(Entry("m.txt", "method", 12, kFuzzPassword), 1, 2)}},
      {"stored short", {WithData(Entry("s.txt", TextBytes(3000), 0), TextBytes(1000))}},
  };
}

void Put32(std::string* bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; i++) (*bytes)[at + i] = (char)(value >> (8 * i));
}

std::string SeedArchive(const ArchiveSeed& seed) {
  std::string zip = BuildZip(seed.entries);
  std::string archive = seed.leadIn + (seed.zip64End ? WithZip64EndRecords(zip) : zip);
  for (const Patch& patch : seed.patches)
    for (int i = 0; i < patch.width; i++)
      archive[patch.at + i] = (char)(patch.value >> (8 * i));
  if (seed.hugeEntry >= 0) {
    std::vector<ZipEntryRecipe> before(seed.entries.begin(),
                                       seed.entries.begin() + seed.hugeEntry);
    size_t header = seed.leadIn.size() + BuildZip(before, false).size();
    Put32(&archive, header + 18, 0xFFFFFFE0u);  // the compressed size
  }
  return archive;
}

// An image as the builder lays one out, without PE headers: a few program
// bytes, the configuration block, the payload header, the archive.
std::string Image(const std::string& archive, uint32_t flags, bool recordCrc) {
  const std::string program = "MZ" + std::string(30, '\x90');
  static const char kHeader[] = "C:\\Default\0\0Go on?\0Title\0Information";
  const std::string header(kHeader, sizeof kHeader);  // the last NUL too
  const size_t block = program.size();
  const size_t headerAt = block + kConfigBlockSize;
  const size_t archiveStart = headerAt + header.size();
  std::string image = program + std::string(kConfigBlockSize, '\0') + header;
  image.replace(block, kConfigMarkerLength, SFX_CONFIG_MARKER);
  Put32(&image, block + kFieldArchiveStart, (uint32_t)archiveStart);
  Put32(&image, block + kFieldPayloadHeader, (uint32_t)headerAt);
  Put32(&image, block + kFieldEndRecord,
        (uint32_t)(archiveStart + archive.rfind("PK\x05\x06")));
  Put32(&image, block + kFieldTotalSize, (uint32_t)archive.size());
  Put32(&image, block + kFieldFlags, flags);
  image[block + kFieldCompleteMark] = 1;
  if (recordCrc)  // over the prefix, the CRC field itself still 0
    Put32(&image, block + kFieldImageCrc,
          (uint32_t)crc32(0, (const Bytef*)image.data(), (uInt)image.size()));
  return image + archive;
}

struct Corpus {
  std::string folder;
  std::string list;
  void Add(const std::string& name, const std::string& bytes) {
    std::string path = folder + "/" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    list += (list.empty() ? "" : ",") + path;
  }
  void Close() { std::ofstream(folder + "/seeds.txt") << list; }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: fuzz_seeds ARCHIVE_DIR IMAGE_DIR\n");
    return 2;
  }
  Corpus archives{argv[1], ""}, images{argv[2], ""};
  const uint32_t kFlags[] = {SFX_CUSTOM_TITLE, SFX_SPANNED | SFX_VOLUMES_EXE,
                             SFX_SPANNED};
  int n = 0;
  for (const ArchiveSeed& seed : ArchiveSeeds()) {
    std::string archive = SeedArchive(seed);
    archives.Add(seed.name, archive);
    images.Add(seed.name, Image(archive, kFlags[n % 3], n % 2 == 0));
    n++;
  }
  archives.Close();
  images.Close();
  return 0;
}
