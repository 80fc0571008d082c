/*
 * Checks name normalisation end to end by building self-extractors from hand-made archives and
 * asking unzip, 7-Zip and the engine to test them. Refusals and the no-rewrite cases are checked
 * with direct calls instead. RawZip writes archives as tools without bit 11 do, with a chosen host
 * byte. Names scans the finished image for local or central header signatures to read each stored
 * name and its bit 11.
 */
#include "builder/archive_names.h"

#include <gtest/gtest.h>

#include <sstream>

#include "builder/build_error.h"
#include "builder/little_endian.h"
#include "builder/make_sfx.h"
#include "builder/test_support.h"
#include "tests/support/zip_writer.h"

namespace {

// One entry as RawZip writes it; host 0 is MS-DOS and 3 is Unix in the cases below.
struct RawEntry {
  std::string name;  // bytes as stored
  uint8_t host;      // high byte of "version made by"
  std::string extra;
  std::string data;
};

// A stored archive as other hosts' tools write it: names as raw bytes, no
// bit 11, the made-by host given, the extra field in both headers.
std::string RawZip(const std::vector<RawEntry>& entries) {
  std::vector<ZipEntryRecipe> recipes;
  for (const RawEntry& entry : entries) {
    ZipEntryRecipe recipe;
    recipe.name = entry.name;
    recipe.data = entry.data;
    // Method 0 (stored) puts each entry's data into the archive unchanged.
    recipe.method = 0;
    recipe.extra = entry.extra;
    recipe.madeByHost = entry.host;
    recipes.push_back(recipe);
  }
  return BuildZip(recipes);
}

// The name every test expects after conversion, written as UTF-8 bytes.
const std::string kUtf8 = "Gr\xC3\xBC\xC3\x9F" "e \xE2\x96\x91.txt";  // Grüße ░.txt

class ArchiveNames : public testing::Test {
 protected:
  // Builds a self-extractor from `archive` and returns what unzip lists,
  // after checking that unzip, 7-Zip and the engine accept it.
  std::string BuildAndList(const std::string& archive) {
    // Each test has its own scratch folder; the commands run there need unzip, 7zz and the engine
    // at SFXENGINE_PATH. The checks use EXPECT so the listing is returned even when one fails.
    WriteFile(folder_ / "stub.exe", SyntheticStub());
    WriteFile(folder_ / "in.zip", archive);
    BuildRequest request;
    request.stubPath = (folder_ / "stub.exe").string();
    request.archivePath = (folder_ / "in.zip").string();
    request.outputPath = (folder_ / "out.exe").string();
    MakeSelfExtractor(request);
    std::string output;
    EXPECT_EQ(RunShell(folder_.path(), "unzip -t out.exe", &output), 0) << output;
    EXPECT_EQ(RunShell(folder_.path(), "7zz t out.exe", &output), 0) << output;
    EXPECT_EQ(RunShell(folder_.path(), "'" SFXENGINE_PATH "' out.exe engine",
                       &output), 0) << output;
    // -Z1 prints one name per line, which the tests compare as a whole.
    RunShell(folder_.path(), "unzip -Z1 out.exe", &output);
    return output;
  }

  // Every local header's name, with whether bit 11 is set, in file order;
  // the same from the central directory.
  std::vector<std::pair<std::string, bool>> Names(const std::string& signature,
                                                  size_t nameSizeAt) {
    // Local headers have 30 fixed bytes with the flags at 6, central headers 46 with the flags at
    // 8; the callers pass the name-length field's place, 26 or 28. 0x800 is bit 11.
    std::string image = ReadFile(folder_ / "out.exe");
    std::vector<std::pair<std::string, bool>> names;
    size_t fixed = signature == "PK\3\4" ? 30 : 46;
    for (size_t at = image.find(signature); at != std::string::npos;
         at = image.find(signature, at + 4)) {
      uint16_t flags = Get16(image, at + (fixed == 30 ? 6 : 8));
      names.emplace_back(image.substr(at + fixed, Get16(image, at + nameSizeAt)),
                         (flags & 0x800) != 0);
    }
    return names;
  }

