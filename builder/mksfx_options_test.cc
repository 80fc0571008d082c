/*
 * Checks how ParseCommandLine maps arguments onto CommandLine, the UsageError it raises (each
 * identified by a fragment of its message), and the warnings and notes it adds. It then runs the
 * built mksfx program itself. The MksfxProgram fixture copies the binary into a scratch folder
 * beside a synthetic stub and a stored ZIP, so exit codes, printed output and the stub picked up
 * are seen as a user sees them.
 */
#include "builder/mksfx_options.h"

#include <gtest/gtest.h>

#include <tuple>

#include "builder/test_support.h"

namespace {

using Args = std::vector<std::string>;

// One call covers every text option; the reserved text, never given, stays empty, and imageCrc and
// complete default to true while no flag bit is set.
TEST(ParseCommandLine, TakesOutputArchiveStubAndTexts) {
  CommandLine line = ParseCommandLine(
      {"--stub", "s.exe", "--default-folder", "C:\\Out", "--startup-message",
       "Hi", "--title", "T", "--info", "-win32 -le", "-o", "o.exe", "a.zip"});
  const BuildRequest& request = line.request;
  EXPECT_FALSE(line.help);
  EXPECT_EQ(request.stubPath, "s.exe");
  EXPECT_EQ(request.archivePath, "a.zip");
  EXPECT_EQ(request.outputPath, "o.exe");
  EXPECT_EQ(request.texts.defaultFolder, "C:\\Out");
  EXPECT_EQ(request.texts.reserved, "");
  EXPECT_EQ(request.texts.startupMessage, "Hi");
  EXPECT_EQ(request.texts.title, "T");
  EXPECT_EQ(request.texts.info, "-win32 -le");
  EXPECT_EQ(request.options.flags, 0u) << "texts never imply flags";
  EXPECT_TRUE(request.options.imageCrc);
  EXPECT_TRUE(request.options.complete);
}

// Each named flag is given before --flags 0x28 and must be ORed with it rather than replaced, e.g.
// --custom-title yields 0x10 | 0x28 = 0x38.
TEST(ParseCommandLine, NamedFlagsOrTheirBitsIntoTheWord) {
  const std::pair<const char*, uint32_t> named[] = {
      {"--overwrite-default", 0x2},    {"--custom-title", 0x10},
      {"--password-prompt", 0x100},    {"--auto-unzip", 0x200},
      {"--crc-skip-headers", 0x800},   {"--spanned", 0x1000},
      {"--volumes-exe", 0x8000},       {"--install-verb", 0x20000},
      {"--setup-title", 0x40000},      {"--startup-query", 0x80000},
      {"--startup-okcancel", 0x100000}};
  for (const auto& [name, bit] : named) {
    EXPECT_EQ(ParseCommandLine({name, "--flags", "0x28", "-o", "o", "a"})
                  .request.options.flags,
              bit | 0x28u)
        << name;
  }
  // Eight hex digits without a 0x prefix are accepted and fill the whole 32-bit word.
  EXPECT_EQ(ParseCommandLine({"--flags", "FFFFFFFF", "-o", "o", "a"})
                .request.options.flags,
            0xFFFFFFFFu);
}

TEST(ParseCommandLine, NoCrcAndIncomplete) {
  CommandLine line =
      ParseCommandLine({"--no-crc", "--incomplete", "-o", "o", "a"});
  EXPECT_FALSE(line.request.options.imageCrc);
  EXPECT_FALSE(line.request.options.complete);
}

// The archive path may name a folder when encrypting; without --encryption the scheme is kAes256.
TEST(ParseCommandLine, EncryptWithAPasswordFile) {
  CommandLine line = ParseCommandLine(
      {"--encrypt", "--password-file", "pw.txt", "-o", "o", "folder"});
  EXPECT_TRUE(line.request.encrypt);
  EXPECT_EQ(line.request.passwordFile, "pw.txt");
  EXPECT_EQ(line.request.archivePath, "folder");
  EXPECT_FALSE(ParseCommandLine({"-o", "o", "a"}).request.encrypt);
  EXPECT_EQ(line.request.encryption, EncryptionScheme::kAes256);
  EXPECT_EQ(ParseCommandLine({"--encrypt", "--encryption", "zipcrypto", "-o", "o", "f"})
                .request.encryption,
            EncryptionScheme::kZipCrypto);
}

TEST(ParseCommandLine, HelpNeedsNothingElse) {
  EXPECT_TRUE(ParseCommandLine({"-h"}).help);
  EXPECT_TRUE(ParseCommandLine({"--help"}).help);
}

// Each entry pairs arguments with a fragment the UsageError message must contain; options may
// follow the archive, and later entries cover duplicates, exclusive modes, code pages given other
// than by number, texts that fail conversion and default folders with forbidden characters or
// device names.
TEST(ParseCommandLine, RefusesWhatItCannotUse) {
  const std::pair<Args, const char*> refused[] = {
      {{"a.zip"}, "no output file"},
      {{"-o", "o.exe"}, "no archive"},
      {{"-o", "o.exe", "a.zip", "b.zip"}, "more than one archive"},
      {{"-o", "o.exe", "--verbose", "a.zip"}, "unknown option --verbose"},
      {{"a.zip", "-o"}, "-o needs a value"},
      {{"-o", "o", "a", "--flags", "12345678Z"}, "hexadecimal"},
      {{"-o", "o", "a", "--flags", "123456789"}, "hexadecimal"},
      {{"-o", "o", "a", "--flags", "0x"}, "hexadecimal"},
      {{"-o", "o", "a", "--open-args", "/q"}, "--open-args needs --open"},
      {{"-o", "o", "a", "--open", "s.exe", "--span", "1.44M"},
       "--open cannot be used with --span"},
      // Combinations that would build something else than asked.
      {{"--password-file", "pw", "-o", "o", "folder"}, "needs --encrypt"},
      {{"-o", "o", "-o", "p", "a"}, "-o given twice"},
      {{"-o", "o", "--title", "t", "--title", "u", "a"}, "--title given twice"},
      {{"--list", "a.exe", "--verify", "b.exe"}, "not both"},
      {{"--list", "a.exe", "-o", "o"}, "no -o"},
      {{"--verify", "a.exe", "b.zip"}, "no archive"},
      {{"--name-codepage", "99999", "-o", "o", "a"}, "code page number"},
      {{"--codepage", "cp1252", "-o", "o", "a"}, "code page number"},
      // Texts as the stub would show them, and a folder it could create.
      {{"--title", "\xff", "-o", "o", "a"}, "--title holds characters"},
      {{"--info", "\xe6\xbc\xa2", "-o", "o", "a"}, "code page 1252"},
      {{"--default-folder", "C:\\bad|name", "-o", "o", "a"}, "'|'"},
      {{"--default-folder", "C:\\CON\\x", "-o", "o", "a"}, "device name"},
      {{"--default-folder", "C:\\a:b", "-o", "o", "a"}, "':'"},
      {{"-o", "o", "a", "--encryption", "zipcrypto"}, "--encryption needs --encrypt"},
      {{"-o", "o", "a", "--encrypt", "--encryption", "des"}, "aes256 or zipcrypto"},
  };
  // Acceptance is reported by ADD_FAILURE so the loop goes on; an exception of another type
  // escapes and fails the test.
  for (const auto& [args, message] : refused) {
    try {
      ParseCommandLine(args);
      ADD_FAILURE() << message << ": accepted";
    } catch (const UsageError& error) {
      EXPECT_NE(std::string(error.what()).find(message), std::string::npos)
          << error.what();
    }
  }
}

// After "--" an argument starting with '-' is taken as the archive.
TEST(ParseCommandLine, DoubleDashEndsTheOptions) {
  EXPECT_EQ(ParseCommandLine({"-o", "o", "--", "-a.zip"}).request.archivePath,
            "-a.zip");
}

// Titles go from UTF-8 into the code page chosen by --codepage, or the default when none is given;
// each expected string holds the converted bytes.
TEST(ParseCommandLine, TextsGoToTheirCodePage) {
  const std::tuple<Args, std::string> cases[] = {
      {{"--title", "Gr\xc3\xbc\xc3\x9f\xe2\x82\xac"}, "Gr\xfc\xdf\x80"},
      {{"--codepage", "932", "--title", "\xe8\xa1\xa8"}, "\x95\x5c"},
      {{"--codepage", "1251", "--title", "\xd0\x96"}, "\xc6"},
  };
  for (const auto& [args, title] : cases) {
    Args all = args;
    // --custom-title is added so the title draws no warning, which it otherwise would.
    all.insert(all.end(), {"--custom-title", "-o", "o", "a"});
    CommandLine line = ParseCommandLine(all);
    EXPECT_EQ(line.request.texts.title, title);
    EXPECT_TRUE(line.warnings.empty());
  }
}

// A title without --custom-title still parses but draws exactly one warning, which names
// --custom-title.
TEST(ParseCommandLine, TitleWithoutCustomTitleIsWarnedAbout) {
  CommandLine line = ParseCommandLine({"--title", "T", "-o", "o", "a"});
  ASSERT_EQ(line.warnings.size(), 1u);
  EXPECT_NE(line.warnings[0].find("--custom-title"), std::string::npos);
}

// A default folder holding %ProgramFiles% without --elevate gives one warning suggesting --elevate
// and one note naming the variable; with --elevate and a literal path, neither list gets an entry.
TEST(ParseCommandLine, ElevateAndWhatTheDefaultFolderNeeds) {
  CommandLine plain = ParseCommandLine(
      {"--default-folder", "%ProgramFiles%\\Acme", "-o", "o", "a"});
  EXPECT_FALSE(plain.request.options.elevate);
  ASSERT_EQ(plain.warnings.size(), 1u);
  EXPECT_NE(plain.warnings[0].find("add --elevate"), std::string::npos);
  ASSERT_EQ(plain.notes.size(), 1u);
  EXPECT_NE(plain.notes[0].find("%ProgramFiles%"), std::string::npos);

  CommandLine elevated = ParseCommandLine(
      {"--elevate", "--default-folder", "C:\\Program Files\\Acme", "-o", "o", "a"});
  EXPECT_TRUE(elevated.request.options.elevate);
  EXPECT_TRUE(elevated.warnings.empty());
  EXPECT_TRUE(elevated.notes.empty());
}

// rfind starting at 0 can only match at the front, so this checks that VersionText begins with
// "mksfx ".
TEST(ParseCommandLine, NameCodePageAndVersion) {
  EXPECT_EQ(ParseCommandLine({"-o", "o", "a"}).request.nameCodePage, 437u);
  EXPECT_EQ(ParseCommandLine({"--name-codepage", "932", "-o", "o", "a"})
                .request.nameCodePage,
            932u);
  EXPECT_TRUE(ParseCommandLine({"--version"}).version);
  EXPECT_EQ(VersionText().rfind("mksfx ", 0), 0u);
}

TEST(ParseCommandLine, HelpSaysTextsDoNotSetFlags) {
  EXPECT_NE(HelpText().find("texts never set flags"), std::string::npos);
  EXPECT_NE(HelpText().find("--startup-okcancel"), std::string::npos);
}

// The program itself: exit codes, messages, and the stub beside it.
class MksfxProgram : public testing::Test {
 protected:
  // The copied binary sits in the scratch folder next to sfxstub.exe, which is what lets runs
  // without --stub succeed.
  void SetUp() override {
    std::filesystem::copy_file(MKSFX_PATH, folder_ / "mksfx");
    WriteFile(folder_ / "sfxstub.exe", SyntheticStub());
    WriteFile(folder_ / "a.zip", StoredZip({{"a.txt", "a"}}));
  }

