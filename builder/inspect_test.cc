// mksfx --list and --verify on self-extractors made by the real program from
// the real stub.
#include "builder/inspect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <sstream>

#include "builder/little_endian.h"
#include "builder/test_support.h"
#include "payload/config_marker_search.h"
#include "tests/support/zip_writer.h"

namespace {

namespace fs = std::filesystem;

// The stub is looked for next to the built mksfx. Every fixture test skips when it is absent.
const fs::path kStub = fs::path(MKSFX_PATH).parent_path() / "sfxstub.exe";

// A final line without a newline still counts, and no empty line is added after the last newline.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Whole-line match, so a line that merely starts with the text does not count.
bool HasLine(const std::string& text, const std::string& line) {
  for (const std::string& each : Lines(text)) {
    if (each == line) return true;
  }
  return false;
}

class Inspect : public testing::Test {
 protected:
  // zip -r adds docs/ itself as an entry, so the archive holds four entries. secret.txt is stored
  // (-0) with a password, which makes it the only encrypted one.
  void SetUp() override {
    if (!fs::exists(kStub)) GTEST_SKIP() << "no stub built at " << kStub;
    fs::create_directory(folder_ / "docs");
    WriteFile(folder_ / "docs/readme.txt", "Read me.\n");
    std::string data;
    for (int i = 0; i < 20000; ++i) data += std::to_string(i % 977) + ",";
    WriteFile(folder_ / "data.bin", data);
    WriteFile(folder_ / "secret.txt", "the secret\n");
    // Encrypted and plain entries, a folder, stored and deflated data.
    ASSERT_EQ(Shell("zip -q -r made.zip docs data.bin && "
                    "zip -q -0 -P pw made.zip secret.txt"),
              0);
  }

  // Commands run inside the scratch folder.
  int Shell(const std::string& command, std::string* output = nullptr) {
    return RunShell(folder_.path(), command, output);
  }

  // Runs the real mksfx with `arguments`; returns its exit status.
  int Mksfx(const std::string& arguments, std::string* output = nullptr) {
    // MKSFX_PATH is spliced in as a string literal and single-quoted for the shell.
    return Shell("'" MKSFX_PATH "' " + arguments, output);
  }

