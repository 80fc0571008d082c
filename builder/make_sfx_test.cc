/*
 * Tests MakeSelfExtractor from start to finish against outside tools. Archives made by zip, 7-Zip
 * and Python are built into out.exe, then checked with unzip, 7zz and the engine program at
 * SFXENGINE_PATH, and the fields of the stub block are compared with the bytes written. Tables of
 * refused builds, CRC round trips, unreadable inputs and installer sizes are each run in one loop
 * over the same scratch folder, so every case must clean up or tolerate what earlier cases left
 * behind. Each refusal must leave the folder's names and every earlier file exactly as they were.
 */
#include "builder/make_sfx.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <sstream>

#include "builder/build_error.h"
#include "builder/little_endian.h"
#include "builder/test_support.h"
#include "tests/support/zip_writer.h"

namespace {

using namespace std::string_literals;

// Nine bytes; with kData this gives the 5009-byte total that the built image must record.
const std::string kReadme = "Read me.\n";
const std::string kData(5000, 'd');

// A folder with the synthetic stub, files to archive, and an archive of
// some of them made by Info-ZIP zip.
class MakeSfx : public testing::Test {
 protected:
  void SetUp() override {
    WriteFile(folder_ / "stub.exe", SyntheticStub());
    std::filesystem::create_directory(folder_ / "docs");
    WriteFile(folder_ / "docs/readme.txt", kReadme);
    WriteFile(folder_ / "data.bin", kData);
    WriteFile(folder_ / "empty.txt", "");
    // ASSERT aborts SetUp, so no test body runs without good.zip.
    ASSERT_EQ(Shell("zip -q -r good.zip docs data.bin"), 0);
  }

  // Runs the command with the scratch folder as its working directory, so the relative names in
  // the tables resolve there.
  int Shell(const std::string& command, std::string* output = nullptr) {
    return RunShell(folder_.path(), command, output);
  }

  BuildRequest Request(const std::string& archive) {
    return RequestIn(folder_, archive);
  }

