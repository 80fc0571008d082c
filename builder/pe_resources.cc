/*
 * Rewrites a PE stub's resource section. ReadLayout finds the sections and requires that only the
 * relocations follow the resources. ReadDirectory flattens the three-level resource tree into a
 * (type, id, language) map, and PutIconRecords and VersionResource replace the icon, group and
 * version records. WriteResourceSection lays the map out again at the same RVA. WithResources
 * copies everything before that section, places it and the sections after it at aligned offsets,
 * and patches the section headers, directories, image size, initialized-data size and checksum.
 */
#include "builder/pe_resources.h"

#include <algorithm>
#include <map>

#include "builder/build_error.h"
#include "builder/little_endian.h"
#include "builder/name_encoding.h"

const char* const kVersionKeys[6] = {"CompanyName",    "FileDescription",
                                     "FileVersion",    "LegalCopyright",
                                     "ProductName",    "ProductVersion"};

namespace {

// Resource types and the language of the records mksfx writes.
const uint32_t kIconType = 3, kIconGroupType = 14, kVersionType = 16;
const uint32_t kUsEnglish = 0x0409;

// The NT headers: the file header's section count and optional header size,
// then the optional header's fields.
const int kSectionCount = 6, kOptionalSize = 20, kOptional = 24;
const int kInitializedDataSize = kOptional + 8;
const int kSectionAlignment = kOptional + 32, kFileAlignment = kOptional + 36;
const int kImageSize = kOptional + 56, kCheckSum = kOptional + 64;
const int kDirectoryCount = kOptional + 92, kDirectories = kOptional + 96;
// Indices into the data directory array, whose entries are 8 bytes each: RVA, then size.
const int kResourceDirectory = 2, kRelocationDirectory = 5;
// A section header's fields.
const int kSectionHeader = 40, kVirtualSize = 8, kVirtualAddress = 12,
          kRawSize = 16, kRawOffset = 20;

// --- the icon file ------------------------------------------------------------

const int kIconDirSize = 6, kIconEntrySize = 16, kGroupEntrySize = 14;
// An ico entry whose bytes start with these eight is a PNG rather than a bitmap.
const std::string kPngSignature = "\x89PNG\r\n\x1a\n";

[[noreturn]] void RefuseIcon(const std::string& why) {
  throw BuildError("not a usable icon file: " + why);
}

// Fills in a bit count and plane count that the ico directory left at 0. A PNG is taken as 32
// bits, and a bitmap gives its count from offset 14 of its 40-byte info header. Any other image is
// refused by its 1-based number.
void FillDepth(IconImage* image, size_t index) {
  const std::string& bytes = image->bytes;
  if (bytes.compare(0, kPngSignature.size(), kPngSignature) == 0) {
    if (image->bitCount == 0) image->bitCount = 32;
  } else if (bytes.size() >= 40 && Get32(bytes, 0) == 40) {
    if (image->bitCount == 0) image->bitCount = Get16(bytes, 14);
  } else {
    RefuseIcon("image " + std::to_string(index + 1) + " is neither a PNG nor a bitmap");
  }
  if (image->planes == 0) image->planes = 1;
}

// --- the version resource -----------------------------------------------------

void Align4(std::string* out) {
  while (out->size() % 4) out->push_back('\0');
}

// Writes UTF-16LE ended by a 0 unit. A code point from 0x10000 up becomes a pair: U+1F600 minus
// 0x10000 is 0xF600, which gives 0xD800 + 0x3D = 0xD83D and 0xDC00 + 0x200 = 0xDE00.
void AppendUtf16(const std::string& utf8, std::string* out) {
  auto put = [out](uint32_t unit) {
    out->append({static_cast<char>(unit & 0xFF), static_cast<char>(unit >> 8)});
  };
  for (size_t at = 0; at < utf8.size();) {
    uint32_t code = NextCodePoint(utf8, &at);
    if (code < 0x10000) {
      put(code);
    } else {
      put(0xD800 + ((code - 0x10000) >> 10));
      put(0xDC00 + (code & 0x3FF));
    }
  }
  put(0);
}

// A version block: its length, its value's length (in words for text), its
// type (1 text, 0 binary), its key, the value and the children, each on a
// 4-byte boundary.
std::string VersionBlock(const std::string& key, const std::string& value,
                         uint16_t valueLength, bool text,
                         const std::string& children = "") {
  // Six bytes for the length, the value length and the type, written last once the size is known.
  std::string block(6, '\0');
  AppendUtf16(key, &block);
  // The value starts on a 4-byte boundary after the NUL-ended key: the 6-byte head plus
  // "CompanyName" and its NUL (24 bytes) is 30, padded to 32.
  Align4(&block);
  block += value;
  Align4(&block);
  block += children;
  // The length covers the value and the children but no padding after the block, so callers align
  // between siblings.
  Put16(block, 0, static_cast<uint16_t>(block.size()));
  Put16(block, 2, valueLength);
  Put16(block, 4, text ? 1 : 0);
  return block;
}

// Returns a pointer into the caller's vector, or null. When a key is given twice, the first field
// wins.
const std::string* FieldValue(const std::vector<VersionField>& fields, const char* key) {
  for (const VersionField& field : fields) {
    if (field.key == key) return &field.value;
  }
  return nullptr;
}

// The numbers of `key`, else of `other`, else 0.0.0.0, as two words.
void PutVersionNumbers(const std::vector<VersionField>& fields, const char* key,
                       const char* other, std::string* fixed, size_t at) {
  // The other key is used only when this one is absent, not when it is invalid; an invalid value
  // throws.
  const std::string* value = FieldValue(fields, key);
  if (!value) value = FieldValue(fields, other);
  uint16_t numbers[4] = {};
  if (value && !ParseFourNumbers(*value, numbers)) {
    // Comparing with the key's own value again tells which key supplied the text, for the message.
    throw BuildError("--version-info " + std::string(value == FieldValue(fields, key) ? key : other) +
                     "=" + *value + ": a version is four numbers below 65536, "
                     "such as 1.2.0.0");
  }
  Put32(*fixed, at, static_cast<uint32_t>(numbers[0]) << 16 | numbers[1]);
  Put32(*fixed, at + 4, static_cast<uint32_t>(numbers[2]) << 16 | numbers[3]);
}

// --- the resource section -------------------------------------------------------

// (type, id, language) -> the record's bytes, in the order Windows wants.
using ResourceTable = std::map<uint32_t, std::map<uint32_t, std::map<uint32_t, std::string>>>;

// The fields as read from the stub; WithResources writes the new values through the header offset.
struct Section {
  size_t header;  // of its section header
  uint32_t rva, virtualSize, rawOffset, rawSize;
};

// nt is the NT headers' offset in the image, and resources indexes sections.
struct PeLayout {
  uint32_t nt, optionalSize;
  std::vector<Section> sections;
  size_t resources;  // the index of the resource section
};

[[noreturn]] void RefuseStub(const std::string& why) {
  throw BuildError("the stub's resources cannot be rewritten: " + why);
}

// Requires room for the directory array up to the relocation entry (96 bytes of fields plus six
// 8-byte entries, 144 at least) and more than five directories. It takes as the resource section
// the one whose RVA equals the resource directory's, and each later section must start at the
// relocation directory's RVA.
PeLayout ReadLayout(const std::string& image, uint32_t nt) {
  PeLayout pe{nt, Get16(image, nt + kOptionalSize), {}, 0};
  if (pe.optionalSize < kDirectories - kOptional + 8 * (kRelocationDirectory + 1) ||
      Get32(image, nt + kDirectoryCount) <= kRelocationDirectory) {
    RefuseStub("its optional header has no resource directory");
  }
  uint32_t resourceRva = Get32(image, nt + kDirectories + 8 * kResourceDirectory);
  size_t table = nt + kOptional + pe.optionalSize;
  pe.resources = SIZE_MAX;
  for (size_t i = 0; i < Get16(image, nt + kSectionCount); ++i) {
    size_t header = table + i * kSectionHeader;
    pe.sections.push_back({header, Get32(image, header + kVirtualAddress),
                           Get32(image, header + kVirtualSize),
                           Get32(image, header + kRawOffset), Get32(image, header + kRawSize)});
    // A resource directory RVA of 0 matches no section, so a stub without resources is refused.
    if (pe.sections.back().rva == resourceRva && resourceRva) pe.resources = i;
  }
  if (pe.resources == SIZE_MAX) RefuseStub("it has no resource section");
  uint32_t relocationRva = Get32(image, nt + kDirectories + 8 * kRelocationDirectory);
  for (size_t i = pe.resources + 1; i < pe.sections.size(); ++i) {
    if (pe.sections[i].rva != relocationRva || pe.sections[i].rva < pe.sections[i - 1].rva) {
      RefuseStub("a section other than the relocations follows them");
    }
  }
  return pe;
}

// Walks one directory level, with offsets relative to the section start. ids records the type, id
// and language along the path. Each record's bytes are cut out by turning its data RVA into a
// section offset.
void ReadDirectory(const std::string& data, uint32_t rva, size_t at, int level,
                   uint32_t ids[3], ResourceTable* table) {
  if (at + 16 > data.size()) RefuseStub("a directory lies outside the section");
  // Named and id entries together; named ones are refused below, since the table is keyed by
  // numbers.
  size_t count = size_t{Get16(data, at + 12)} + Get16(data, at + 14);
  if (at + 16 + 8 * count > data.size()) RefuseStub("a directory lies outside the section");
  for (size_t i = 0; i < count; ++i) {
    size_t entry = at + 16 + 8 * i;
    uint32_t name = Get32(data, entry), target = Get32(data, entry + 4);
    if (name & 0x80000000u) RefuseStub("it holds named records");
    ids[level] = name;
    bool directory = (target & 0x80000000u) != 0;
    // A data entry above level 2 or a directory at level 2 is refused, which also bounds the
    // recursion to three levels.
    if (directory != (level < 2)) RefuseStub("its directory tree is not three levels deep");
    if (directory) {
      ReadDirectory(data, rva, target & 0x7FFFFFFFu, level + 1, ids, table);
      continue;
    }
    if (target + 16 > data.size()) RefuseStub("a record lies outside the section");
    uint32_t dataRva = Get32(data, target), size = Get32(data, target + 4);
    // The 64-bit sum keeps a huge size from wrapping past the check.
    if (dataRva < rva || uint64_t{dataRva} - rva + size > data.size()) {
      RefuseStub("a record's data lie outside the section");
    }
    (*table)[ids[0]][ids[1]][ids[2]] = data.substr(dataRva - rva, size);
  }
}

// All entries are counted as id entries at offset 14; characteristics, time stamp and version stay
// 0.
std::string DirectoryHeader(size_t entries) {
  std::string header(16, '\0');
  Put16(header, 14, static_cast<uint16_t>(entries));
  return header;
}

// The section's bytes for the table, its data at section address `rva`:
// the three levels of directories, the data entries, then the data.
std::string WriteResourceSection(const ResourceTable& table, uint32_t rva) {
  // The first pass sizes all directory levels so that the data entries and the data can be placed
  // after them. The root takes 16 bytes plus 8 per type, each type directory 16 plus 8 per id,
  // each id directory 16 plus 8 per language, and each data entry 16.
  size_t directories = 16 + 8 * table.size(), records = 0;
  for (const auto& [type, ids] : table) {
    directories += 16 + 8 * ids.size();
    for (const auto& [id, languages] : ids) {
      directories += 16 + 8 * languages.size();
      records += languages.size();
    }
  }
  std::string section = DirectoryHeader(table.size());
  std::string levels2, levels3, entries, data;
  size_t entriesAt = directories, dataAt = directories + 16 * records;
  // next2 and next3 are where the second and third levels start, and each pointer adds the bytes
  // already written at its level. For one type, one id and one language, level 2 is at 0x18, level
  // 3 at 0x30, the data entry at 0x48 and the data at 0x58.
  size_t next2 = 16 + 8 * table.size(), next3 = next2;
  for (const auto& [type, ids] : table) next3 += 16 + 8 * ids.size();
  for (const auto& [type, ids] : table) {
    std::string entry(8, '\0');
    Put32(entry, 0, type);
    // Subdirectory offsets carry the high bit, while the last level's data-entry offsets do not.
    Put32(entry, 4, static_cast<uint32_t>(0x80000000u | (next2 + levels2.size())));
    section += entry;
    levels2 += DirectoryHeader(ids.size());
    for (const auto& [id, languages] : ids) {
      Put32(entry, 0, id);
      Put32(entry, 4, static_cast<uint32_t>(0x80000000u | (next3 + levels3.size())));
      levels2 += entry;
      levels3 += DirectoryHeader(languages.size());
      for (const auto& [language, bytes] : languages) {
        Put32(entry, 0, language);
        Put32(entry, 4, static_cast<uint32_t>(entriesAt + entries.size()));
        levels3 += entry;
        std::string record(16, '\0');
        // Data entries hold RVAs rather than section offsets, hence rva is added. The maps keep
        // ascending ids at every level.
        Put32(record, 0, static_cast<uint32_t>(rva + dataAt + data.size()));
        Put32(record, 4, static_cast<uint32_t>(bytes.size()));
        entries += record;
        // Each record's data is padded to 8 bytes, so the next one starts aligned.
        data += bytes;
        while (data.size() % 8) data.push_back('\0');
      }
    }
  }
  return section + levels2 + levels3 + entries + data;
}

// Rounds up in 64 bits and refuses results above 32 bits: 0x3234 aligned to 0x1000 gives 0x4000.
uint32_t AlignUp(uint64_t value, uint32_t alignment) {
  uint64_t aligned = (value + alignment - 1) / alignment * alignment;
  if (aligned > 0xFFFFFFFFu) RefuseStub("the image would exceed 4 GiB");
  return static_cast<uint32_t>(aligned);
}

// Removes every existing icon and group record, then stores image i under icon id i + 1 and one
// group, id 1, that names those ids. A new icon with fewer images leaves none of the old ones
// behind.
void PutIconRecords(const ResourceRequest& request, ResourceTable* table) {
  std::vector<IconImage> images = ParseIcon(request.icon);
  table->erase(kIconType);
  table->erase(kIconGroupType);
  std::string group(kIconDirSize, '\0');
  // Group header: reserved 0, type 1 (icon), then the image count.
  Put16(group, 2, 1);
  Put16(group, 4, static_cast<uint16_t>(images.size()));
  for (size_t i = 0; i < images.size(); ++i) {
    const IconImage& image = images[i];
    std::string entry(kGroupEntrySize, '\0');
    entry[0] = static_cast<char>(image.width);
    entry[1] = static_cast<char>(image.height);
    entry[2] = static_cast<char>(image.colours);
    Put16(entry, 4, image.planes);
    Put16(entry, 6, image.bitCount);
    // Group entries end with the resource id instead of the ico file's offset, making them 14
    // bytes instead of 16.
    Put32(entry, 8, static_cast<uint32_t>(image.bytes.size()));
    Put16(entry, 12, static_cast<uint16_t>(i + 1));
    group += entry;
    (*table)[kIconType][static_cast<uint32_t>(i + 1)][kUsEnglish] = image.bytes;
  }
  (*table)[kIconGroupType][1][kUsEnglish] = group;
}

}  // namespace

