/*
 * Tests the resource rewriting on a small hand-built stub with a data section, a resource section
 * holding one manifest record and a relocation section. The result is read back with a PE reader
 * of the test's own, so the checks do not rest on the code under test. The file also covers
 * ParseIcon's refusals, the forms ParseFourNumbers accepts, and where VersionResource puts its
 * numbers and strings.
 */
#include "builder/pe_resources.h"

#include <map>
#include <tuple>

#include <gtest/gtest.h>

#include "builder/build_error.h"
#include "builder/little_endian.h"
#include "builder/test_support.h"
#include "tests/support/pe_headers.h"

namespace {

using namespace std::string_literals;

// --- a PE reader of the test's own ------------------------------------------

const uint32_t kNt = 0x80, kOptional = kNt + 24, kSections = kOptional + 0xE0;

struct SectionView { std::string name; uint32_t rva, virtualSize, rawOffset, rawSize; };

std::vector<SectionView> Sections(const std::string& image) {
  std::vector<SectionView> sections;
  for (uint32_t i = 0; i < Get16(image, kNt + 6); ++i) {
    uint32_t at = kSections + 40 * i;
    // c_str stops the 8-byte name at its first NUL, so ".data" padded with NULs reads back as
    // ".data".
    sections.push_back({image.substr(at, 8).c_str(), Get32(image, at + 12), Get32(image, at + 8),
                        Get32(image, at + 20), Get32(image, at + 16)});
  }
  return sections;
}

// The bytes at an RVA, through the section that holds them.
std::string AtRva(const std::string& image, uint32_t rva, uint32_t size) {
  for (const SectionView& s : Sections(image)) {
    // Only the virtual extent counts, so an RVA in the gap left by section alignment matches no
    // section and fails the test.
    if (rva >= s.rva && rva + size <= s.rva + s.virtualSize) {
      return image.substr(s.rawOffset + (rva - s.rva), size);
    }
  }
  ADD_FAILURE() << "RVA " << rva << " is in no section";
  return "";
}

using Records = std::map<std::tuple<uint32_t, uint32_t, uint32_t>, std::string>;

Records ResourceRecords(const std::string& image) {
  // Data directory entry 2 (the resources) sits at 96 + 2 * 8 = 112 into the optional header, as
  // RVA then size.
  uint32_t root = Get32(image, kOptional + 96 + 16), size = Get32(image, kOptional + 96 + 20);
  std::string tree = AtRva(image, root, size);
  Records records;
  // Reads only the id-entry count at offset 14, which is where DirectoryHeader puts every entry.
  auto entries = [&](uint32_t at) {
    std::vector<std::pair<uint32_t, uint32_t>> list;
    for (uint32_t i = 0; i < Get16(tree, at + 14); ++i)
      list.push_back({Get32(tree, at + 16 + 8 * i), Get32(tree, at + 20 + 8 * i) & 0x7FFFFFFF});
    return list;
  };
  for (auto [type, names] : entries(0))
    for (auto [id, languages] : entries(names))
      for (auto [language, record] : entries(languages))
        records[{type, id, language}] = AtRva(image, Get32(tree, record), Get32(tree, record + 4));
  return records;
}

// --- a stub with data, resources (a manifest) and relocations -----------------

const std::string kManifest = "<assembly>level=\"asInvoker\"           </assembly>";
const std::string kRelocations = "relocation entries";

// Every section gets a raw size of 0x200, one file-alignment unit; size is the virtual size.
void PutSection(std::string* image, int index, const char* name, uint32_t rva, uint32_t raw,
                uint32_t size) {
  uint32_t at = kSections + 40 * index;
  image->replace(at, 8, std::string(name) + std::string(8 - strlen(name), '\0'));
  Put32(*image, at + 8, size);
  Put32(*image, at + 12, rva);
  Put32(*image, at + 16, 0x200);
  Put32(*image, at + 20, raw);
}

// Three sections, at RVAs 0x1000, 0x2000 and 0x3000 and file offsets 0x200, 0x400 and 0x600. The
// resource directory spans the 0x58-byte tree plus the manifest, and the relocation directory
// points at the third section.
std::string StubWithResources() {
  std::string image(0x800, '\0');
  WritePeHeaders(&image, kNt, 0x1000);
  Put16(image, kNt + 6, 3);
  Put32(image, kOptional + 8, 0x600);     // initialized data
  Put32(image, kOptional + 32, 0x1000);   // section alignment
  Put32(image, kOptional + 36, 0x200);    // file alignment
  Put32(image, kOptional + 56, 0x4000);   // image size
  Put32(image, kOptional + 64, 0x1234);   // checksum
  // Sixteen data directories, so that both the resource and relocation entries exist.
  Put32(image, kOptional + 92, 16);
  Put32(image, kOptional + 96 + 16, 0x2000);
  Put32(image, kOptional + 96 + 20, 0x58 + kManifest.size());
  Put32(image, kOptional + 96 + 40, 0x3000);
  Put32(image, kOptional + 96 + 44, kRelocations.size());
  PutSection(&image, 0, ".data", 0x1000, 0x200, 0x100);
  PutSection(&image, 1, ".rsrc", 0x2000, 0x400, 0x58 + kManifest.size());
  PutSection(&image, 2, ".reloc", 0x3000, 0x600, kRelocations.size());
  image.replace(0x200, kConfigMarkerLength, SFX_CONFIG_MARKER);
  // Type 24 -> id 1 -> language 0x409 -> the record at 0x48, data at 0x58.
  std::string tree(0x58, '\0');
  // The directories at 0x00, 0x18 and 0x30 each have one id entry.
  for (uint32_t dir : {0x00u, 0x18u, 0x30u}) Put16(tree, dir + 14, 1);
  Put32(tree, 0x10, 24), Put32(tree, 0x14, 0x80000018);
  Put32(tree, 0x28, 1), Put32(tree, 0x2C, 0x80000030);
  Put32(tree, 0x40, 0x409), Put32(tree, 0x44, 0x48);
  // The data RVA 0x2058 is the section's 0x2000 plus the data's 0x58 in the tree, matching the
  // manifest's place at file offset 0x400 + 0x58.
  Put32(tree, 0x48, 0x2058), Put32(tree, 0x4C, kManifest.size());
  image.replace(0x400, tree.size(), tree);
  image.replace(0x458, kManifest.size(), kManifest);
  image.replace(0x600, kRelocations.size(), kRelocations);
  return image;
}

// An .ico file of the (width, image bytes) images.
std::string Ico(const std::vector<std::pair<int, std::string>>& images) {
  // Planes and bit count are left 0, so ParseIcon's FillDepth must supply them. Width and height
  // share one byte, so a width of 0 stands for 256.
  std::string ico(6 + 16 * images.size(), '\0');
  Put16(ico, 2, 1);
  Put16(ico, 4, images.size());
  for (size_t i = 0; i < images.size(); ++i) {
    ico[6 + 16 * i] = ico[7 + 16 * i] = static_cast<char>(images[i].first & 0xFF);
    Put32(ico, 6 + 16 * i + 8, images[i].second.size());
    // ico.size() is read before the image is appended, so it is this image's offset.
    Put32(ico, 6 + 16 * i + 12, ico.size());
    ico += images[i].second;
  }
  return ico;
}

// A 40-byte info header (size 40, planes 1, bit count at 14) followed by 64 filler bytes, which is
// all FillDepth reads.
std::string Bitmap(int bits) {
  std::string header(40 + 64, 'b');
  Put32(header, 0, 40);
  Put16(header, 12, 1);
  Put16(header, 14, bits);
  return header;
}

// The eight-byte PNG signature followed by filler.
const std::string kPng = "\x89PNG\r\n\x1a\n"s + std::string(60, 'p');

TEST(WithResources, WritesIconsAndVersionKeepsTheManifestAndMovesTheRelocations) {
  StubImage stub = ParseStub(StubWithResources());
  // A 16-pixel 32-bit bitmap, a 32-pixel 8-bit bitmap and a PNG of width 0, with a non-ASCII
  // product name so that UTF-16 is exercised.
  ResourceRequest request{Ico({{16, Bitmap(32)}, {32, Bitmap(8)}, {0, kPng}}),
                          {{"ProductName", "Acme ✓"}, {"ProductVersion", "2.1.0.7"}}};
  StubImage rewritten = WithResources(stub, request);
  const std::string& image = rewritten.bytes;

  Records records = ResourceRecords(image);
  EXPECT_EQ(records.at({24, 1, 0x409}), kManifest);
  // Icon ids follow the ico order, from 1.
  EXPECT_EQ(records.at({3, 1, 0x409}), Bitmap(32));
  EXPECT_EQ(records.at({3, 3, 0x409}), kPng);
  std::string group = records.at({14, 1, 0x409});
  ASSERT_EQ(group.size(), 6u + 3 * 14);
  EXPECT_EQ(Get16(group, 4), 3u);
  // Group entries are 14 bytes after the 6-byte header, with the bit count at 6 within an entry
  // and the id at 12.
  EXPECT_EQ(Get16(group, 6 + 14 + 6), 8u);        // the bitmap's depth
  EXPECT_EQ(Get16(group, 6 + 28 + 6), 32u);       // a PNG: 32 bits
  EXPECT_EQ(Get16(group, 6 + 28 + 12), 3u);       // its icon's id
  EXPECT_EQ(records.at({16, 1, 0x409}), VersionResource(request.version));

  std::vector<SectionView> sections = Sections(image);
  ASSERT_EQ(sections.size(), 3u);
  const SectionView &resources = sections[1], &relocations = sections[2];
  // The resource section stays where it was; only its size and what follows may change.
  EXPECT_EQ(resources.rawOffset, 0x400u);
  EXPECT_EQ(relocations.rawOffset, resources.rawOffset + resources.rawSize);
  EXPECT_EQ(relocations.rva % 0x1000, 0u);
  EXPECT_GE(relocations.rva, resources.rva + resources.virtualSize);
  EXPECT_EQ(image.substr(relocations.rawOffset, kRelocations.size()), kRelocations);
  EXPECT_EQ(Get32(image, kOptional + 96 + 40), relocations.rva);
  EXPECT_EQ(Get32(image, kOptional + 96 + 20), resources.virtualSize);
  // The relocations are 18 bytes, below one 0x1000 unit, so the image ends one section-alignment
  // unit after their start.
  EXPECT_EQ(Get32(image, kOptional + 56), relocations.rva + 0x1000);
  // The old value of 0x600 gains each section's new raw size minus its old 0x200, which leaves the
  // data section's 0x200 plus the two new raw sizes.
  EXPECT_EQ(Get32(image, kOptional + 8), 0x200u + resources.rawSize + relocations.rawSize);
  EXPECT_EQ(Get32(image, kOptional + 64), 0u);
  EXPECT_EQ(image.size(), relocations.rawOffset + relocations.rawSize);
  EXPECT_EQ(rewritten.blockOffset, stub.blockOffset);
  // Bytes past the three section headers (kSections + 120) are untouched, while the section
  // headers themselves are rewritten.
  EXPECT_EQ(image.substr(0, 0x400).substr(kSections + 120),
            stub.bytes.substr(0, 0x400).substr(kSections + 120));

  // Once more over the result: the records are replaced, not added.
  StubImage again = WithResources(rewritten, {Ico({{48, Bitmap(4)}}), {}});
  Records after = ResourceRecords(again.bytes);
  EXPECT_EQ(after.count({3, 2, 0x409}), 0u);
  EXPECT_EQ(after.at({3, 1, 0x409}), Bitmap(4));
  EXPECT_EQ(after.at({16, 1, 0x409}), records.at({16, 1, 0x409}));
}

TEST(WithResources, RefusesAStubItCannotRewrite) {
  std::string named = StubWithResources();
  // File offset 0x410 is the name of the root's first entry, here given the high bit of a named
  // entry.
  Put32(named, 0x410, 0x80000040);
  std::string noResources = StubWithResources();
  // A resource directory RVA of 0 matches no section.
  Put32(noResources, kOptional + 96 + 16, 0);
  std::string sectionAfter = StubWithResources();
  // A relocation RVA of 0 makes the .reloc section fail the match.
  Put32(sectionAfter, kOptional + 96 + 40, 0);
  std::string outside = StubWithResources();
  // The data entry at 0x448 gets RVA 0x2FF0, 0xFF0 into the section and past the bytes that are
  // parsed.
  Put32(outside, 0x448, 0x2FF0);
  const std::pair<std::string, const char*> cases[] = {
      {named, "named records"},
      {noResources, "no resource section"},
      {sectionAfter, "other than the relocations"},
      {outside, "outside the section"},
  };
  for (const auto& [bytes, reason] : cases) {
    try {
      // A version-only request, so the section is rewritten without an icon.
      WithResources(ParseStub(bytes), {"", {{"ProductName", "x"}}});
      ADD_FAILURE() << reason;
    } catch (const BuildError& error) {
      EXPECT_NE(std::string(error.what()).find(reason), std::string::npos) << error.what();
    }
  }
}

TEST(ParseIcon, RefusesWhatIsNoUsableIcon) {
  std::string good = Ico({{16, Bitmap(32)}});
  std::string cursor = good;
  Put16(cursor, 2, 2);
  std::string outside = good;
  // An offset 4 bytes before the end makes offset plus size pass the end.
  Put32(outside, 6 + 12, good.size() - 4);
  std::string inDirectory = good;
  // Offset 4 lies inside the directory.
  Put32(inDirectory, 6 + 12, 4);
  const std::pair<std::string, const char*> cases[] = {
      {"", "no icon header"},
      {"GIF89a", "no icon header"},
      {cursor, "no icon header"},
      {good.substr(0, 6) + "\0\0"s, "its directory is cut off"},
      {Ico({}), "it holds no image"},
      {outside, "image 1 lies outside the file"},
      {inDirectory, "image 1 lies outside the file"},
      {Ico({{16, Bitmap(32)}, {32, "JPEG data of no kind"}}), "image 2 is neither a PNG nor a bitmap"},
      {Ico({{0, std::string(kMaxIconFileSize, 'x')}}), "at most 1048576 fit"},
  };
  for (const auto& [ico, reason] : cases) {
    try {
      ParseIcon(ico);
      ADD_FAILURE() << reason;
    } catch (const BuildError& error) {
      EXPECT_NE(std::string(error.what()).find(reason), std::string::npos) << error.what();
    }
  }
  EXPECT_EQ(ParseIcon(good).size(), 1u);
}

TEST(ParseFourNumbers, DottedQuadsBelow65536) {
  const std::pair<const char*, bool> cases[] = {
      {"1.2.3.4", true},   {"0.0.0.0", true},   {"65535.0.1.2", true},
      {"1.2.3", false},    {"1.2.3.4.5", false}, {"65536.0.0.0", false},
      {"1.2.3.x", false},  {"1..3.4", false},    {"", false},
      {"+1.2.3.4", false}, {" 1.2.3.4", false},  {"1.2.3.4 ", false},
  };
  for (const auto& [text, valid] : cases) {
    uint16_t numbers[4] = {};
    // ParseFourNumbers writes the parts it has read before failing, so each case gets a fresh,
    // zeroed array.
    EXPECT_EQ(ParseFourNumbers(text, numbers), valid) << text;
  }
}

// The fixed part: FILEVERSION and PRODUCTVERSION, each standing in for the
// other; the strings as UTF-16 after their keys.
TEST(VersionResource, FixedNumbersAndStrings) {
  std::string resource = VersionResource({{"FileVersion", "1.2.3.4"}, {"CompanyName", "Acme"}});
  // The root block's length covers the whole resource.
  EXPECT_EQ(Get16(resource, 0), resource.size());
  // The fixed part starts at 40: the 6-byte head plus "VS_VERSION_INFO" with its NUL in UTF-16 (32
  // bytes) is 38, aligned up to 40.
  ASSERT_EQ(Get32(resource, 40), 0xFEEF04BDu);
  // Offset 48 is 8 into the fixed part: the file version's first dword, with 1.2 as 0x00010002.
  EXPECT_EQ(Get32(resource, 48), 0x00010002u);
  EXPECT_EQ(Get32(resource, 52), 0x00030004u);
  EXPECT_EQ(Get32(resource, 56), 0x00010002u);  // product version from the file's
  auto utf16 = [](const std::string& ascii) {
    std::string wide;
    for (char c : ascii) wide += std::string{c, '\0'};
    return wide;
  };
  size_t key = resource.find(utf16("CompanyName\0"s));
  ASSERT_NE(key, std::string::npos);
  // The value starts at the first 4-byte boundary after the key's 24 bytes: 11 characters and a
  // NUL in UTF-16.
  EXPECT_EQ(resource.find(utf16("Acme\0"s), key), (key + 24 + 3) / 4 * 4);
  EXPECT_NE(resource.find(utf16("040904B0")), std::string::npos);
  // A ProductVersion of two numbers is refused, even with no FileVersion given.
  EXPECT_THROW(VersionResource({{"ProductVersion", "1.2"}}), BuildError);
}

}  // namespace