  ScratchFolder folder_;
};

TEST_F(Inspect, ListShowsTheBlockTextsAndEntriesInWalkOrder) {
  ASSERT_EQ(Mksfx("--default-folder 'C:\\Out' --title 'My \"Demo\"' "
                  "--custom-title --auto-unzip --info '-win32 -le' "
                  "-o out.exe made.zip"),
            0);
  std::string listing;
  ASSERT_EQ(Mksfx("--list out.exe", &listing), 0) << listing;

  std::string image = ReadFile(folder_ / "out.exe");
  // The archive start depends on the stub's size, so it is read from the built file's block. It is
  // formatted as the listing does: 0x, then lowercase hex without padding.
  size_t block = FindConfigMarker(image.data(), image.size());
  ASSERT_NE(block, kNoConfigMarker);
  std::ostringstream start;
  start << "  archive start     0x" << std::hex
        << Get32(image, block + kFieldArchiveStart);
  // No startup message was given, so that string and the reserved one come out empty.
  for (const std::string& line :
       {start.str(),
        std::string("  flags             0x00000210 SFX_CUSTOM_TITLE "
                    "SFX_AUTO_UNZIP"),
        std::string("  complete mark     1"),
        std::string("  default folder    \"C:\\\\Out\""),
        std::string("  reserved          \"\""),
        std::string("  startup message   \"\""),
        std::string("  title             \"My \\\"Demo\\\"\""),
        std::string("  information text  \"-win32 -le\"")}) {
    EXPECT_TRUE(HasLine(listing, line)) << line << "\n" << listing;
  }

  // The oracle: Python's zipfile, from the central directory, in file order.
  std::string expected;
  // Python sorts the entries by local-header offset, which is the walk order, and prints them with
  // the listing's column widths. A method other than 0 or 8 would raise a KeyError there and fail
  // the assertion.
  ASSERT_EQ(Shell("python3 -c \"import zipfile\n"
                  "for i in sorted(zipfile.ZipFile('made.zip').infolist(),"
                  " key=lambda i: i.header_offset):\n"
                  "  m = {0: 'stored  ', 8: 'deflated'}[i.compress_type]\n"
                  "  e = 'ZipCrypto' if i.flag_bits & 1 else 'no'\n"
                  "  print(f'  {i.file_size:>10}  {i.compress_size:>10}  "
                  "{m}  {e:<12}  \\\"{i.filename}\\\"')\"",
                  &expected),
            0)
      << expected;
  std::vector<std::string> rows = Lines(expected);
  ASSERT_EQ(rows.size(), 4u);
  std::vector<std::string> lines = Lines(listing);
  auto header = std::find(lines.begin(), lines.end(),
                          "        size  compressed  method    encrypted     name");
  // After the column heading come the four rows, the count line, the sealed notice and its one
  // name. header + 8 must be the end, so nothing else may follow.
  ASSERT_LE(header + 6, lines.end()) << listing;
  EXPECT_EQ(std::vector<std::string>(header + 1, header + 5), rows);
  EXPECT_EQ(header[5].rfind("  4 entries; the walk ends at the end record", 0),
            0u) << header[5];
  ASSERT_LE(header + 8, lines.end()) << listing;
  EXPECT_EQ(header[6].rfind("  Not looked into: without the password", 0), 0u)
      << header[6];
  EXPECT_EQ(header[7], "    \"secret.txt\"");
  EXPECT_EQ(header + 8, lines.end()) << header[8];

  std::string verdict;
  // A clean file prints exactly one line and exits 0.
  EXPECT_EQ(Mksfx("--verify out.exe", &verdict), 0) << verdict;
  EXPECT_EQ(verdict, "out.exe: valid\n");
}

// The file to open, its parameters and the About text come after the five
// strings; a build names only a file entry that can be written.
TEST_F(Inspect, FileToOpenIsCheckedListedAndVerified) {
  ASSERT_EQ(Mksfx("--open docs/readme.txt --open-args '/q' --about 'By us' "
                  "-o out.exe made.zip"),
            0);
  std::string listing;
  ASSERT_EQ(Mksfx("--list out.exe", &listing), 0) << listing;
  for (const char* line : {"  information text  \"\"",
                           "  open command      \"docs/readme.txt\"",
                           "  open parameters   \"/q\"",
                           "  About text        \"By us\""}) {
    EXPECT_TRUE(HasLine(listing, line)) << line << "\n" << listing;
  }
  std::string verdict;
  EXPECT_EQ(Mksfx("--verify out.exe", &verdict), 0) << verdict;

  struct Refused {
    const char* options;
    const char* message;
  } refused[] = {
      {"--open missing.txt", "the archive has no entry of that name"},
      {"--open docs/", "it is a folder, not a file"},
      {"--open ../readme.txt", "parent folder"},
      {"--open 'docs\\readme.txt'", "forbids in names"},
      {"--open-args /q", "--open-args needs --open"},
  };
  // Each refused option must fail the build, print its message and leave no bad.exe behind.
  for (const Refused& r : refused) {
    std::string output;
    EXPECT_NE(Mksfx(std::string(r.options) + " -o bad.exe made.zip", &output), 0)
        << r.options;
    EXPECT_NE(output.find(r.message), std::string::npos) << output;
    EXPECT_FALSE(fs::exists(folder_ / "bad.exe")) << r.options;
  }
}

// The file to open is an entry's name as stored: UTF-8 beyond ASCII,
// whatever --codepage the texts are in, and without a leading "./".
TEST_F(Inspect, FileToOpenMayBeAnyEntryAndIsStoredAsItsName) {
  // Non-ASCII UTF-8 folder and file names; the archive is built straight from the in folder.
  fs::create_directories(folder_ / "in" / "Zo\xc3\xab");
  WriteFile(folder_ / "in" / "Zo\xc3\xab" / "\xe6\x97\xa5\xe6\x9c\xac.exe", "MZ");
  WriteFile(folder_ / "in" / "Setup.exe", "MZ");
  const struct {
    const char* options;
    std::string stored;
  } cases[] = {
      {"--open 'Zo\xc3\xab/\xe6\x97\xa5\xe6\x9c\xac.exe' --codepage 1252",
       "Zo\xc3\xab/\xe6\x97\xa5\xe6\x9c\xac.exe"},
      {"--open ./Setup.exe", "Setup.exe"},
      {"--open '.\\./Setup.exe' --installer", "Setup.exe"},
  };
  // The stored name must appear between two NULs, that is, as one whole header string. out.exe is
  // removed so the next case cannot pass on an old file.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options);
    std::string output;
    ASSERT_EQ(Mksfx(std::string(c.options) + " -o out.exe in", &output), 0) << output;
    std::string image = ReadFile(folder_ / "out.exe");
    EXPECT_NE(image.find('\0' + c.stored + '\0'), std::string::npos);
    EXPECT_EQ(Mksfx("--verify out.exe", &output), 0) << output;
    fs::remove(folder_ / "out.exe");
  }
  std::string output;
  // The error quotes the command with its leading ./ already removed.
  EXPECT_NE(Mksfx("--open ./missing.exe -o out.exe in", &output), 0);
  EXPECT_NE(output.find("--open missing.exe: cannot be opened after unzipping: "
                        "the archive has no entry of that name"),
            std::string::npos)
      << output;
}

