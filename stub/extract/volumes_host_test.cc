// Spanned volumes on the host: drive A: is a folder of the test's own
// (platform/host_platform.h), its label the text of A/.windows-label, and a
// disk change rewrites the label and the volume file while a prompt is up.
#include "extract/volumes.h"

#include <string.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "extract/session.h"
#include "extract/walker.h"
#include "payload/config_block.h"
#include "platform/host_platform.h"
#include "platform/ui_scripted.h"
#include "base/abort.h"
#include "base/process_state.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/image_builder.h"
#include "tests/support/zip_writer.h"

namespace fs = std::filesystem;

namespace {

const char kNoLabel[] = "";  // no label file: no disk in the drive
const std::string kSpanningSignature("PK\x07\x08", 4);

// The disks a test hands over one by one, each a label and a volume file.
struct Disk {
  std::string label;
  std::string volumeName;
  std::string bytes;
};

class VolumesTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    drive_ = temp_ + "/drives/A/";
    fs::create_directories(drive_);
    CopyText(g_hostDriveRoot, (temp_ + "/drives").c_str(), kHostPathSize);
    CopyText(g_process.programPath, "A:\\SETUP.EXE", kPathBufferSize);
    s_fixture = this;
  }
  void TearDown() override {
    g_hostDriveRoot[0] = 0;
    s_fixture = nullptr;
    EngineTest::TearDown();
  }

  // The label of the disk in A:, or no disk at all for kNoLabel.
  void SetLabel(const std::string& label) {
    if (label == kNoLabel)
      fs::remove(drive_ + ".windows-label");
    else
      WriteWholeFile(drive_ + ".windows-label", label);
  }
  void Insert(const Disk& disk) {
    for (const auto& file : fs::directory_iterator(drive_))
      fs::remove_all(file.path());
    SetLabel(disk.label);
    if (!disk.volumeName.empty())
      WriteWholeFile(drive_ + disk.volumeName, disk.bytes);
  }
  // Each box the program shows is answered with the next disk in the drive;
  // with promptsOnly, only each prompt for a disk is.
  void ChangeDiskOnEveryBox(std::vector<Disk> disks, bool promptsOnly = false) {
    disks_ = std::move(disks);
    s_nextDisk = 0;
    s_promptsOnly = promptsOnly;
    g_ui.onBox = [](const char* text, unsigned) {
      if (s_promptsOnly && strncmp(text, "Please insert disk", 18) != 0) return;
      if (s_nextDisk < s_fixture->disks_.size())
        s_fixture->Insert(s_fixture->disks_[s_nextDisk++]);
    };
  }
  // What the archive file holds from its current position.
  static std::string ArchiveContents() {
    std::string contents;
    char chunk[256];
    int32_t got;
    while ((got = ReadBytes(g_process.archiveFile, chunk, sizeof chunk)) > 0)
      contents.append(chunk, (size_t)got);
    return contents;
  }

  static int RequestDiskGuarded(uint16_t wanted, int exeVolume) {
    s_wanted = wanted;
    s_exeVolume = exeVolume;
    return s_fixture->Guarded([] { RequestDisk(s_wanted, s_exeVolume); });
  }

  std::string drive_;
  std::vector<Disk> disks_;
  static VolumesTest* s_fixture;
  static size_t s_nextDisk;
  static bool s_promptsOnly;
  static uint16_t s_wanted;
  static int s_exeVolume;
};

VolumesTest* VolumesTest::s_fixture;
size_t VolumesTest::s_nextDisk;
bool VolumesTest::s_promptsOnly;
uint16_t VolumesTest::s_wanted;
int VolumesTest::s_exeVolume;

