// WinZip AES entries through the walker: decryption, the password check, the
// authentication code and what a damaged entry leaves behind.
#include <filesystem>
#include <string>
#include <vector>

#include "decode/winzip_aes.h"
#include "extract/session.h"
#include "extract/walker.h"
#include "base/abort.h"
#include "base/process_state.h"
#include "base/report.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/zip_writer.h"

class AesEntriesTest : public EngineTest {};

static ZipEntryRecipe AesEntry(const std::string& name, const std::string& data,
                               int method, int strength, int version = 2) {
  ZipEntryRecipe entry;
  entry.name = name;
  entry.data = data;
  entry.method = method;
  entry.password = "pass word";
  entry.aesStrength = strength;
  entry.aesVersion = version;
  return entry;
}

const char kNotAuthentic[] = "ZIP damaged: file %s failed its authentication check";

const char kDoesNotFit[] =
    "The password does not fit this file, which was encrypted with another one";

static std::string NotAuthenticFor(const std::string& path) {
  std::string text = kNotAuthentic;
  return text.replace(text.find("%s"), 2, path);
}

// The box a case expects, for the file at path.
static std::string BoxFor(const char* box, const std::string& path) {
  if (box == kNotAuthentic) return NotAuthenticFor(path);
  if (box == kDoesNotFit) return box + (": " + path);
  return box;
}

TEST_F(AesEntriesTest, EveryStrengthVersionAndMethodDecrypts) {
  std::vector<ZipEntryRecipe> entries;
  for (int strength = 1; strength <= 3; strength++)
    for (int version = 1; version <= 2; version++)
      for (int method : {0, 8}) {
        std::string name = std::to_string(strength) + std::to_string(version) +
                           std::to_string(method);
        // Over several 2 KB chunks, cut anywhere in a keystream block.
        std::string data = method ? TextBytes(7000, strength) : NoiseBytes(5001, version);
        entries.push_back(AesEntry(name, data, method, strength, version));
      }
  entries.push_back(AesEntry("empty", "", 0, 3));
  SetPassword("pass word");
  UseImage(BuildZip(entries));
  ASSERT_EQ(0, Run()) << LastBox();
  for (const ZipEntryRecipe& e : entries) EXPECT_EQ(e.data, ReadOut(e.name)) << e.name;
  EXPECT_EQ(entries.size(), g_session.filesExtracted);
}

// ZIP64 sizes count the salt, check value and code as 32-bit ones do; the
// AES field comes after the ZIP64 one, and a descriptor has 8-byte sizes.
TEST_F(AesEntriesTest, Zip64SizesCountTheEncryption) {
  std::vector<ZipEntryRecipe> entries;
  for (bool descriptor : {false, true}) {
    ZipEntryRecipe entry = AesEntry(descriptor ? "d.txt" : "z.txt", TextBytes(3000), 8, 3);
    entry.zip64 = true;
    entry.descriptor = descriptor;
    entry.localCrcZero = false;
    entries.push_back(entry);
  }
  SetPassword("pass word");
  UseImage(BuildZip(entries));
  ASSERT_EQ(0, Run()) << LastBox();
  for (const ZipEntryRecipe& e : entries) EXPECT_EQ(e.data, ReadOut(e.name)) << e.name;
}

TEST_F(AesEntriesTest, WrongOrMissingPasswordWritesNothing) {
  struct Case { const char* password; const char* box; } cases[] = {
      {nullptr, "No password specified"},
      {"pass Word", "Incorrect password specified"},
  };
  for (const Case& c : cases) {
    if (c.password) SetPassword(c.password);
    UseImage(BuildZip({AesEntry("a.txt", "alpha", 8, 3)}));
    EXPECT_EQ(kAbortFailed, Run());
    EXPECT_EQ(c.box, LastBox());
    EXPECT_FALSE(OutExists("a.txt"));
  }
}

// One bit flipped in the second of two entries: whatever part it hits, the
// entry is not kept nor counted. A damaged salt or check value cannot be
// told from another password: after an entry the password opened, the
// entry is named as one it does not fit.
TEST_F(AesEntriesTest, OneFlippedBitIsFound) {
  const ZipEntryRecipe first = AesEntry("first.txt", TextBytes(3000), 8, 1);
  const ZipEntryRecipe second = AesEntry("second.bin", NoiseBytes(4100), 0, 3);
  const uint32_t kSalt = 0, kCheck = 16, kData = 18, kDataEnd = 18 + 4100, kCode = kDataEnd;
  struct Case { const char* part; bool inFirst; uint32_t at; const char* box; } cases[] = {
      {"salt", false, kSalt + 5, kDoesNotFit},
      {"check value", false, kCheck + 1, kDoesNotFit},
      {"data, first byte", false, kData, kNotAuthentic},
      {"data, last byte", false, kDataEnd - 1, kNotAuthentic},
      {"code", false, kCode + 9, kNotAuthentic},
      {"first entry's salt", true, kSalt, "Incorrect password specified"},
      {"first entry's check value", true, 8, "Incorrect password specified"},
      {"first entry's data", true, 10 + 100, kNotAuthentic},
  };
  SetPassword("pass word");
  const std::string clean = BuildZip({first, second});
  const size_t kLocalHeader = 30, kAesField = 11;
  const size_t firstData = kLocalHeader + first.name.size() + kAesField;
  const size_t secondData =
      BuildZip({first}, false).size() + kLocalHeader + second.name.size() + kAesField;
  for (const Case& c : cases) {
    std::filesystem::remove_all(OutPath(""));
    ResetSession();
    std::string archive = clean;
    archive[(c.inFirst ? firstData : secondData) + c.at] ^= 0x10;
    UseImage(archive);
    EXPECT_EQ(kAbortFailed, Run()) << c.part;
    const ZipEntryRecipe& hit = c.inFirst ? first : second;
    std::string expected = BoxFor(c.box, TargetPath(hit.name));
    EXPECT_EQ(expected, LastBox().substr(0, expected.size())) << c.part;
    EXPECT_FALSE(OutExists(hit.name)) << c.part;
    EXPECT_EQ(c.inFirst ? 0u : 1u, g_session.filesExtracted) << c.part;
    EXPECT_EQ(!c.inFirst, OutExists(first.name)) << c.part;
  }
}