std::vector<IconImage> ParseIcon(const std::string& ico) {
  if (ico.size() > kMaxIconFileSize) {
    RefuseIcon(std::to_string(ico.size()) + " bytes; at most " +
               std::to_string(kMaxIconFileSize) + " fit the stub");
  }
  // Reserved word 0 and type 1 are required; type 2, a cursor, is refused.
  if (ico.size() < kIconDirSize || Get16(ico, 0) != 0 || Get16(ico, 2) != 1) {
    RefuseIcon("no icon header");
  }
  size_t count = Get16(ico, 4);
  if (count == 0) RefuseIcon("it holds no image");
  if (kIconDirSize + kIconEntrySize * count > ico.size()) RefuseIcon("its directory is cut off");
  std::vector<IconImage> images;
  for (size_t i = 0; i < count; ++i) {
    size_t entry = kIconDirSize + kIconEntrySize * i;
    uint32_t size = Get32(ico, entry + 8), offset = Get32(ico, entry + 12);
    // An image must lie wholly after the directory and inside the file; the 64-bit sum keeps
    // offset plus size from wrapping.
    if (size == 0 || offset < kIconDirSize + kIconEntrySize * count ||
        uint64_t{offset} + size > ico.size()) {
      RefuseIcon("image " + std::to_string(i + 1) + " lies outside the file");
    }
    // Planes and bit count may be 0 here; FillDepth derives them.
    IconImage image{static_cast<uint8_t>(ico[entry]), static_cast<uint8_t>(ico[entry + 1]),
                    static_cast<uint8_t>(ico[entry + 2]), Get16(ico, entry + 4),
                    Get16(ico, entry + 6), ico.substr(offset, size)};
    FillDepth(&image, i);
    images.push_back(image);
  }
  return images;
}