TEST(DiskLabel, NumberOfTheDiskOrNoLabel) {
  struct Case {
    const char* label;
    uint16_t disk;
  } cases[] = {
      {"PKBACK# 001", 1},
      {"PKBACK# 2", 2},
      {"PKBACK#.12", 12},
      {"PKBACK# 002X", 2},
      {"PKBACK# 1 2", 1},
      {"PKBACK# A7", 7},       // anything before the first digit is passed over
      {"PKBACK#X 3", 3},       // the first blank or point after "PKBACK#"
      {"PKBACK# ", 0},         // ends before a digit
      {"PKBACK#.", 0},
      {"PKBACK# X", 0},
      {"PKBACK# 65537", 1},    // 16 bits
      {"PKBACK# 65535", kNoDiskLabel},
      {"PKBACK#2", kNoDiskLabel},
      {"PKBACK#", kNoDiskLabel},
      {"pkback# 2", kNoDiskLabel},
      {"PKBACK 2", kNoDiskLabel},
      {"DATA", kNoDiskLabel},
      {"", kNoDiskLabel},
  };
  for (const Case& c : cases) EXPECT_EQ(c.disk, ParseDiskLabel(c.label)) << c.label;
}

TEST_F(VolumesTest, DiskNumberIsReadFromTheProgramsDrive) {
  EXPECT_EQ(kNoDiskLabel, ReadDiskNumber());
  SetLabel("PKBACK# 003\n");
  EXPECT_EQ(3, ReadDiskNumber());
  CopyText(g_process.programPath, "B:\\SETUP.EXE", kPathBufferSize);
  EXPECT_EQ(kNoDiskLabel, ReadDiskNumber());  // no drive B:
}

TEST_F(VolumesTest, VolumeFileIsNamedLikeTheProgram) {
  struct Case {
    const char* program;
    int exeVolume;
    const char* volume;  // below drive A
  } cases[] = {
      {"A:\\SETUP.EXE", 1, "SETUP.EXE"},
      {"A:\\SETUP.EXE", 0, "SETUP.ZIP"},
      {"A:\\setup.exe", 0, "setup.ZIP"},
      {"A:\\SET.UP\\DISK.1.EXE", 1, "SET.UP/DISK.1.EXE"},
      {"A:\\SET.UP\\DISK", 0, "SET.UP/DISK.ZIP"},  // no extension: one added
  };
  fs::create_directories(drive_ + "SET.UP");
  SetLabel("PKBACK# 001");
  for (const Case& c : cases) {
    WriteWholeFile(drive_ + c.volume, c.volume);
    CopyText(g_process.programPath, c.program, kPathBufferSize);
    EXPECT_EQ(0, RequestDiskGuarded(1, c.exeVolume)) << c.program << ": " << LastBox();
    EXPECT_EQ(c.volume, ArchiveContents()) << c.program;
    fs::remove(drive_ + c.volume);
  }
  EXPECT_EQ(0, g_ui.boxesShown);
}

// On code page 932 the second byte of ソ and 表 is 0x5C, the byte of '\'.
TEST_F(VolumesTest, VolumeFileOfADoubleByteProgramName) {
  struct Case {
    const char* program;
    const char* volume;  // below drive A
  } cases[] = {
      {"A:\\\x83\x5C\x83t\x83g.exe", "\x83\x5C\x83t\x83g.ZIP"},  // ソフト.exe
      {"A:\\DISK.\x95\x5C", "DISK.ZIP"},                       // extension 表
      {"A:\\\x95\x5C\\SETUP", "\x95\x5C/SETUP.ZIP"},           // folder 表
  };
  g_hostCodePage = 932;
  fs::create_directories(drive_ + "\x95\x5C");
  SetLabel("PKBACK# 001");
  for (const Case& c : cases) {
    WriteWholeFile(drive_ + c.volume, c.volume);
    CopyText(g_process.programPath, c.program, kPathBufferSize);
    EXPECT_EQ(0, RequestDiskGuarded(1, 0)) << c.program << ": " << LastBox();
    EXPECT_EQ(c.volume, ArchiveContents()) << c.program;
    fs::remove(drive_ + c.volume);
  }
  g_hostCodePage = 0;
}