// AE-1 is checked by its CRC as well; AE-2 stores none and its field is not
// read.
TEST_F(AesEntriesTest, CrcChecks) {
  ZipEntryRecipe ae1 = AesEntry("one.txt", "data", 8, 2, 1);
  ae1.crcOverride = true;
  ae1.crc = 0x1234;
  ZipEntryRecipe ae2 = AesEntry("two.txt", "data", 8, 2, 2);
  ae2.crcOverride = true;
  ae2.crc = 0x1234;
  SetPassword("pass word");
  UseImage(BuildZip({ae2}));
  EXPECT_EQ(0, Run()) << LastBox();
  UseImage(BuildZip({ae1}));
  EXPECT_EQ(kAbortFailed, Run());
  EXPECT_EQ(0u, LastBox().find("ZIP damaged: file " + TargetPath("one.txt") + ": Bad CRC"))
      << LastBox();
}

// Method 99 whose AES field is missing or not understood is refused before
// the password is tried, as is an entry too short for its salt, check value
// and code.
TEST_F(AesEntriesTest, MalformedEntriesAreRefusedBeforeWriting) {
  struct Case { const char* what; int fieldByte; char value; const char* box; } cases[] = {
      {"no field", 0, 0x02, "Unsupported compression method"},  // id 0x9902
      {"version 3", 4, 3, "Unsupported compression method"},
      {"vendor AF", 7, 'F', "Unsupported compression method"},
      {"strength 4", 8, 4, "Unsupported compression method"},
      {"field size 6", 2, 6, "Unsupported compression method"},
  };
  SetPassword("pass word");
  const ZipEntryRecipe entry = AesEntry("m.txt", "data", 0, 1);
  const std::string clean = BuildZip({entry});
  const size_t field = 30 + entry.name.size();
  for (const Case& c : cases) {
    std::string archive = clean;
    archive[field + c.fieldByte] = c.value;
    UseImage(archive);
    EXPECT_EQ(kAbortFailed, Run()) << c.what;
    EXPECT_EQ(c.box + (": " + TargetPath("m.txt")), LastBox()) << c.what;
    EXPECT_FALSE(OutExists("m.txt")) << c.what;
  }
  ZipEntryRecipe tooShort = entry;
  tooShort.compressedOverride = true;
  tooShort.compressed = "";
  std::string archive = BuildZip({tooShort});
  archive[18] = 8 + 2 + 9;  // the local header's compressed size, one short
  UseImage(archive);
  EXPECT_EQ(kAbortFailed, Run());
  EXPECT_EQ(0u, LastBox().find(NotAuthenticFor(TargetPath("m.txt")))) << LastBox();
  EXPECT_FALSE(OutExists("m.txt"));
}

TEST_F(AesEntriesTest, TraditionalAndAesEntriesShareThePassword) {
  ZipEntryRecipe traditional;
  traditional.name = "old.txt";
  traditional.data = TextBytes(3000);
  traditional.password = "pass word";
  SetPassword("pass word");
  UseImage(BuildZip({traditional, AesEntry("new.txt", "new", 8, 3), traditional}));
  EXPECT_EQ(0, Run()) << LastBox();
  EXPECT_EQ("new", ReadOut("new.txt"));
  EXPECT_EQ(traditional.data, ReadOut("old.txt"));
  // The keys are wiped when the run ends.
  const uint8_t* key = g_session.aes.aes.roundKeys;
  EXPECT_EQ(std::string(sizeof g_session.aes.aes.roundKeys, '\0'),
            std::string((const char*)key, sizeof g_session.aes.aes.roundKeys));
}

// Entries encrypted with two passwords: the one typed opens the first, and
// the second is named as one it does not fit, a password failure (exit 5).
TEST_F(AesEntriesTest, SecondPasswordIsNamedAsNotFitting) {
  ZipEntryRecipe other = AesEntry("other.txt", "other", 8, 3);
  other.password = "another";
  SetPassword("pass word");
  g_process.exitCode = kExitSuccess;
  UseImage(BuildZip({AesEntry("one.txt", "one", 8, 3), other}));
  EXPECT_EQ(kAbortFailed, Run());
  EXPECT_EQ(kExitBadPassword, g_process.exitCode);
  EXPECT_EQ(BoxFor(kDoesNotFit, TargetPath("other.txt")), LastBox());
  EXPECT_EQ("one", ReadOut("one.txt"));
  EXPECT_FALSE(OutExists("other.txt"));
}
