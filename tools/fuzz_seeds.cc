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

struct ArchiveSeed {
  const char* name;
  std::vector<ZipEntryRecipe> entries;
  std::string leadIn = "";  // a marker before the first record
  int hugeEntry = -1;       // this entry's local header says 4 GB - 32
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

ZipEntryRecipe Aes(ZipEntryRecipe entry, int strength, int version) {
  entry.aesStrength = strength;
  entry.aesVersion = version;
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
  };
}

void Put32(std::string* bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; i++) (*bytes)[at + i] = (char)(value >> (8 * i));
}

std::string SeedArchive(const ArchiveSeed& seed) {
  std::string archive = seed.leadIn + BuildZip(seed.entries);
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