// One request: the disk in the drive at first, the answers to the prompts,
// and the disk a prompt puts in the drive.
TEST_F(VolumesTest, RequestDiskPromptsAndAnswers) {
  const std::string missing =
      "The disk in the drive appears to be\nmissing or has an incorrect "
      "label.\nInsert disk number 2.";
  const std::string insert2 = "Please insert disk 2 in drive A:.";
  const std::string insertLast = "Please insert last disk of set in drive A:.";
  const unsigned askMissing = kBoxIconQuestion | kBoxAbortRetryIgnore;
  const std::string other = temp_ + "/other";
  WriteWholeFile(other, "other");
  struct Case {
    const char* what;
    const char* label;          // in the drive at first
    bool volumeThere;
    uint16_t wanted;
    std::vector<int> answers;
    const char* labelOnPrompt;  // null: the drive stays as it is
    int code;
    int boxes;
    std::string lastBox;
    unsigned lastStyle;
    uint16_t currentDisk;       // when the volume file was opened
  } cases[] = {
      {"wanted disk in the drive", "PKBACK# 002", true, 2, {}, nullptr, 0, 0,
       "", 0, 2},
      {"wrong disk, OK after the change", "PKBACK# 003", true, 2,
       {kAnswerOk}, "PKBACK# 002", 0, 1, insert2, kBoxOkCancel, 2},
      {"wrong disk, OK without a change, then Cancel", "PKBACK# 001", true, 2,
       {kAnswerOk, kAnswerCancel}, nullptr, kAbortFailed, 2, insert2,
       kBoxOkCancel, 0},
      {"wrong disk, Cancel", "PKBACK# 003", true, 2, {kAnswerCancel}, nullptr,
       kAbortFailed, 1, insert2, kBoxOkCancel, 0},
      {"last disk of the set", "PKBACK# 005", true, 0, {kAnswerCancel},
       nullptr, kAbortFailed, 1, insertLast, kBoxOkCancel, 0},
      {"no label, Abort", kNoLabel, true, 2, {kAnswerAbort}, nullptr,
       kAbortFailed, 1, missing, askMissing, 0},
      {"label not of the set, Abort", "pkback# 2", true, 2, {kAnswerAbort},
       nullptr, kAbortFailed, 1, missing, askMissing, 0},
      {"no label, Retry after the disk is in", kNoLabel, true, 2,
       {kAnswerRetry}, "PKBACK# 002", 0, 1, missing, askMissing, 2},
      {"no label, Retry finds the wrong disk, Cancel", kNoLabel, true, 2,
       {kAnswerRetry, kAnswerCancel}, "PKBACK# 001", kAbortFailed, 2, insert2,
       kBoxOkCancel, 0},
      {"no label, Ignore takes the volume there", kNoLabel, true, 2,
       {kAnswerIgnore}, nullptr, 0, 1, missing, askMissing, 2},
      {"no label, Ignore with no volume file", kNoLabel, false, 2,
       {kAnswerIgnore}, nullptr, kAbortFailed, 2, kHeaderCorruptText,
       kBoxIconError, 0},
      {"wanted disk without its volume file", "PKBACK# 002", false, 2, {},
       nullptr, kAbortFailed, 1, kHeaderCorruptText, kBoxIconError, 0},
  };
  for (const Case& c : cases) {
    ResetScriptedUi();
    for (int answer : c.answers) ScriptAnswer(answer);
    Insert({c.label, c.volumeThere ? "SETUP.ZIP" : "", "volume"});
    if (c.labelOnPrompt)
      ChangeDiskOnEveryBox({{c.labelOnPrompt, "SETUP.ZIP", "volume"}});
    // Whatever archive file was open is closed by the request.
    g_process.archiveFile = OpenForReading(other.c_str());

    EXPECT_EQ(c.code, RequestDiskGuarded(c.wanted, 0)) << c.what;
    EXPECT_EQ(c.boxes, g_ui.boxesShown) << c.what;
    EXPECT_EQ(c.lastBox, LastBox()) << c.what;
    EXPECT_EQ(c.lastStyle, g_ui.lastStyle) << c.what;
    if (c.code == 0) {
      EXPECT_EQ(c.currentDisk, g_process.currentDisk) << c.what;
      EXPECT_EQ("volume", ArchiveContents()) << c.what;
    } else {
      EXPECT_EQ(0, g_process.archiveFile) << c.what;
    }
    if (g_process.archiveFile) CloseFile(g_process.archiveFile);
    g_process.archiveFile = 0;
  }
}