  // Shared by SetUp and every loop iteration; files made by one case stay in place for the later
  // ones.
  ScratchFolder folder_;
};

// One way of producing made.zip from the same inputs, so the builder sees stored and deflated
// data, data descriptors, explicit folder entries and an archive comment.
struct MadeArchive {
  const char* what;
  const char* command;  // writes made.zip from docs/, data.bin, empty.txt
};

const MadeArchive kMadeArchives[] = {
    {"zip, deflated", "zip -q -r made.zip docs data.bin empty.txt"},
    {"zip, stored", "zip -q -0 -r made.zip docs data.bin empty.txt"},
    {"zip to a pipe, data descriptors",
     "zip -q -fz- -r - docs data.bin empty.txt | cat >made.zip"},
    {"zip -fd, data descriptors",
     "zip -q -fd -r made.zip docs data.bin empty.txt"},
    {"7-Zip", "7zz a -tzip -bso0 -bsp0 made.zip docs data.bin empty.txt"},
    {"Python zipfile",
     "python3 -c \"import zipfile; z = zipfile.ZipFile('made.zip', 'w', "
     "zipfile.ZIP_DEFLATED); z.write('docs'); z.write('docs/readme.txt'); "
     "z.write('data.bin'); z.write('empty.txt'); z.comment = b'comment'; "
     "z.close()\""},
};

// Each iteration removes made.zip and the engine folder first, so a case cannot pass on the
// previous case's output.
TEST_F(MakeSfx, OutputIsAValidArchiveThatTheEngineExtracts) {
  for (const MadeArchive& made : kMadeArchives) {
    SCOPED_TRACE(made.what);
    std::filesystem::remove(folder_ / "made.zip");
    std::filesystem::remove_all(folder_ / "engine");
    ASSERT_EQ(Shell(made.command), 0);
    // The old contents must be replaced, which shows that a successful build overwrites an
    // existing output.
    WriteFile(folder_ / "out.exe", "replaced on success");

    BuildRequest request = Request("made.zip");
    request.texts.defaultFolder = "C:\\Out";
    request.texts.info = "-info text";
    request.options.flags = SFX_AUTO_UNZIP;
    // Any BuildError thrown here escapes the loop and fails the whole test.
    MakeSelfExtractor(request);

    std::string output;
    EXPECT_EQ(Shell("unzip -t out.exe", &output), 0) << output;
    EXPECT_EQ(Shell("7zz t out.exe", &output), 0) << output;
    EXPECT_EQ(Shell("'" SFXENGINE_PATH "' out.exe engine", &output), 0);
    // Three files: readme.txt, data.bin and the empty file; the folder entry is not counted.
    EXPECT_EQ(output, "3 file(s) unzipped successfully\n");
    EXPECT_EQ(Shell("diff -r docs engine/docs && cmp data.bin engine/data.bin "
                    "&& cmp empty.txt engine/empty.txt", &output), 0)
        << output;

    // The checks below read the stub block that the builder filled in and follow its offsets into
    // the image.
    std::string image = ReadFile(folder_ / "out.exe");
    std::string stub = SyntheticStub();
    // Reads the 32-bit field at offset at inside the stub block of the built image.
    auto field = [&](int at) { return Get32(image, kStubBlock + at); };
    // The s suffix keeps the embedded NULs; a plain char pointer would end the string at the first
    // one. The header opens with the default folder and ends with the info text, and the texts
    // between are empty, so each is a lone NUL.
    std::string header = "C:\\Out\0\0\0\0-info text\0"s;
    EXPECT_EQ(field(kFieldPayloadHeader), stub.size());
    EXPECT_EQ(image.substr(stub.size(), header.size()), header);
    EXPECT_EQ(field(kFieldArchiveStart), stub.size() + header.size());
    EXPECT_EQ(image.substr(field(kFieldArchiveStart), 4), "PK\x03\x04");
    EXPECT_EQ(image.substr(field(kFieldEndRecord), 4), "PK\x05\x06");
    // Only file data counts: 9 + 5000 + 0 = 5009 bytes.
    EXPECT_EQ(field(kFieldTotalSize), kReadme.size() + kData.size());
    EXPECT_EQ(field(kFieldFlags), uint32_t{SFX_AUTO_UNZIP});
    // No temporary or stray file may remain beside out.exe once the build succeeds.
    EXPECT_EQ(folder_.Names(),
              (std::vector<std::string>{"data.bin", "docs", "empty.txt",
                                        "engine", "good.zip", "made.zip",
                                        "out.exe", "stub.exe"}));
  }
}

// The image CRC as the builder records it is the one the engine checks at
// start-up: from offset 0, or after the PE headers, which may then change.
struct CrcRoundTrip {
  const char* what;
  uint32_t flags;
  // Byte 0 is never flipped, so 0 can mean that nothing changes.
  size_t changedByte;  // flipped in the built image; 0: none
  // 0 when the engine extracts, 2 when it rejects the image.
  int status;          // of the engine's run
};

// With SFX_CRC_SKIP_HEADERS, a changed PE time stamp falls outside the checked range and is
// accepted, but a change just past the NT headers is still caught.
const CrcRoundTrip kCrcRoundTrips[] = {
    {"whole prefix, intact", 0, 0, 0},
    {"whole prefix, PE time stamp changed", 0, kStubNtHeaders + 8, 2},
    {"whole prefix, code changed", 0, kStubNtHeaders + kNtHeadersSize, 2},
    {"after the headers, intact", SFX_CRC_SKIP_HEADERS, 0, 0},
    {"after the headers, PE time stamp changed", SFX_CRC_SKIP_HEADERS,
     kStubNtHeaders + 8, 0},
    {"after the headers, code changed", SFX_CRC_SKIP_HEADERS,
     kStubNtHeaders + kNtHeadersSize, 2},
};

TEST_F(MakeSfx, EngineAcceptsTheRecordedImageCrcAndNoticesChanges) {
  for (const CrcRoundTrip& trip : kCrcRoundTrips) {
    SCOPED_TRACE(trip.what);
    std::filesystem::remove_all(folder_ / "engine");
    BuildRequest request = Request("good.zip");
    request.options.flags = trip.flags;
    MakeSelfExtractor(request);
    // The image is rebuilt on each pass, so only one byte differs from a fresh build.
    if (trip.changedByte) {
      std::string image = ReadFile(folder_ / "out.exe");
      image[trip.changedByte] ^= 1;
      WriteFile(folder_ / "out.exe", image);
    }
    std::string output;
    EXPECT_EQ(Shell("'" SFXENGINE_PATH "' out.exe engine", &output),
              trip.status) << output;
  }
}

TEST_F(MakeSfx, EngineRefusesAnImageMarkedIncomplete) {
  BuildRequest request = Request("good.zip");
  request.options.complete = false;
  MakeSelfExtractor(request);
  std::string output;
  // The engine must refuse before it creates its output folder.
  EXPECT_EQ(Shell("'" SFXENGINE_PATH "' out.exe engine", &output), 2);
  EXPECT_NE(output.find("incomplete self-extractor"), std::string::npos) << output;
  EXPECT_FALSE(std::filesystem::exists(folder_ / "engine"));
}

struct RefusedBuild {
  const char* what;
  // Commands accumulate: files made by one case's preparation remain for the later cases.
  const char* prepare;  // shell command run first, or ""
  const char* stub;
  const char* archive;
  const char* output;
  // Zero leaves the title empty; only the 65-byte case is meant to reach the title check.
  size_t titleSize;
  // Matched as a substring of the BuildError text.
  const char* message;  // a part of the expected message
};

const RefusedBuild kRefusedBuilds[] = {
    {"stub missing", "", "none.exe", "good.zip", "out.exe", 0,
     "none.exe: file not found"},
    {"stub not PE32", "", "good.zip", "good.zip", "out.exe", 0,
     "good.zip: the stub is not a PE32 image"},
    {"archive missing", "", "stub.exe", "none.zip", "out.exe", 0,
     "none.zip: file not found"},
    {"folder with a name Windows forbids",
     "mkdir -p badnames && touch 'badnames/a?b'", "stub.exe", "badnames",
     "out.exe", 0, "a?b: holds '?', which Windows forbids in names"},
    {"archive not a ZIP", "", "stub.exe", "data.bin", "out.exe", 0,
     "data.bin: the archive is not a ZIP archive"},
    {"zip to a pipe, ZIP64 local headers",
     "printf x | zip -q - - | cat >pipe64.zip", "stub.exe", "pipe64.zip",
     "out.exe", 0, "ZIP64 sizes in its local header"},
    {"last part of a split set",
     "head -c 100000 /dev/urandom >random.bin && "
     "zip -q -0 -s 64k split.zip random.bin",
     "stub.exe", "split.zip", "out.exe", 0, "multi-disk"},
    {"data prepended", "(printf junk; cat good.zip) >prepended.zip",
     "stub.exe", "prepended.zip", "out.exe", 0, "elsewhere than its end"},
    {"data prepended, offsets adjusted",
     "(printf junk; cat good.zip) >adjusted.zip && zip -q -A adjusted.zip",
     "stub.exe", "adjusted.zip", "out.exe", 0, "does not begin"},
    {"archive with names one file on Windows",
     "python3 -c \"import zipfile; z = zipfile.ZipFile('cases.zip', 'w'); "
     "z.writestr('caf\u00e9.txt', 'lower'); z.writestr('CAF\u00c9.txt', 'upper'); "
     "z.close()\"",
     "stub.exe", "cases.zip", "out.exe", 0,
     "entry 2 (\"CAF\xC3\x89.txt\"): would be written over 'caf\xC3\xA9.txt' "
     "on Windows, where case does not count in names"},
    {"folder with Greek names one file on Windows",
     "mkdir -p greek && touch greek/\xCE\xA9.txt greek/\xCF\x89.txt", "stub.exe",
     "greek", "out.exe", 0, "would be written over"},
    {"title too long", "", "stub.exe", "good.zip", "out.exe", 65,
     "the title is 65 bytes long"},
    {"output folder missing", "", "stub.exe", "good.zip", "none/out.exe", 0,
     "cannot create"},
    {"output is a folder", "mkdir folder.exe", "stub.exe", "good.zip",
     "folder.exe", 0, "folder.exe: is a folder"},
    // -o replaces a regular file only, and never what the build reads.
    {"output is a FIFO", "mkfifo fifo.exe", "stub.exe", "good.zip", "fifo.exe",
     0, "fifo.exe: is a FIFO"},
    {"output is a device node", "mknod null.exe c 1 3", "stub.exe", "good.zip",
     "null.exe", 0, "null.exe: is a device"},
    {"output is a symbolic link", "ln -s data.bin link.exe", "stub.exe",
     "good.zip", "link.exe", 0, "link.exe: is a symbolic link"},
    {"output is the input archive", "", "stub.exe", "good.zip", "good.zip", 0,
     "good.zip: is the input archive"},
    {"output is the stub in use", "", "stub.exe", "good.zip", "stub.exe", 0,
     "stub.exe: is the stub in use"},
    {"output inside the input folder", "", "stub.exe", "docs", "docs/out.exe",
     0, "lies inside the input folder"},
    {"output over a file of the input folder", "", "stub.exe", "docs",
     "docs/readme.txt", 0, "lies inside the input folder"},
    {"stub cut inside its section", "head -c 700 stub.exe >cut.exe", "cut.exe",
     "good.zip", "out.exe", 0, "cut.exe: the stub is cut off"},
    {"stub is a self-extractor already",
     "'" MKSFX_PATH "' --stub stub.exe -o used.exe good.zip", "used.exe",
     "good.zip", "out.exe", 0, "used.exe: the stub is a self-extracting file"},
    {"empty folder", "mkdir -p nothing", "stub.exe", "nothing", "out.exe", 0,
     "the folder is empty"},
    {"empty archive",
     "python3 -c \"import zipfile; zipfile.ZipFile('empty.zip', 'w').close()\"",
     "stub.exe", "empty.zip", "out.exe", 0, "holds no entries"},
};

TEST_F(MakeSfx, RefusedBuildLeavesTheFolderAsItWas) {
  // The previous contents must survive every refusal, including the cases that aim at other
  // outputs.
  WriteFile(folder_ / "out.exe", "previous contents");
  for (const RefusedBuild& refused : kRefusedBuilds) {
    SCOPED_TRACE(refused.what);
    // An empty command means the case needs no preparation.
    if (*refused.prepare) {
      ASSERT_EQ(Shell(refused.prepare), 0);
    }
    // Taken after preparing, so only what the build itself leaves behind counts.
    std::vector<std::string> before = folder_.Names();

    BuildRequest request = Request(refused.archive);
    request.stubPath = (folder_ / refused.stub).string();
    request.outputPath = (folder_ / refused.output).string();
    request.texts.title = std::string(refused.titleSize, 't');
    try {
      MakeSelfExtractor(request);
      // Reached only if the build returned normally instead of refusing.
      ADD_FAILURE() << "accepted";
    } catch (const BuildError& error) {
      EXPECT_NE(std::string(error.what()).find(refused.message),
                std::string::npos) << error.what();
    }
    EXPECT_EQ(folder_.Names(), before);
    EXPECT_EQ(ReadFile(folder_ / "out.exe"), "previous contents");
    EXPECT_EQ(ReadFile(folder_ / "data.bin"), kData);
    EXPECT_EQ(ReadFile(folder_ / "docs/readme.txt"), kReadme);
  }
}

// A build that fails half-way leaves nothing beside the output, and says
// which path failed and why.
TEST_F(MakeSfx, FullDiskLeavesNoTemporaryFile) {
  std::filesystem::create_directories(folder_ / "small");
  // Mounting needs privileges the test may lack; skipping avoids a false failure.
  if (Shell("mount -t tmpfs -o size=32k tmpfs small") != 0) {
    GTEST_SKIP() << "cannot mount a small file system here";
  }
  std::filesystem::create_directories(folder_ / "noise");
  // 200000 input bytes against a 32k file system, so writing the output fails partway through.
  WriteFile(folder_ / "noise/noise.bin", NoiseBytes(200000));
  BuildRequest request = Request("noise");
  request.outputPath = (folder_ / "small/out.exe").string();
  try {
    MakeSelfExtractor(request);
    ADD_FAILURE() << "built";
  } catch (const BuildError& error) {
    // The message must name the output path and carry the system's error text.
    EXPECT_NE(std::string(error.what()).find(request.outputPath + ": cannot"),
              std::string::npos) << error.what();
    EXPECT_NE(std::string(error.what()).find("(No space left on device)"),
              std::string::npos) << error.what();
  }
  // Neither the output nor any partial or temporary file may remain on the full file system.
  EXPECT_TRUE(std::filesystem::is_empty(folder_ / "small"));
  EXPECT_EQ(Shell("umount small"), 0);
}

struct UnreadableInput {
  const char* what;
  // Run inside src/ after it is recreated with a.txt in it.
  const char* prepare;  // in src/, made readable for no one
  const char* message;
};

const UnreadableInput kUnreadableInputs[] = {
    {"file", "echo x >secret.txt && chmod 000 secret.txt",
     "src/secret.txt: cannot open the file (Permission denied)"},
    {"subfolder", "mkdir -p locked/deeper && chmod 000 locked",
     "src/locked: cannot read the folder (Permission denied)"},
};

// Root reads everything, so mksfx runs as nobody when the test runs as root.
TEST_F(MakeSfx, UnreadableInputLeavesNoTemporaryFile) {
  // When the test runs as root, the command is prefixed so that mksfx runs under another user ID
  // and group ID without supplementary groups.
  std::string asUser = getuid() == 0
      ? "setpriv --reuid=65534 --regid=65534 --clear-groups "
      : "";
  // Opens the scratch folder to every user, so that the other user can enter it and read stub.exe.
  std::filesystem::permissions(folder_.path(), std::filesystem::perms::all);
  for (const UnreadableInput& input : kUnreadableInputs) {
    SCOPED_TRACE(input.what);
    // src is rebuilt for each case, so the two unreadable inputs never meet.
    ASSERT_EQ(Shell("rm -rf src && mkdir src && echo a >src/a.txt && cd src && " +
                    std::string(input.prepare)), 0);
    std::vector<std::string> before = folder_.Names();
    std::string output;
    // Exit status 1 is main's path for a build error; usage errors return 2.
    EXPECT_EQ(Shell(asUser + "'" MKSFX_PATH "' --stub stub.exe -o out.exe src",
                    &output), 1);
    EXPECT_NE(output.find(input.message), std::string::npos) << output;
    EXPECT_EQ(folder_.Names(), before);
    // Restores access so that the next case's rm -rf and the fixture's cleanup can remove src.
    Shell("chmod -R u+rwx src");
  }
}

// The spanned flag needs the volumes of a spanned build, the installer flag
// a program to start.
TEST_F(MakeSfx, FlagsThatNeedWhatTheRequestLacks) {
  // Each flag is tried alone against good.zip, with no spanned volumes and no open command.
  for (uint32_t flag : {uint32_t{SFX_SPANNED}, uint32_t{SFX_INSTALLER}}) {
    BuildRequest request = Request("good.zip");
    request.options.flags = flag;
    EXPECT_THROW(MakeSelfExtractor(request), BuildError) << flag;
    // SetUp writes no out.exe, so any file here would have come from the refused build.
    EXPECT_FALSE(std::filesystem::exists(folder_ / "out.exe")) << flag;
  }
}

// Installer mode removes what its run recorded creating: an archive whose
// paths the record cannot hold is refused, one that needs a short TEMP path
// is built with a warning.
TEST_F(MakeSfx, InstallerArchivesFitTheRecordOfCreatedPaths) {
  const struct {
    size_t files;
    // An empty warning means the build must produce no warning at all.
    const char* warning;  // nullptr: refused
  } cases[] = {{10, ""}, {2000, "longer than 97 bytes"}, {10000, nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.files);
    std::filesystem::remove(folder_ / "out.exe");
    std::vector<ZipEntry> entries;
    // Names are zero-padded to twelve digits, so i = 7 gives "file000000000007.txt" and every name
    // is 20 bytes long.
    for (size_t i = 0; i < c.files; ++i) {
      entries.push_back({"file" + std::string(12 - std::to_string(i).size(), '0') +
                             std::to_string(i) + ".txt",
                         ""});
    }
    WriteFile(folder_ / "many.zip", StoredZip(entries));
    BuildRequest request = Request("many.zip");
    request.options.flags = SFX_INSTALLER;
    // Installer mode needs a program to start; the first entry gives it one that exists in the
    // archive.
    request.texts.openCommand = entries[0].name;
    std::ostringstream warnings;
    request.warnings = &warnings;
    if (!c.warning) {
      EXPECT_THROW(MakeSelfExtractor(request), BuildError);
      EXPECT_FALSE(std::filesystem::exists(folder_ / "out.exe"));
      continue;
    }
    MakeSelfExtractor(request);
    if (*c.warning) {
      EXPECT_NE(warnings.str().find(c.warning), std::string::npos) << warnings.str();
    } else {
      EXPECT_EQ(warnings.str(), "");
    }
  }
}

}  // namespace
