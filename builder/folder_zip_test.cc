/*
 * Checks MakeSelfExtractor from start to finish on a folder that SetUp lays out in a scratch
 * folder. External tools (unzip, 7-Zip) must test, list and extract the result, and the extracted
 * tree must equal the source. Encrypted builds must open with the right password alone and set the
 * stub's prompt flag. Refused passwords and refused folders must throw BuildError with a telling
 * message, while out.exe and the scratch folder's names stay as they were. ListFolder must report
 * several refusals in one message, in name order.
 */
#include "builder/folder_zip.h"

#include <gtest/gtest.h>

#include "builder/build_error.h"
#include "builder/little_endian.h"
#include "builder/make_sfx.h"
#include "builder/test_support.h"

namespace fs = std::filesystem;

namespace {

// At 200 bytes this is the longest name accepted; the refusal table's 201-byte name is the first
// one refused.
const std::string kLongName = std::string(196, 'n') + ".txt";  // 200 bytes
// The only name beyond ASCII, and so the only entry expected to carry flag bit 11 (0x800).
const std::string kUnicodeName = "Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC.txt";

// A publisher's folder: nested folders, an empty file, an empty folder, a
// name of the greatest length and one beyond ASCII, compressible and
// incompressible files.
class FolderZip : public testing::Test {
 protected:
  void SetUp() override {
    // The stub lies beside src, not in it, so it never shows in the archive listings below.
    WriteFile(folder_ / "stub.exe", SyntheticStub());
    fs::create_directories(folder_ / "src/docs/deep");
    fs::create_directories(folder_ / "src/empty folder");
    WriteFile(folder_ / "src/readme.txt", "Read me.\n");
    WriteFile(folder_ / "src/empty.txt", "");
    WriteFile(folder_ / "src/docs/deep/numbers.txt", Numbers());
    // 70000 random bytes, which Deflate cannot shrink, so the entry is expected stored (method 0);
    // the relative path works because Shell runs in the scratch folder.
    ASSERT_EQ(Shell("head -c 70000 /dev/urandom >src/docs/random.bin"), 0);
    WriteFile(folder_ / "src" / kLongName, "long\n");
    WriteFile(folder_ / "src/docs" / kUnicodeName, "unicode\n");
  }

  static std::string Numbers() {
    std::string text;
    // The numbers 0 to 19999, one per line: repetitive digits that Deflate shrinks, so this entry
    // is expected as method 8.
    for (int i = 0; i < 20000; ++i) text += std::to_string(i) + "\n";
    return text;
  }

  int Shell(const std::string& command, std::string* output = nullptr) {
    return RunShell(folder_.path(), command, output);
  }

  BuildRequest Request(const std::string& input) {
    return RequestIn(folder_, input);
  }