// One way to damage a built file, and what --verify must then answer.
struct Damage {
  const char* what;
  const char* options;  // for building
  std::function<void(std::string&)> change;
  int status;           // of --verify
  const char* message;  // a part of what it prints
};

// The offset of the first marker in the image, the same one the program uses.
uint32_t BlockOf(const std::string& image) {
  return static_cast<uint32_t>(FindConfigMarker(image.data(), image.size()));
}

uint32_t ArchiveStart(const std::string& image) {
  return Get32(image, BlockOf(image) + kFieldArchiveStart);
}

// Only the low end-record word is set; the high word stays as it was built.
void SetFlagsAndEndRecord(std::string& image, uint32_t flags, uint32_t end) {
  Put32(image, BlockOf(image) + kFieldFlags, flags);
  Put32(image, BlockOf(image) + kFieldEndRecord, end);
}

// Each case builds with its options, alters the bytes, rewrites out.exe and expects its exit
// status and a fragment of the verdict.
const Damage kDamage[] = {
    {"intact", "", [](std::string&) {}, 0, "out.exe: valid"},
    {"one byte flipped in the stub's code", "",
     [](std::string& image) { image[0x600] ^= 0x10; }, 1,
     "the image CRC is"},
    {"one byte flipped in the payload header", "--info text",
     [](std::string& image) { image[ArchiveStart(image) - 2] ^= 1; }, 1,
     "the image CRC is"},
    {"file cut short", "",
     [](std::string& image) { image.resize(image.size() - 30); }, 1,
     "no end record at the recorded offset"},
    {"other entry point, PE headers outside the CRC", "--crc-skip-headers",
     [](std::string& image) {
       // The entry point moves by one in the PE header. With the headers outside the CRC, only the
       // entry-point check sees it.
       uint32_t at = Get32(image, kPeOffsetField) + kEntryPointField;
       Put32(image, at, Get32(image, at) + 1);
     },
     1, "the PE header's entry point is"},
    {"PE time stamp changed, headers outside the CRC", "--crc-skip-headers",
     [](std::string& image) { image[Get32(image, kPeOffsetField) + 8] ^= 1; }, 0,
     "out.exe: valid"},
    {"no image CRC", "--no-crc", [](std::string&) {}, 0,
     "note: no image CRC is recorded"},
    {"marked incomplete", "--incomplete", [](std::string&) {}, 1,
     "marked incomplete"},
    // The first disk of a spanned set carries the program and the first
    // volume's start; its block records no end record.
    {"spanned set", "--no-crc",
     [](std::string& image) {
       // The flags become spanned with .exe volumes and the end record 0. The file is cut to 100
       // bytes past the archive start, so only the note about skipped checks may appear.
       SetFlagsAndEndRecord(image, SFX_SPANNED | SFX_VOLUMES_EXE, 0);
       image.resize(ArchiveStart(image) + 100);
     },
     0, "note: a spanned set"},
    {"spanned flag on a whole archive", "--no-crc",
     [](std::string& image) {
       // The built nonzero end record is kept while SFX_SPANNED is set, the combination
       // VerifySelfExtractor rejects.
       uint32_t end = Get32(image, BlockOf(image) + kFieldEndRecord);
       SetFlagsAndEndRecord(image, SFX_SPANNED, end);
     },
     1, "the stub would ask for disk 1"},
    {"local header's time changed", "",
     [](std::string& image) { image[ArchiveStart(image) + 10] ^= 2; }, 1,
     "has another modification time"},
    {"not a self-extractor", "",
     [](std::string& image) { image = image.substr(ArchiveStart(image)); }, 1,
     "holds no configuration block"},
    {"file to open renamed", "--no-crc --open docs/readme.txt",
     [](std::string& image) { image[image.find("docs/readme.txt") + 14] = 'x'; },
     1, "\"docs/readme.txx\" cannot be opened after unzipping: the archive "
        "has no entry of that name"},
};