// Splits on dots: the first three parts need a following dot and the fourth must have none, so
// both 1.2.3 and 1.2.3.4.5 fail. Each part is one to five decimal digits, with no sign or space,
// and at most 65535.
bool ParseFourNumbers(const std::string& text, uint16_t numbers[4]) {
  size_t at = 0;
  for (int i = 0; i < 4; ++i) {
    size_t end = text.find('.', at);
    if ((end == std::string::npos) != (i == 3)) return false;
    // substr with npos takes the rest of the text for the last part.
    std::string digits = text.substr(at, end == std::string::npos ? end : end - at);
    // Capping a part at five digits means stoul cannot overflow before the range test.
    if (digits.empty() || digits.size() > 5 ||
        digits.find_first_not_of("0123456789") != std::string::npos ||
        std::stoul(digits) > 0xFFFF) {
      return false;
    }
    numbers[i] = static_cast<uint16_t>(std::stoul(digits));
    // After the fourth part end is npos and at wraps to 0, but the loop ends there.
    at = end + 1;
  }
  return true;
}

// Builds the 52-byte fixed part, then a StringFileInfo with one table, 040904B0, holding the given
// keys in kVersionKeys order, and then a VarFileInfo. Keys outside the six are ignored, and absent
// ones are left out.
std::string VersionResource(const std::vector<VersionField>& fields) {
  std::string fixed(52, '\0');
  Put32(fixed, 0, 0xFEEF04BDu);  // signature
  Put32(fixed, 4, 0x00010000u);  // structure version 1.0
  // Offsets 8 and 16 of the fixed part hold the file and product versions, as two dwords each.
  PutVersionNumbers(fields, "FileVersion", "ProductVersion", &fixed, 8);
  PutVersionNumbers(fields, "ProductVersion", "FileVersion", &fixed, 16);
  Put32(fixed, 24, 0x3F);  // flags mask; no flags
  Put32(fixed, 32, 0x4);   // VOS__WINDOWS32
  Put32(fixed, 36, 0x1);   // VFT_APP
  std::string strings;
  for (const char* key : kVersionKeys) {
    const std::string* value = FieldValue(fields, key);
    if (!value) continue;
    std::string text;
    AppendUtf16(*value, &text);
    // The value length counts UTF-16 units, including the terminating 0: "Acme" gives 10 bytes, 5
    // units.
    strings += VersionBlock(key, text, static_cast<uint16_t>(text.size() / 2), true);
    Align4(&strings);
  }
  std::string translation(4, '\0');
  Put16(translation, 0, static_cast<uint16_t>(kUsEnglish));
  // Code page 1200 is 0x04B0, which with 0x0409 spells the table name 040904B0.
  Put16(translation, 2, 1200);  // UTF-16
  std::string children =
      VersionBlock("StringFileInfo", "", 0, true, VersionBlock("040904B0", "", 0, true, strings));
  Align4(&children);
  children += VersionBlock("VarFileInfo", "", 0, true,
                           VersionBlock("Translation", translation, 4, false));
  // The root's value is binary, so its value length is the fixed part's byte size, 52.
  return VersionBlock("VS_VERSION_INFO", fixed, 52, false, children);
}

