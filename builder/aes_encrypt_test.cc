/*
 * Checks the AES helpers against hand-built extra fields, then builds self-extractors and extracts
 * them with the engine at SFXENGINE_PATH and with 7zz. The AesBuild fixture fills a scratch folder
 * with a synthetic stub, a source tree and two password files; each test builds out.exe there,
 * runs commands through RunShell and compares the extracted tree with diff -r.
 */
#include "builder/aes_encrypt.h"

#include <sstream>

#include <gtest/gtest.h>

#include "builder/inspect.h"
#include "builder/little_endian.h"
#include "builder/make_sfx.h"
#include "builder/test_support.h"

namespace fs = std::filesystem;

namespace {

// Prefixes the body with the 4-byte head FindAesField walks: the id, then the body's length.
std::string Field(uint16_t id, const std::string& body) {
  std::string head(4, '\0');
  Put16(head, 0, id);
  Put16(head, 2, static_cast<uint16_t>(body.size()));
  return head + body;
}

// version 2, "AE", strength 3, Deflate inside
const std::string kAesBody("\x02\x00" "AE" "\x03\x08\x00", 7);

TEST(AesField, ReadAsTheSelfExtractorReadsIt) {
  // Size 28 is the smallest strength-3 entry accepted here and 27 is one less. The two method-12
  // cases differ only in size: at 28 there is nothing to decode, at 29 the inner method is
  // refused. "cut short" keeps 6 of the 7 body bytes its head claims, so the field claims more
  // than is left.
  struct Case { const char* what; std::string extra; uint32_t size; const char* why; } cases[] = {
      {"valid", Field(0x9901, kAesBody), 28, ""},
      {"after another field", Field(0x5455, "12345") + Field(0x9901, kAesBody), 28, ""},
      {"empty entry, any method inside",
       Field(0x9901, std::string("\x02\x00" "AE" "\x03\x0C\x00", 7)), 28, ""},
      {"no field", Field(0x5455, "12345"), 28, "without a WinZip AES field"},
      {"cut short", Field(0x9901, kAesBody).substr(0, 10), 28, "without a WinZip AES field"},
      {"version 3", Field(0x9901, std::string("\x03\x00" "AE" "\x03\x08\x00", 7)), 28,
       "without a WinZip AES field"},
      {"strength 0", Field(0x9901, std::string("\x02\x00" "AE" "\x00\x08\x00", 7)), 28,
       "without a WinZip AES field"},
      {"too short for salt, check and code", Field(0x9901, kAesBody), 27, "too short"},
      {"bzip2 inside", Field(0x9901, std::string("\x02\x00" "AE" "\x03\x0C\x00", 7)), 29,
       "method 12 inside"},
  };
  for (const Case& c : cases) {
    std::string why = WhyAesEntryRefused(c.extra, c.size);
    // An empty why means the entry must be accepted; otherwise the refusal must contain that
    // phrase.
    if (*c.why == 0)
      EXPECT_EQ(why, "") << c.what;
    else
      EXPECT_NE(why.find(c.why), std::string::npos) << c.what << ": " << why;
  }
  EXPECT_EQ(EncryptionName(1, 99, Field(0x9901, kAesBody)), "AES-256 AE-2");
  EXPECT_EQ(EncryptionName(1, 8, ""), "ZipCrypto");
  EXPECT_EQ(EncryptionName(0, 8, ""), "no");
}

class AesBuild : public testing::Test {
 protected:
  void SetUp() override {
    WriteFile(folder_ / "stub.exe", SyntheticStub());
    fs::create_directories(folder_ / "src/sub");
    // A repetitive file, which the listing check below expects to be deflated; random.bin gives
    // data with no pattern.
    WriteFile(folder_ / "src/a.txt", std::string(5000, 'a') + "end\n");
    WriteFile(folder_ / "src/empty.txt", "");
    ASSERT_EQ(Shell("head -c 9000 /dev/urandom >src/sub/random.bin"), 0);
    WriteFile(folder_ / "password", "open sesame\n");
    // Differs from the right password only in the case of its last letter.
    WriteFile(folder_ / "wrong", "open sesamE\n");
  }
  int Shell(const std::string& command, std::string* output = nullptr) {
    return RunShell(folder_.path(), command, output);
  }
  // Runs the engine on out.exe with the password file into `into`.
  int Extract(const char* passwordFile, const char* into, std::string* output) {
    return Shell(std::string("'" SFXENGINE_PATH "' --password-file ") + passwordFile +
                     " out.exe " + into, output);
  }
  ScratchFolder folder_;
};

// Each entry gets its own salt, from the system's random source: two builds
// of the same folder differ, and both extract.
TEST_F(AesBuild, FolderEntriesAreAes256WithFreshSalts) {
  BuildRequest request = RequestIn(folder_, "src");
  request.encrypt = true;
  request.passwordFile = (folder_ / "password").string();
  MakeSelfExtractor(request);
  std::string first = ReadFile(folder_ / "out.exe");
  MakeSelfExtractor(request);
  EXPECT_NE(ReadFile(folder_ / "out.exe"), first);
  std::string output;
  // 7zz t checks the archive with 7-Zip's own reader and the right password.
  EXPECT_EQ(Shell("7zz t '-popen sesame' out.exe", &output), 0) << output;
  ASSERT_EQ(Extract("password", "engine", &output), 0) << output;
  EXPECT_EQ(Shell("diff -r src engine", &output), 0) << output;
  EXPECT_NE(Extract("wrong", "refused", &output), 0);
  // A wrong password must fail with the engine's message and leave a.txt unwritten.
  EXPECT_NE(output.find("Incorrect password specified"), std::string::npos) << output;
  EXPECT_FALSE(fs::exists(folder_ / "refused/a.txt"));
  std::ostringstream listing;
  ListSelfExtractor((folder_ / "out.exe").string(), listing);
  EXPECT_NE(listing.str().find("deflated  AES-256 AE-2  \"a.txt\""), std::string::npos)
      << listing.str();
  // The folder entry is listed as stored and unencrypted, while a.txt is deflated under AES.
  EXPECT_NE(listing.str().find("stored    no            \"sub/\""), std::string::npos)
      << listing.str();
}

// Archives 7-Zip encrypted, stored and deflated, at every strength.
TEST_F(AesBuild, SevenZipAesArchivesAreTaken) {
  for (const char* options : {"-mx0 -mem=AES128", "-mx5 -mem=AES192", "-mx9 -mem=AES256"}) {
    SCOPED_TRACE(options);
    // Cleared each round: 7zz a would add to an old in.zip, and diff would see files from an
    // earlier extraction.
    fs::remove_all(folder_ / "engine");
    fs::remove(folder_ / "in.zip");
    std::string output;
    ASSERT_EQ(Shell(std::string("cd src && 7zz a -tzip '-popen sesame' ") + options +
                        " ../in.zip . >/dev/null", &output), 0) << output;
    // The request carries no password: the archive's AES entries are taken as 7-Zip wrote them,
    // and only extraction needs the password.
    MakeSelfExtractor(RequestIn(folder_, "in.zip"));
    ASSERT_EQ(Extract("password", "engine", &output), 0) << output;
    EXPECT_EQ(Shell("diff -r src engine", &output), 0) << output;
  }
}

}  // namespace