// Whole runs over a set split by hand from one archive: byte ranges of the
// archive make the volumes, each on a disk of its own that the prompts ask
// for in turn.
class SpannedRunTest : public VolumesTest {
 protected:
  void SetUp() override {
    VolumesTest::SetUp();
    g_process.spanned = 1;
    SetPassword("secret");
    entries_ = {Entry("docs/", "", 0),
                Entry("docs/a.txt", TextBytes(5000, 1), 0),
                Entry("b.txt", TextBytes(9000, 2), 8, "secret"),
                Entry("c.bin", NoiseBytes(100, 3), 0)};
    archive_ = BuildZip(entries_);
  }
  static ZipEntryRecipe Entry(const std::string& name, const std::string& data,
                            int method, const std::string& password = "") {
    ZipEntryRecipe entry;
    entry.name = name;
    entry.data = data;
    entry.method = method;
    entry.password = password;
    return entry;
  }
  // Where entry i's local header begins, and its data.
  size_t HeaderAt(size_t i) const {
    return BuildZip({entries_.begin(), entries_.begin() + (long)i}, false).size();
  }
  size_t DataAt(size_t i) const {
    return HeaderAt(i) + 30 + entries_[i].name.size();
  }
  // Disk n holds the archive's bytes [from, to) after the lead-in, which the
  // first volume alone has.
  std::vector<Disk> Disks(int exeVolumes,
                          const std::vector<std::pair<size_t, size_t>>& ranges,
                          const std::string& leadIn) const {
    std::vector<Disk> disks;
    for (size_t n = 0; n < ranges.size(); n++) {
      std::string bytes = archive_.substr(ranges[n].first,
                                          ranges[n].second - ranges[n].first);
      disks.push_back({"PKBACK# 00" + std::to_string(n + 1),
                       exeVolumes ? "SETUP.EXE" : "SETUP.ZIP",
                       (n == 0 ? leadIn : "") + bytes});
    }
    return disks;
  }

  std::vector<ZipEntryRecipe> entries_;
  std::string archive_;
};

TEST_F(SpannedRunTest, SetsSplitAcrossVolumes) {
  const size_t end = archive_.size();
  const size_t a = DataAt(1) + 1000, aChunk = DataAt(1) + 2048;
  const size_t b = DataAt(2) + EntryPayload(entries_[2]).size() / 2;
  const size_t bHeader = HeaderAt(2), cHeader = HeaderAt(3);
  const size_t directory = HeaderAt(entries_.size());
  const std::string prefix(300, 'x');
  const std::string readError = "Error reading A:\\SETUP.EXE.  Possible cause: "
                                "bad disk or file transfer error.";
  struct Case {
    const char* what;
    int exeVolumes;
    std::vector<std::pair<size_t, size_t>> ranges;
    std::string error;  // empty: every file extracted
  } cases[] = {
      {"stored entry split; local header read again from the next volume", 0,
       {{0, a}, {a, bHeader + 4 + 10}, {bHeader + 4, end}}, ""},
      {"encrypted entry split; signature read again from the next volume; "
       "the walk ends at the directory's first record",
       1, {{0, b}, {b, cHeader + 2}, {cHeader, directory + 8}}, ""},
      {"stored entry split where a chunk ends", 1, {{0, aChunk}, {aChunk, end}},
       ""},
      {"header split and the next volume too short for it", 0,
       {{0, a}, {a, bHeader + 4 + 10}, {bHeader + 4, bHeader + 4 + 20}},
       readError + " <3>"},
      {"signature split and the next volume too short for it", 1,
       {{0, b}, {b, cHeader + 2}, {cHeader, cHeader + 3}}, readError + " <8>"},
      // Cut rather than repeated: the rest, read as a record of its own,
      // would pass over entry c.
      {"signature cut, the next volume goes on with its rest", 1,
       {{0, cHeader + 2}, {cHeader + 2, end}}, readError + " <8>"},
      {"local header cut, the next volume goes on with its rest", 0,
       {{0, cHeader + 4 + 10}, {cHeader + 4 + 10, end}}, readError + " <3>"},
  };
  SetConfigWord(&block_, kFieldArchiveStart, (uint32_t)prefix.size());
  for (const Case& c : cases) {
    ResetScriptedUi();
    for (size_t i = 1; i < c.ranges.size(); i++) ScriptAnswer(kAnswerOk);
    g_process.exeVolumes = c.exeVolumes;
    ResetSession();
    std::vector<Disk> disks =
        Disks(c.exeVolumes, c.ranges, c.exeVolumes ? prefix : kSpanningSignature);
    Insert(disks[0]);
    ChangeDiskOnEveryBox({disks.begin() + 1, disks.end()});

    const int lastDisk = (int)disks.size();
    EXPECT_EQ(c.error.empty() ? 0 : kAbortFailed, Run()) << c.what;
    EXPECT_EQ(lastDisk, g_process.currentDisk) << c.what;
    if (!c.error.empty()) {
      EXPECT_EQ(c.error, LastBox()) << c.what;
      continue;
    }
    // No prompt for disk 1, one for each change after it.
    EXPECT_EQ(lastDisk - 1, g_ui.boxesShown) << c.what;
    EXPECT_EQ("Please insert disk " + std::to_string(lastDisk) + " in drive A:.",
              LastBox())
        << c.what;
    EXPECT_EQ(3u, g_session.filesExtracted) << c.what;
    for (size_t i = 1; i < entries_.size(); i++)
      EXPECT_EQ(entries_[i].data, ReadOut(entries_[i].name)) << c.what;
  }
}