  ScratchFolder folder_;
};

TEST_F(FolderZip, BuildsAnArchiveThatUnzipAnd7ZipAccept) {
  MakeSelfExtractor(Request("src"));
  std::string output;
  EXPECT_EQ(Shell("unzip -t out.exe", &output), 0) << output;
  EXPECT_EQ(Shell("7zz t out.exe", &output), 0) << output;
  EXPECT_EQ(Shell("unzip -q out.exe -d unzipped && diff -r src unzipped",
                  &output), 0) << output;
  // Sorted, folders before their contents, bit 11 on the non-ASCII name
  // only, Deflate where it pays, each folder its own entry.
  EXPECT_EQ(Shell("unzip -Z1 out.exe", &output), 0);
  // Bytewise order: the non-ASCII name starts with an upper-case letter, which sorts before
  // "deep/"; "empty folder/" precedes "empty.txt" since a blank sorts before a dot; the long name
  // of n's precedes "readme.txt".
  EXPECT_EQ(output, "docs/\ndocs/" + kUnicodeName +
                        "\ndocs/deep/\ndocs/deep/numbers.txt\n"
                        "docs/random.bin\nempty folder/\nempty.txt\n" +
                        kLongName + "\nreadme.txt\n");
  EXPECT_EQ(Shell("unzip -Zv out.exe | grep -E 'compression method|UTF-8'",
                  &output), 0);
  EXPECT_NE(output.find("deflated"), std::string::npos);
  std::string image = ReadFile(folder_ / "out.exe");
  // Walks the local headers by their signature: flags at offset 6, method at 8, name length at 26
  // and the name from 30.
  size_t at = image.find("PK\3\4");
  for (int entry = 0; at != std::string::npos; ++entry) {
    std::string name = image.substr(at + 30, Get16(image, at + 26));
    uint16_t flags = Get16(image, at + 6), method = Get16(image, at + 8);
    SCOPED_TRACE(name);
    EXPECT_EQ((flags & 0x800) != 0, name == "docs/" + kUnicodeName);
    // Stored: the random file, the empty file and every folder entry (a name ending in '/').
    if (name == "docs/random.bin" || name == "empty.txt" ||
        name.back() == '/') {
      EXPECT_EQ(method, 0);
    } else if (name == "docs/deep/numbers.txt") {
      EXPECT_EQ(method, 8);
    }
    at = image.find("PK\3\4", at + 4);
  }
  // The same folder gives the same file.
  std::string first = ReadFile(folder_ / "out.exe");
  // Rebuilding the same folder must give the same bytes, so nothing in the unencrypted image may
  // vary between runs.
  MakeSelfExtractor(Request("src"));
  EXPECT_EQ(ReadFile(folder_ / "out.exe"), first);
}

// AES-256 by default, which Info-ZIP unzip 6.0 cannot read; 7-Zip reads
// both schemes.
TEST_F(FolderZip, EncryptedBuildOpensWithThePasswordOnly) {
  // Each scheme pairs an extraction using the right password with a test whose password differs
  // only in the case of its last letter.
  struct Case { EncryptionScheme scheme; const char* extract; const char* wrong; } cases[] = {
      {EncryptionScheme::kAes256, "7zz x '-popen sesame' -ounzipped out.exe",
       "7zz t '-popen sesamE' out.exe"},
      {EncryptionScheme::kZipCrypto, "unzip -P 'open sesame' -q out.exe -d unzipped",
       "unzip -P 'open sesamE' -t out.exe"},
  };
  // The file's trailing newline is not part of the password: the commands pass it without one.
  WriteFile(folder_ / "password", "open sesame\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.extract);
    fs::remove_all(folder_ / "unzipped");
    BuildRequest request = Request("src");
    request.encrypt = true;
    request.encryption = c.scheme;
    request.passwordFile = (folder_ / "password").string();
    MakeSelfExtractor(request);
    std::string output;
    EXPECT_EQ(Shell(std::string(c.extract) + " >/dev/null && diff -r src unzipped", &output), 0)
        << output;
    EXPECT_NE(Shell(c.wrong, &output), 0);
    EXPECT_EQ(Shell("7zz t '-popen sesame' out.exe", &output), 0) << output;
    std::string image = ReadFile(folder_ / "out.exe");
    // The stub's flags word in the image must carry SFX_PASSWORD_PROMPT for each scheme.
    EXPECT_EQ(Get32(image, kStubBlock + kFieldFlags) & SFX_PASSWORD_PROMPT,
              uint32_t{SFX_PASSWORD_PROMPT});
  }
}

TEST_F(FolderZip, RefusedPasswordWritesNothing) {
  // Each password with a fragment of its expected message: a lone newline leaves an empty
  // password; the other two each hold a character that is not printable ASCII.
  const std::pair<const char*, const char*> kPasswords[] = {
      {"\n", "is empty"},
      {"p\xC3\xA4ss\n", "printable ASCII"},
      {"tab\there\n", "printable ASCII"},
  };
  // Holds the content of an earlier build: each refusal must leave it unchanged.
  WriteFile(folder_ / "out.exe", "previous");
  for (const auto& [password, reason] : kPasswords) {
    SCOPED_TRACE(password);
    WriteFile(folder_ / "password", password);
    BuildRequest request = Request("src");
    request.encrypt = true;
    request.passwordFile = (folder_ / "password").string();
    try {
      MakeSelfExtractor(request);
      ADD_FAILURE() << "accepted";
    } catch (const BuildError& error) {
      EXPECT_NE(std::string(error.what()).find(reason), std::string::npos)
          << error.what();
    }
    EXPECT_EQ(ReadFile(folder_ / "out.exe"), "previous");
  }
  WriteFile(folder_ / "password", std::string(255, 'p'));
  BuildRequest request = Request("src");
  request.encrypt = true;
  request.passwordFile = (folder_ / "password").string();
  EXPECT_THROW(MakeSelfExtractor(request), BuildError);
}

// One refused case: a shell command that puts one offending entry in bad/, and a fragment its
// message must hold.
struct RefusedFolder {
  const char* what;
  const char* prepare;  // shell command that fills bad/
  const char* message;  // a part of the expected message
};

const RefusedFolder kRefusedFolders[] = {
    {"name too long", "touch bad/$(printf 'n%.0s' $(seq 201))",
     "201 bytes long"},
    {"target path too long below the default folder",
     "mkdir -p bad/$(printf 'd%.0s' $(seq 100)) && "
     "touch bad/$(printf 'd%.0s' $(seq 100))/$(printf 'f%.0s' $(seq 90))",
     "at most 259 fit"},
    {"parent reference", "mkdir -p 'bad/. .' && touch 'bad/. ./x'",
     "reference to a parent folder"},
    {"colon", "touch 'bad/c:x'", "holds ':'"},
    {"backslash", "touch 'bad/a\\b'", "holds '\\'"},
    {"control character", "touch \"bad/$(printf 'a\\001b')\"",
     "control character 1"},
    {"device name as a folder", "mkdir -p bad/Con.d && touch bad/Con.d/x",
     "device name"},
    {"device name with blanks", "touch 'bad/nul  .txt'", "device name"},
    {"COM with a superscript", "touch 'bad/COM\xC2\xB2'", "device name"},
    {"trailing dot", "touch bad/name.", "ends in a dot or blank"},
    {"not UTF-8", "touch \"bad/$(printf 'caf\\351')\"", "not valid UTF-8"},
    {"names differing in case", "touch bad/Read.me bad/READ.ME",
     "case does not count"},
    {"symbolic link", "ln -s /etc bad/link", "symbolic link"},
    {"named pipe", "mkfifo bad/pipe", "neither a regular file nor a folder"},
    // 0xFFFFFFFF in a size field means "see the ZIP64 record".
    {"file of 4 GiB less a byte", "truncate -s 4294967295 bad/big",
     "is 4294967295 bytes; files of more than 4294967294 bytes cannot"},
    {"files over 4 GiB together",
     "truncate -s 2500000000 bad/big1 && truncate -s 2500000000 bad/big2",
     "counts at most 4 GiB"},
    {"more than 65535 entries",
     "cd bad && seq 1 65536 | xargs touch", "at most 65535 fit"},
};

TEST_F(FolderZip, RefusesEveryNameTheSelfExtractorCannotWrite) {
  WriteFile(folder_ / "out.exe", "previous");
  for (const RefusedFolder& refused : kRefusedFolders) {
    SCOPED_TRACE(refused.what);
    fs::remove_all(folder_ / "bad");
    fs::create_directory(folder_ / "bad");
    // A valid neighbour: its name must stay out of the message, which lists only the refused
    // entry.
    WriteFile(folder_ / "bad/fine.txt", "fine");
    ASSERT_EQ(Shell(refused.prepare), 0);
    // The names in the whole scratch folder before the build; finding the same names afterwards
    // shows that no output or temporary file was left behind.
    std::vector<std::string> before = folder_.Names();
    BuildRequest request = Request("bad");
    request.texts.defaultFolder = "C:\\Publisher\\" + std::string(60, 'p');
    try {
      MakeSelfExtractor(request);
      ADD_FAILURE() << "accepted";
    } catch (const BuildError& error) {
      std::string message = error.what();
      EXPECT_NE(message.find(refused.message), std::string::npos) << message;
      EXPECT_NE(message.find("nothing was written"), std::string::npos);
      EXPECT_EQ(message.find("fine.txt"), std::string::npos) << message;
    }
    EXPECT_EQ(folder_.Names(), before);
    EXPECT_TRUE(ReadFile(folder_ / "out.exe") == "previous");
  }
}

TEST_F(FolderZip, ListsEveryRefusalAtOnceInNameOrder) {
  fs::create_directory(folder_ / "bad");
  // Three names, each refused, so one message must name all three.
  ASSERT_EQ(Shell("touch 'bad/b?' bad/aux 'bad/a|'"), 0);
  try {
    ListFolder((folder_ / "bad").string(), "");
    ADD_FAILURE() << "accepted";
  } catch (const BuildError& error) {
    std::string message = error.what();
    size_t a = message.find("a|:"), aux = message.find("aux:"),
           b = message.find("b?:");
    EXPECT_NE(b, std::string::npos) << message;
    EXPECT_LT(aux, a);  // '|' sorts after 'u'
    EXPECT_LT(a, b);
  }
}

}  // namespace