  ScratchFolder folder_;
};

TEST_F(ArchiveNames, CodePage437NamesFromAnMsDosHostBecomeUtf8) {
  // The second name is the code page 437 spelling of kUtf8 from an MS-DOS host; the ASCII name
  // must stay unflagged while the other gains bit 11 in both headers.
  std::string listing = BuildAndList(RawZip({
      {"plain.txt", 0, "", "plain"},
      {"Gr\x81\xE1" "e \xB0.txt", 0, "", "dos"},
  }));
  EXPECT_EQ(listing, "plain.txt\n" + kUtf8 + "\n");
  using NameList = std::vector<std::pair<std::string, bool>>;
  NameList expected{{"plain.txt", false}, {kUtf8, true}};
  EXPECT_EQ(Names("PK\3\4", 26), expected);
  EXPECT_EQ(Names("PK\1\2", 28), expected);
}

TEST_F(ArchiveNames, UnicodePathFieldWinsAndIsDropped) {
  const std::string latin1 = "Gr\xFC\xDF" "e.txt";
  std::string listing = BuildAndList(RawZip({
      {latin1, 3, UnicodePathField(latin1, kUtf8), "unix"},
      {"other.txt", 3, "", std::string(3000, 'o')},
  }));
  EXPECT_EQ(listing, kUtf8 + "\nother.txt\n");
  std::string image = ReadFile(folder_ / "out.exe");
  // The search covers the whole output image, stub included, so any copy of the field left in
  // either header fails the test.
  EXPECT_EQ(image.find(std::string("\x75\x70", 2)), std::string::npos);
  EXPECT_EQ(Names("PK\1\2", 28)[0], std::make_pair(kUtf8, true));
}

TEST_F(ArchiveNames, UndecidableOrTooLongNamesAreRefused) {
  struct Case {
    const char* what;
    std::vector<RawEntry> entries;
    const char* message;
  } cases[] = {
      {"Unix host, not UTF-8", {{"caf\xE9", 3, "", "x"}}, "cannot be told"},
      {"Unicode Path field for another name",
       {{"caf\xE9", 3, UnicodePathField("cafe", "caf\xC3\xA9"), "x"}},
       "cannot be told"},
      {"too long once in UTF-8",
       {{std::string(150, '\xB0'), 0, "", "x"}}, "450 bytes long in UTF-8"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    std::istringstream in(RawZip(test.entries));
    std::ostringstream out;
    try {
      // Called directly with the default code page 437.
      NormaliseArchiveNames(in, out);
      ADD_FAILURE() << "accepted";
    } catch (const BuildError& error) {
      EXPECT_NE(std::string(error.what()).find(test.message), std::string::npos)
          << error.what();
    }
  }
}

TEST_F(ArchiveNames, AsciiAndFlaggedArchivesAreLeftAlone) {
  // An ASCII name needs no rewrite whatever its host; the single byte 0x81 from an MS-DOS host
  // does.
  std::istringstream ascii(RawZip({{"a.txt", 3, "", "a"}}));
  EXPECT_FALSE(HasNamesToNormalise(ascii));
  std::istringstream dos(RawZip({{"\x81.txt", 0, "", "a"}}));
  EXPECT_TRUE(HasNamesToNormalise(dos));
}

TEST_F(ArchiveNames, DescriptorEntriesKeepTheirDataAndGetFilledHeaders) {
  // Info-ZIP writing to a pipe: bit 3, zero sizes in the local headers.
  WriteFile(folder_ / "dos.txt", "x");
  // The octal escape puts the byte 0x82 into the file name, and zip writes to a pipe, so it cannot
  // seek back and fill in the local headers.
  ASSERT_EQ(RunShell(folder_.path(),
                     "printf 'some text to deflate, some text to deflate' > "
                     "\"$(printf 'caf\\202.txt')\" && "
                     "zip -q -fz- - *.txt | cat > pipe.zip"), 0);
  // As if written on MS-DOS: the host byte of every central header.
  std::string archive = ReadFile(folder_ / "pipe.zip");
  for (size_t at = archive.find("PK\1\2"); at != std::string::npos;
       at = archive.find("PK\1\2", at + 4)) {
    // Byte 5 of a central header is the high byte of "version made by"; 0 makes the names read as
    // code page 437, where the listing below expects 0x82 to become é.
    archive[at + 5] = 0;
  }
  std::string listing = BuildAndList(archive);
  EXPECT_EQ(listing, "caf\xC3\xA9.txt\ndos.txt\n");
}

}  // namespace