// A file declined at the overwrite question is passed over as its data
// would be read: where a volume ends inside them, the rest is passed over on
// the next volume, and the walk goes on with the next entry.
TEST_F(SpannedRunTest, DeclinedDataRunningIntoTheNextVolumesArePassedOver) {
  const size_t end = archive_.size();
  const size_t a = DataAt(1) + 1000, aEnd = HeaderAt(2);
  struct Case {
    const char* what;
    std::vector<std::pair<size_t, size_t>> ranges;
  } cases[] = {
      {"the data go on on the next volume", {{0, a}, {a, end}}},
      {"a volume holds nothing but data", {{0, a}, {a, a + 500}, {a + 500, end}}},
      {"the volume ends 30 bytes before the data", {{0, aEnd - 30}, {aEnd - 30, end}}},
      {"the volume ends where the data do", {{0, aEnd}, {aEnd, end}}},
  };
  for (const Case& c : cases) {
    ResetScriptedUi();
    ScriptAnswer(kAnswerNo);  // do not replace docs/a.txt
    for (size_t i = 1; i < c.ranges.size(); i++) ScriptAnswer(kAnswerOk);
    g_process.exeVolumes = 0;
    g_process.overwriteFiles = 0;
    ResetSession();
    fs::remove_all(OutPath(""));
    fs::create_directories(OutPath("docs"));
    WriteWholeFile(OutPath("docs/a.txt"), "kept");
    std::vector<Disk> disks = Disks(0, c.ranges, kSpanningSignature);
    Insert(disks[0]);
    ChangeDiskOnEveryBox({disks.begin() + 1, disks.end()}, true);

    EXPECT_EQ(0, Run()) << c.what << ": " << LastBox();
    EXPECT_EQ((int)disks.size(), g_process.currentDisk) << c.what;
    EXPECT_EQ("kept", ReadOut("docs/a.txt")) << c.what;
    EXPECT_EQ(2u, g_session.filesExtracted) << c.what;
    for (size_t i = 2; i < entries_.size(); i++)
      EXPECT_EQ(entries_[i].data, ReadOut(entries_[i].name)) << c.what;
  }
}

// Bytes that are no record are stepped over in a spanned set, and the walk
// goes on with the entries after them; but it has passed over part of the
// archive, so it ends with a read error instead of a success.
TEST_F(SpannedRunTest, SteppingOverBytesThatAreNoRecordEndsInAReadError) {
  const size_t cHeader = HeaderAt(3);
  Insert({"PKBACK# 001", "SETUP.ZIP",
          kSpanningSignature + archive_.substr(0, cHeader) + "JUNK" +
              archive_.substr(cHeader)});
  EXPECT_EQ(kAbortFailed, Run());
  EXPECT_EQ(" <8>", LastBox().substr(LastBox().size() - 4)) << LastBox();
  EXPECT_EQ(1, g_ui.boxesShown);
  for (size_t i = 1; i < entries_.size(); i++)
    EXPECT_EQ(entries_[i].data, ReadOut(entries_[i].name)) << entries_[i].name;
}

}  // namespace