// out.exe is rebuilt for every case, so damage never carries over from one case to the next.
TEST_F(Inspect, VerifyFindsDamage) {
  for (const Damage& damage : kDamage) {
    SCOPED_TRACE(damage.what);
    ASSERT_EQ(Mksfx(std::string(damage.options) + " -o out.exe made.zip"), 0);
    std::string image = ReadFile(folder_ / "out.exe");
    damage.change(image);
    WriteFile(folder_ / "out.exe", image);
    std::string output;
    EXPECT_EQ(Mksfx("--verify out.exe", &output), damage.status) << output;
    EXPECT_NE(output.find(damage.message), std::string::npos) << output;
  }
}

}  // namespace

namespace {

// On a terminal that takes UTF-8 names are text, elsewhere escaped bytes.
TEST(ListSelfExtractor, ShowsUtf8NamesAsTextWhenAsked) {
  ScratchFolder folder;
  // A synthetic stub and an in-process build need neither the real stub nor a shell.
  WriteFile(folder / "stub.exe", SyntheticStub());
  std::string utf8 = "\xc3\x9c" "bung-\xe2\x82\xac.txt";
  ZipEntryRecipe flagged, dos;
  flagged.name = utf8, flagged.data = "u", flagged.utf8Name = true;
  dos.name = "raw-\x82.txt", dos.data = "r";  // code page 437: raw-é.txt
  WriteFile(folder / "names.zip", BuildZip({flagged, dos}));
  MakeSelfExtractor(RequestIn(folder, "names.zip"));
  // Without utf8Text both names are escaped byte by byte; with it they appear as text. Either way,
  // the code page 437 name is shown converted to UTF-8.
  const std::pair<bool, std::vector<std::string>> kCases[] = {
      {false, {"\"\\xc3\\x9cbung-\\xe2\\x82\\xac.txt\"", "\"raw-\\xc3\\xa9.txt\""}},
      {true, {"\"" + utf8 + "\"", "\"raw-\xc3\xa9.txt\""}},
  };
  for (const auto& [utf8Text, names] : kCases) {
    std::ostringstream listing;
    ListSelfExtractor((folder / "out.exe").string(), listing, utf8Text);
    for (const std::string& name : names) {
      EXPECT_NE(listing.str().find(name), std::string::npos) << listing.str();
    }
    // The listing must end with a newline.
    EXPECT_EQ(listing.str().back(), '\n');
  }
}

}  // namespace