  // Runs the command in the scratch folder, captures its output in output_ for the assertions and
  // returns the exit code.
  int Mksfx(const std::string& args) {
    return RunShell(folder_.path(), "./mksfx " + args, &output_);
  }

  ScratchFolder folder_;
  std::string output_;
};

// No --stub is passed, so success depends on the sfxstub.exe beside the binary; a successful run
// prints nothing, and unzip -tq then tests the result as a ZIP.
TEST_F(MksfxProgram, UsesTheStubBesideItself) {
  ASSERT_EQ(Mksfx("-o out.exe a.zip"), 0) << output_;
  EXPECT_EQ(output_, "");
  EXPECT_EQ(RunShell(folder_.path(), "unzip -tq out.exe"), 0);
}

TEST_F(MksfxProgram, ExitCodesAndMessages) {
  EXPECT_EQ(Mksfx("--help"), 0);
  EXPECT_NE(output_.find("Usage: mksfx"), std::string::npos);

  // A usage error exits with 2 and prints the message plus a hint to try --help.
  EXPECT_EQ(Mksfx("-o out.exe"), 2);
  EXPECT_EQ(output_, "mksfx: no archive given\nTry 'mksfx --help'.\n");

  // The stub given as the archive is a build error: exit code 1, a message naming the file, and no
  // output file left behind.
  EXPECT_EQ(Mksfx("-o out.exe sfxstub.exe"), 1);
  EXPECT_NE(output_.find("mksfx: sfxstub.exe: the archive is not a ZIP"),
            std::string::npos) << output_;
  EXPECT_FALSE(std::filesystem::exists(folder_ / "out.exe"));
}

}  // namespace