StubImage WithResources(const StubImage& stub, const ResourceRequest& request) {
  const std::string& image = stub.bytes;
  PeLayout pe = ReadLayout(image, stub.ntHeaders);
  const Section& resources = pe.sections[pe.resources];
  if (uint64_t{resources.rawOffset} + resources.rawSize > image.size()) {
    RefuseStub("its resource section lies outside the file");
  }
  // Only the smaller of the raw and virtual sizes is parsed, so that the bytes read are both in
  // the file and within the section.
  std::string oldSection = image.substr(resources.rawOffset,
                                        std::min(resources.rawSize, resources.virtualSize));
  ResourceTable table;
  uint32_t ids[3] = {};
  // ids is scratch space for the walk, with each level writing its slot before going deeper.
  ReadDirectory(oldSection, resources.rva, 0, 0, ids, &table);
  // Without an icon in the request, the stub's own icon records stay as they were read.
  if (!request.icon.empty()) {
    PutIconRecords(request, &table);
  }
  if (!request.version.empty()) {
    table.erase(kVersionType);
    table[kVersionType][1][kUsEnglish] = VersionResource(request.version);
  }
  // The new section keeps the old RVA, so the data entries point into it as written.
  std::string section = WriteResourceSection(table, resources.rva);

  uint32_t nt = pe.nt, fileAlignment = Get32(image, nt + kFileAlignment);
  uint32_t sectionAlignment = Get32(image, nt + kSectionAlignment);
  // Everything before the resource section is copied unchanged, and the section headers within it
  // are patched below.
  std::string out = image.substr(0, resources.rawOffset);
  // The sections from the resources on, one after the other, in the file
  // and in memory.
  uint32_t rawOffset = resources.rawOffset, rva = resources.rva;
  // The change in raw bytes over the rewritten sections, which is added to the initialized-data
  // size.
  int64_t rawGrowth = 0;
  for (size_t i = pe.resources; i < pe.sections.size(); ++i) {
    const Section& old = pe.sections[i];
    std::string bytes = i == pe.resources ? section : image.substr(old.rawOffset, old.rawSize);
    uint32_t virtualSize = i == pe.resources ? static_cast<uint32_t>(section.size()) : old.virtualSize;
    // Each raw size is rounded up to the file alignment. The relocations keep their virtual size,
    // while the resources take the new section's length.
    uint32_t rawSize = AlignUp(bytes.size(), fileAlignment);
    bytes.resize(rawSize, '\0');
    out += bytes;
    rawGrowth += int64_t{rawSize} - old.rawSize;
    Put32(out, old.header + kVirtualSize, virtualSize);
    Put32(out, old.header + kVirtualAddress, rva);
    Put32(out, old.header + kRawSize, rawSize);
    Put32(out, old.header + kRawOffset, rawOffset);
    // ReadLayout allowed only the relocations after the resources, so the relocation directory
    // follows them to their new RVA.
    if (i > pe.resources) Put32(out, nt + kDirectories + 8 * kRelocationDirectory, rva);
    rawOffset += rawSize;
    // Each following section starts at the next section-alignment boundary: resources at 0x2000 of
    // 0x1234 bytes put the relocations at 0x4000. After the loop, rva is the end of the image.
    rva = AlignUp(uint64_t{rva} + virtualSize, sectionAlignment);
  }
  // The resource directory keeps its RVA; only its size changes.
  Put32(out, nt + kDirectories + 8 * kResourceDirectory + 4, static_cast<uint32_t>(section.size()));
  Put32(out, nt + kImageSize, rva);
  Put32(out, nt + kInitializedDataSize,
        static_cast<uint32_t>(Get32(image, nt + kInitializedDataSize) + rawGrowth));
  // A checksum over the stub alone would not hold once the payload follows;
  // 0 says none, and signing writes the file's own.
  Put32(out, nt + kCheckSum, 0);
  return ParseStub(std::move(out));
}
