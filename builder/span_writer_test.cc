/*
 * Tests the spanned-set path from the cut volumes to the folders on disk. Plain tests cut a stored
 * archive for a table of rooms and check that each central record points at a matching local
 * header, and that ZIP64 archives and rooms too small for a header are refused. Tool tests run zip
 * and unzip in a scratch folder to join renamed volumes and test them. MakeSpanned builds whole
 * sets from a synthetic stub. It checks their files, labels, cluster use and flags, that refusals
 * leave the folder as it was, folder inputs, spellings of the output folder, and name code pages.
 */
#include "builder/span_writer.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "builder/build_error.h"
#include "builder/little_endian.h"
#include "builder/span_volumes.h"
#include "builder/split_join.h"
#include "builder/test_support.h"
#include "tests/support/zip_writer.h"

namespace {

// A fixed seed gives the same bytes on every run, so a failure repeats.
std::string RandomBytes(size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

// Tiny, large, empty and directory entries are mixed, so some entries have no data and become
// single whole blocks.
const std::vector<ZipEntry> kEntries = {
    {"readme.txt", "read me\n"},
    {"big.bin", RandomBytes(5000, 1)},
    {"docs/", ""},
    {"docs/notes.txt", RandomBytes(1200, 2)},
    {"empty.txt", ""},
    {"last.bin", RandomBytes(700, 3)},
};

// These are the ZIP signatures of a central record and a local header.
const uint32_t kCentralSignature = 0x02014b50;
const uint32_t kLocalSignature = 0x04034b50;

// Every central record names, by disk and offset, a local header of the same
// name lying whole on that volume; the end record names the last disk and
// where the directory begins.
void ExpectRecordsPointIntoVolumes(const std::vector<std::string>& volumes,
                                   uint64_t firstBase) {
  // Maps a disk number and offset to a volume and a position in it. Offsets on the first volume
  // count from firstBase, which is subtracted.
  auto volumeAt = [&](uint16_t disk, uint32_t offset) {
    EXPECT_LT(disk, volumes.size());
    uint32_t base = disk == 0 ? static_cast<uint32_t>(firstBase) : 0;
    EXPECT_GE(offset, base);
    return std::make_pair(&volumes[disk], offset - base);
  };
  const std::string& last = volumes.back();
  // The end record is found by its signature from the back of the last volume; the archive comment
  // used here holds no such bytes.
  size_t end = last.rfind("PK\x05\x06");
  ASSERT_NE(end, std::string::npos);
  // In the end record, bytes 4..5 give this disk's number, which must be the last volume's index.
  // Bytes 6..7 give the directory's disk and bytes 16..19 its offset.
  ASSERT_EQ(Get16(last, end + 4), volumes.size() - 1);
  auto directory = volumeAt(Get16(last, end + 6), Get32(last, end + 16));
  // Walk the directory across volumes.
  std::string rest;
  // The directory may begin on an earlier volume and run over the following ones. It is therefore
  // joined from its start to the end of the set before the walk.
  for (size_t v = Get16(last, end + 6); v < volumes.size(); ++v) {
    rest += v == Get16(last, end + 6)
                ? directory.first->substr(directory.second)
                : volumes[v];
  }
  size_t at = 0;
  // Bytes 10..11 of the end record give the total number of central records.
  for (unsigned i = 0; i < Get16(last, end + 10); ++i) {
    ASSERT_EQ(Get32(rest, at), kCentralSignature) << i;
    // In a central record the name length sits at 28, the extra length at 30 and the comment
    // length at 32. The disk start sits at 34, the local offset at 42 and the name at 46.
    std::string name = rest.substr(at + 46, Get16(rest, at + 28));
    auto local = volumeAt(Get16(rest, at + 34), Get32(rest, at + 42));
    const std::string& volume = *local.first;
    // The local header's 30 fixed bytes and its name must lie whole on the volume named by the
    // record.
    ASSERT_LE(local.second + 30 + name.size(), volume.size()) << name;
    EXPECT_EQ(Get32(volume, local.second), kLocalSignature) << name;
    EXPECT_EQ(volume.substr(local.second + 30, name.size()), name);
    // The next record begins after the 46 fixed bytes, the name, the extra field and the comment.
    at += 46 + name.size() + Get16(rest, at + 30) + Get16(rest, at + 32);
  }
}

TEST(SpanWriter, VolumesForATableOfRooms) {
  std::string zip = StoredZip(kEntries, "a comment");
  // The rooms range from one volume for everything to a first volume smaller than the rest
  // (400/1000, 150/300) or larger (1000/700).
  const VolumeRoom rooms[] = {
      {100000, 100000}, {3000, 3000}, {400, 1000}, {1000, 700}, {150, 300}};
  for (const VolumeRoom& room : rooms) {
    // A base of 2048 stands for a program of that size in front of the first volume.
    for (uint64_t base : {uint64_t{0}, uint64_t{2048}}) {
      SCOPED_TRACE(std::to_string(room.first) + "/" +
                   std::to_string(room.rest) + " after " +
                   std::to_string(base));
      std::vector<std::string> volumes =
          CutIntoVolumes(PrepareSpanSource(zip), room, base);
      ASSERT_FALSE(volumes.empty());
      // The first volume must begin with the spanning signature.
      EXPECT_EQ(volumes[0].substr(0, 4), "PK\x07\x08");
      for (size_t v = 0; v < volumes.size(); ++v) {
        EXPECT_LE(volumes[v].size(), v == 0 ? room.first : room.rest) << v;
      }
      ExpectRecordsPointIntoVolumes(volumes, base);
    }
  }
}

TEST(SpanWriter, RefusesZip64EndRecords) {
  std::vector<ZipEntryRecipe> entries(1);
  entries[0].name = "a.txt";
  entries[0].data = "alpha";
  try {
    PrepareSpanSource(WithZip64EndRecords(BuildZip(entries)));
    FAIL() << "no error";
  } catch (const BuildError& error) {
    EXPECT_NE(std::string(error.what()).find("ZIP64 end records"), std::string::npos)
        << error.what();
  }
}

TEST(SpanWriter, RefusesRoomsThatHoldNoHeader) {
  std::string zip = StoredZip(kEntries);
  try {
    // A 30-byte volume holds the 4-byte signature but not readme.txt's local header, which is at
    // least 30 bytes plus its 10-byte name. The error must therefore name that header.
    CutIntoVolumes(PrepareSpanSource(zip), {30, 30}, 0);
    FAIL() << "no error";
  } catch (const BuildError& error) {
    EXPECT_NE(
        std::string(error.what()).find("the local header of \"readme.txt\""),
        std::string::npos)
        << error.what();
  }
}

class SpanTools : public ::testing::Test {
 protected:
  // Runs a shell command in the scratch folder and returns its exit status, optionally capturing
  // its output.
  int Shell(const std::string& command, std::string* output = nullptr) {
    return RunShell(folder_.path(), command, output);
  }
  ScratchFolder folder_;
};

// A set renamed the way zip names split parts is joined by zip itself and
// then tests clean with unzip, also with data descriptors and with the
// program in front of the first volume.
TEST_F(SpanTools, ZipJoinsTheVolumes) {
  WriteFile(folder_ / "big.bin", RandomBytes(9000, 4));
  WriteFile(folder_ / "small.txt", "small\n");
  ASSERT_EQ(Shell("zip -q -0 plain.zip big.bin small.txt"), 0);
  // streamed.zip is written to a pipe from standard input, and it is the case that carries data
  // descriptors.
  ASSERT_EQ(Shell("cat big.bin small.txt | zip -q -0 -fz- - - > streamed.zip"),
            0);
  const std::string program = SyntheticStub();
  for (const char* name : {"plain.zip", "streamed.zip"}) {
    for (uint64_t base : {uint64_t{0}, uint64_t{program.size()}}) {
      SCOPED_TRACE(std::string(name) + (base ? " after the program" : ""));
      std::vector<std::string> volumes = CutIntoVolumes(
          PrepareSpanSource(ReadFile(folder_ / name)), {2500, 4000}, base);
      ASSERT_GE(volumes.size(), 3u);
      // With a base, the program is put in front of the first volume as in the EXE form, so the
      // offsets counted from base match the file.
      if (base) volumes[0].insert(0, program);
      ASSERT_EQ(Shell("rm -f set.* joined.zip"), 0);
      // The volumes are named the way zip names split parts: .z01, .z02, ..., and .zip for the
      // last one.
      for (size_t v = 0; v + 1 < volumes.size(); ++v) {
        WriteFile(folder_ / ("set.z0" + std::to_string(v + 1)), volumes[v]);
      }
      WriteFile(folder_ / "set.zip", volumes.back());
      // zip -s 0 joins the parts into one archive, and unzip -tq then tests every entry.
      ASSERT_EQ(Shell("zip -q -s 0 set.zip --out joined.zip"), 0);
      std::string listing;
      EXPECT_EQ(Shell("unzip -tq joined.zip", &listing), 0) << listing;
    }
  }
}

TEST_F(SpanTools, SplitSetFromZipIsJoined) {
  WriteFile(folder_ / "a.bin", RandomBytes(150000, 5));
  WriteFile(folder_ / "b.txt", "bee\n");
  // 64k parts force 150000 bytes into at least three pieces, which the next line checks.
  ASSERT_EQ(Shell("zip -q -0 -s 64k split.zip a.bin b.txt"), 0);
  ASSERT_EQ(Shell("test -f split.z02"), 0);
  std::string joined = ReadArchiveJoined((folder_ / "split.zip").string());
  WriteFile(folder_ / "joined.zip", joined);
  std::string listing;
  EXPECT_EQ(Shell("unzip -tq joined.zip", &listing), 0) << listing;
  SpanSource source = PrepareSpanSource(joined);
  // The total is the 150000 random bytes plus the 4 bytes of "bee\n".
  EXPECT_EQ(source.totalUncompressed, 150004u);

  // With a middle part removed, the join must fail and name the missing part.
  ASSERT_EQ(Shell("rm split.z02"), 0);
  try {
    ReadArchiveJoined((folder_ / "split.zip").string());
    FAIL() << "no error";
  } catch (const BuildError& error) {
    EXPECT_NE(std::string(error.what()).find("split.z02: file not found"),
              std::string::npos)
        << error.what();
  }
}

class MakeSpanned : public SpanTools {
 protected:
  void SetUp() override {
    WriteFile(folder_ / "stub.exe", SyntheticStub());
    WriteFile(folder_ / "in.zip", StoredZip(kEntries));
    request_.stubPath = (folder_ / "stub.exe").string();
    request_.archivePath = (folder_ / "in.zip").string();
  }
  std::vector<DiskFolder> Make(const std::string& output, uint64_t size,
                               bool exe) {
    request_.outputPath = (folder_ / output).string();
    SpanOptions span;
    span.enabled = true;
    // The test disks use 512-byte clusters.
    span.disk = {size, 512};
    span.exeVolumes = exe;
    return MakeSpannedSet(request_, span);
  }
  BuildRequest request_;
};

TEST_F(MakeSpanned, BothVolumeFormsFitTheirDisks) {
  const uint64_t kDisk = 2560;  // five clusters
  for (bool exe : {true, false}) {
    SCOPED_TRACE(exe ? "EXE" : "ZIP");
    std::string out = exe ? "exe" : "zip";
    std::vector<DiskFolder> disks = Make(out + "/INSTALL.exe", kDisk, exe);
    ASSERT_GE(disks.size(), 3u);
    std::string labels;
    for (size_t i = 0; i < disks.size(); ++i) {
      labels += disks[i].folder + "\t" + disks[i].label + "\n";
      // In ZIP form disk 1 lists INSTALL.EXE before INSTALL.ZIP; every other disk holds one volume
      // file.
      std::vector<std::string> want = {exe ? "INSTALL.EXE" : "INSTALL.ZIP"};
      if (i == 0 && !exe) want.insert(want.begin(), "INSTALL.EXE");
      EXPECT_EQ(disks[i].files, want);
      uint64_t used = 0;
      for (const std::string& file : disks[i].files) {
        // Each file is counted in whole 512-byte clusters, as it would take on the floppy.
        used +=
            (ReadFile(folder_ / out / disks[i].folder / file).size() + 511) /
            512 * 512;
      }
      EXPECT_LE(used, kDisk) << disks[i].folder;
    }
    EXPECT_EQ(disks[1].label, "PKBACK# 002");
    EXPECT_EQ(ReadFile(folder_ / out / "LABELS.TXT"), labels);
    std::string program = ReadFile(folder_ / out / "disk1" / "INSTALL.EXE");
    // The flags word at offset 28 of the stub block must hold exactly the spanned flags. Nothing
    // here is encrypted, so no password flag is expected.
    uint32_t flags = Get32(program, kStubBlock + 28);
    EXPECT_EQ(flags, SFX_SPANNED | (exe ? uint32_t{SFX_VOLUMES_EXE} : 0u));
  }
}

TEST_F(MakeSpanned, RefusalsLeaveTheFolderAsItWas) {
  // A file of the user's own sits in out/disk2, a folder the set would want to create.
  ASSERT_EQ(Shell("mkdir -p out/disk2 && echo keep > out/disk2/mine"), 0);
  for (uint64_t size : {uint64_t{2560}, uint64_t{512}, uint64_t{1024}}) {
    SCOPED_TRACE(size);
    // Each size must be refused, and afterwards both folder listings must be exactly as they were.
    EXPECT_THROW(Make("out", size, true), BuildError);
    std::string listing;
    ASSERT_EQ(Shell("ls -A out out/disk2", &listing), 0);
    EXPECT_EQ(listing, "out:\ndisk2\n\nout/disk2:\nmine\n");
  }
  // Refusing a set for a new folder must leave no such folder behind.
  EXPECT_THROW(Make("new", 512, false), BuildError);
  EXPECT_NE(Shell("test -e new"), 0);
}

}  // namespace

namespace {

// A folder is archived first, as for a single file; nothing is left beside
// the set.
TEST_F(MakeSpanned, FolderInputIsArchivedFirst) {
  ASSERT_EQ(Shell("mkdir -p src/docs && echo read >src/docs/readme.txt && "
                  "head -c 3000 /dev/urandom >src/noise.bin"), 0);
  request_.archivePath = (folder_ / "src").string();
  std::vector<DiskFolder> disks = Make("set", 2560, true);
  ASSERT_GE(disks.size(), 2u);
  // At most nine disks keeps every part name of the form "set.z0" plus one digit.
  ASSERT_LE(disks.size(), 9u);
  std::string rename;
  for (size_t i = 0; i < disks.size(); ++i) {
    std::string part = i + 1 < disks.size() ? "set.z0" + std::to_string(i + 1)
                                            : "set.zip";
    // In EXE form each disk's SETUP.EXE is its volume; the first one also holds the program in
    // front.
    rename += "cp set/" + disks[i].folder + "/SETUP.EXE " + part + " && ";
  }
  std::string output;
  ASSERT_EQ(Shell(rename + "zip -q -s 0 set.zip --out joined.zip && "
                  "unzip -q joined.zip -d x && diff -r x src && rm -r x set.z* joined.zip",
                  &output), 0) << output;
  // Only the inputs and the set may remain: no archive made from src and no temporary folder.
  EXPECT_EQ(folder_.Names(),
            (std::vector<std::string>{"in.zip", "set", "src", "stub.exe"}));
}

// A new set folder, however spelt, is made whole, with nothing left beside.
TEST_F(MakeSpanned, NewFoldersAreMadeWhole) {
  // Trailing slashes, doubled slashes and dot components all name plain folders. "d/e/" needs its
  // parent made, and "f/SETUP.EXE" names the program inside folder f.
  for (const char* output : {"a/", "b//", "./c/./", "d/e/", "f/SETUP.EXE"}) {
    SCOPED_TRACE(output);
    Make(output, 1474560, false);
  }
  std::string listing;
  ASSERT_EQ(Shell("find . -name LABELS.TXT | sort", &listing), 0);
  EXPECT_EQ(listing,
            "./a/LABELS.TXT\n./b/LABELS.TXT\n./c/LABELS.TXT\n"
            "./d/e/LABELS.TXT\n./f/LABELS.TXT\n");
  EXPECT_EQ(folder_.Names(),
            (std::vector<std::string>{"a", "b", "c", "d", "f", "in.zip", "stub.exe"}));
}

// A set is never written into the folder it archives: a second build would
// pack the first one's volumes.
TEST_F(MakeSpanned, SetInsideTheInputFolderIsRefused) {
  ASSERT_EQ(Shell("mkdir -p src/sub && echo read >src/readme.txt"), 0);
  request_.archivePath = (folder_ / "src").string();
  // "src/../src/x" still lies inside src once it is normalised.
  for (const char* output : {"src", "src/set", "src/sub/INSTALL.EXE", "src/../src/x"}) {
    SCOPED_TRACE(output);
    try {
      Make(output, 1474560, true);
      ADD_FAILURE() << "accepted";
    } catch (const BuildError& error) {
      EXPECT_NE(std::string(error.what()).find("lies inside the input folder"),
                std::string::npos)
          << error.what();
    }
    std::string listing;
    ASSERT_EQ(Shell("find src | sort", &listing), 0);
    // Every refusal must leave src exactly as it was.
    EXPECT_EQ(listing, "src\nsrc/readme.txt\nsrc/sub\n");
  }
  EXPECT_EQ(folder_.Names(), (std::vector<std::string>{"in.zip", "src", "stub.exe"}));
}

// Names a Japanese tool stored in code page 932 without the UTF-8 flag reach
// the set in UTF-8 under --name-codepage 932, as for a single file; read as
// code page 437, the trail byte 0x5C of "\u8868" would be a separator.
TEST_F(MakeSpanned, ArchiveNamesAreReadInTheNamedCodePage) {
  ZipEntryRecipe entry;
  entry.name = "\x95\x5c.txt";  // "\u8868.txt"
  entry.data = "table\n";
  entry.method = 0;
  WriteFile(folder_ / "in.zip", BuildZip({entry}));
  std::ostringstream warnings;
  request_.warnings = &warnings;
  // Without a code page the build is refused, and the warning must suggest --name-codepage 932.
  EXPECT_THROW(Make("cp437", 1474560, false), BuildError);
  EXPECT_NE(warnings.str().find("--name-codepage 932"), std::string::npos)
      << warnings.str();

  request_.nameCodePage = 932;
  std::vector<DiskFolder> disks = Make("cp932", 1474560, false);
  // A 1474560-byte disk holds this small set on one volume.
  ASSERT_EQ(disks.size(), 1u);
  std::string volume = ReadFile(folder_ / "cp932" / "disk1" / "SETUP.ZIP");
  // With code page 932 the name must be stored converted, and the original bytes must no longer
  // occur in the volume.
  EXPECT_NE(volume.find("\xe8\xa1\xa8.txt"), std::string::npos);
  EXPECT_EQ(volume.find("\x95\x5c"), std::string::npos);
  EXPECT_EQ(folder_.Names(), (std::vector<std::string>{"cp932", "in.zip", "stub.exe"}));
}

}  // namespace
