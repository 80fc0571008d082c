#include "extract/walker.h"

#include <string.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "extract/paths.h"
#include "extract/session.h"
#include "platform/platform.h"
#include "platform/ui_scripted.h"
#include "base/process_state.h"
#include "base/abort.h"
#include "base/report.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/zip_writer.h"

class WalkerTest : public EngineTest {
 protected:
  int Extract(const std::vector<ZipEntryRecipe>& entries) {
    UseImage(BuildZip(entries));
    return Run();
  }
  // The entry is refused by the name SHOWN, and nothing is created.
  void ExpectRefusedAsUnsafe(const ZipEntryRecipe& entry, const std::string& shown) {
    EXPECT_EQ(kAbortFailed, Extract({entry})) << shown;
    EXPECT_EQ("Zip contains the unsafe file name \"" + shown +
                  "\".  It would be written outside the destination folder or "
                  "to a device.  Unzip operation cancelled.",
              LastBox());
    EXPECT_TRUE(std::filesystem::is_empty(OutPath(""))) << shown;
  }
};

static ZipEntryRecipe Entry(const std::string& name, const std::string& data,
                          int method = 8) {
  ZipEntryRecipe entry;
  entry.name = name;
  entry.data = data;
  entry.method = method;
  return entry;
}

TEST_F(WalkerTest, SignaturesAreFormedAtRunTime) {
  const char* expected[kRecordKinds] = {"PK\x03\x04", "PK\x01\x02", "PK\x05\x06",
                                        "PK\x07\x08", "PK00",         "PK\x06\x06",
                                        "PK\x06\x07"};
  for (int kind = 0; kind < kRecordKinds; kind++)
    EXPECT_EQ(0, memcmp(g_process.signatures[kind], expected[kind], 4)) << kind;
}

// The tails the stub keeps make the signatures the builder writes.
TEST_F(WalkerTest, SignaturesAreThoseOfTheSharedZipFormat) {
  const uint32_t expected[kRecordKinds] = {
      kLocalHeaderSignature, kCentralHeaderSignature, kEndRecordSignature,
      kDescriptorSignature, kSpanningMarkerSignature, kZip64EndSignature,
      kZip64LocatorSignature};
  for (int kind = 0; kind < kRecordKinds; kind++)
    EXPECT_EQ(expected[kind], ReadLittle32(g_process.signatures[kind])) << kind;
}

TEST_F(WalkerTest, ExtractsStoredDeflatedAndFolderEntries) {
  std::string big = TextBytes(300000, 7) + NoiseBytes(70000, 3);
  EXPECT_EQ(0, Extract({Entry("docs/", ""), Entry("docs/a.txt", "alpha", 0),
                        Entry("docs/sub/big.bin", big), Entry("empty", "", 0)}));
  EXPECT_EQ(3u, g_session.filesExtracted);  // the folder is not counted
  EXPECT_EQ("alpha", ReadOut("docs/a.txt"));
  EXPECT_EQ(big, ReadOut("docs/sub/big.bin"));
  EXPECT_EQ("", ReadOut("empty"));
  EXPECT_EQ(0, g_ui.boxesShown);
}

TEST_F(WalkerTest, ArchiveOfOnlyAnEndRecordExtractsNothing) {
  EXPECT_EQ(0, Extract({}));
  EXPECT_EQ(0u, g_session.filesExtracted);
}

TEST_F(WalkerTest, EmptyEntryIgnoresItsMethod) {
  EXPECT_EQ(0, Extract({Entry("odd", "", 99)}));
  EXPECT_TRUE(OutExists("odd"));
  EXPECT_EQ(1u, g_session.filesExtracted);
}

// The method is decided before anything is created: no file, no folder,
// and a file in the way stays as it was, Overwrite on or off.
TEST_F(WalkerTest, UnsupportedMethodCreatesNothing) {
  ZipEntryRecipe inAes = Entry("sub/aes", "data", 12), bare99 = Entry("sub/bare", "data", 99);
  inAes.password = "pw";
  inAes.aesStrength = 1;
  struct Case { ZipEntryRecipe entry; bool overwrite; } cases[] = {
      {Entry("sub/shrunk", "data", 12), true},
      {Entry("sub/shrunk", "data", 12), false},
      {inAes, true},
      {bare99, true},
  };
  SetPassword("pw");
  for (const Case& c : cases) {
    const std::string& name = c.entry.name;
    for (bool existing : {false, true}) {
      std::filesystem::remove_all(OutPath(""));
      std::filesystem::create_directories(OutPath(""));
      if (existing) {
        std::filesystem::create_directories(OutPath("sub"));
        WriteWholeFile(OutPath(name), "mine");
      }
      g_process.overwriteFiles = c.overwrite;
      EXPECT_EQ(kAbortFailed, Extract({c.entry})) << name;
      EXPECT_EQ("Unsupported compression method: " + TargetPath(name), LastBox());
      if (existing)
        EXPECT_EQ("mine", ReadOut(name)) << name;
      else
        EXPECT_FALSE(OutExists("sub")) << name;
    }
  }
}

// Every method and encryption: data cut short, running on after the stream's
// end, or of another size than the header states are damage (AE-2 entries
// have no CRC to show it), and the file is not kept.
TEST_F(WalkerTest, DataThatDoNotEndWithTheEntryAreNotKept) {
  const std::string text = TextBytes(5000);
  const std::string stream = DeflateRaw(text);
  auto damaged = [&](const char* name, int method, const std::string& data,
                     const std::string& stored, const char* password, int aes) {
    ZipEntryRecipe entry = Entry(name, data, method);
    entry.compressedOverride = true;
    entry.compressed = stored;
    if (password) entry.password = password;
    entry.aesStrength = aes;
    return entry;
  };
  ZipEntryRecipe cases[] = {
      damaged("stored long", 0, text.substr(0, 100), text.substr(0, 2700), nullptr, 0),
      damaged("stored short", 0, text, text.substr(0, 1000), nullptr, 0),
      damaged("deflate cut", 8, text, stream.substr(0, stream.size() / 2), nullptr, 0),
      damaged("deflate trailing", 8, text, stream + NoiseBytes(500), nullptr, 0),
      damaged("deflate size", 8, text, DeflateRaw(text.substr(0, 4000)), nullptr, 0),
      damaged("zipcrypto cut", 8, text, stream.substr(0, 40), "pw", 0),
      damaged("ae-2 cut", 8, text, stream.substr(0, stream.size() / 2), "pw", 3),
      damaged("ae-2 stored long", 0, text.substr(0, 100), text.substr(0, 2700), "pw", 1),
      damaged("ae-2 trailing", 8, text, stream + NoiseBytes(2500), "pw", 2),
  };
  SetPassword("pw");
  for (const ZipEntryRecipe& entry : cases) {
    g_process.exitCode = kExitSuccess;
    EXPECT_EQ(kAbortFailed, Extract({Entry("before", "b"), entry})) << entry.name;
    EXPECT_EQ(kExitDamagedArchive, g_process.exitCode) << entry.name;
    EXPECT_EQ("ZIP damaged: file " + TargetPath(entry.name) +
                  ": its data do not end where the Zip file says they end.  The "
                  "file was not kept.",
              LastBox());
    EXPECT_FALSE(OutExists(entry.name)) << entry.name;
    EXPECT_TRUE(OutExists("before")) << entry.name;
  }
}

TEST_F(WalkerTest, CrcMismatchKeepsTheFileWithItsTime) {
  ZipEntryRecipe entry = Entry("bad.txt", "contents", 0);
  entry.crcOverride = true;
  entry.crc = 0x12345678;
  EXPECT_EQ(kAbortFailed, Extract({entry, Entry("never", "x")}));
  EXPECT_EQ("contents", ReadOut("bad.txt"));
  EXPECT_FALSE(OutExists("never"));
  EXPECT_EQ(0u, LastBox().find("ZIP damaged: file " + TargetPath("bad.txt") +
                               ": Bad CRC "))
      << LastBox();
  EXPECT_NE(std::string::npos, LastBox().find("(should be 12345678)")) << LastBox();
}

TEST_F(WalkerTest, NameLengthLimitIs200InLocalAndCentralRecords) {
  EXPECT_EQ(0, Extract({Entry(std::string(200, 'n'), "ok")}));
  EXPECT_EQ("ok", ReadOut(std::string(200, 'n')));

  EXPECT_EQ(kAbortFailed, Extract({Entry(std::string(201, 'n'), "x")}));
  EXPECT_EQ(0u, LastBox().find("Zip contains filenames longer than are allowed"));

  // Only the central record's name field says 201: the entry is extracted,
  // then the walk stops at the directory.
  std::string archive = BuildZip({Entry("short", "x")});
  archive[archive.find("PK\x01\x02") + 28] = (char)201;
  UseImage(archive);
  EXPECT_EQ(kAbortFailed, Run());
  EXPECT_EQ(0u, LastBox().find("Zip contains filenames longer than are allowed"));
  EXPECT_EQ("x", ReadOut("short"));
}

TEST_F(WalkerTest, DataDescriptorsArePassedOverForEveryKindOfEntry) {
  ZipEntryRecipe folder = Entry("dir/", ""), file = Entry("dir/f", TextBytes(5000)),
               kept = Entry("kept", "new contents", 0);
  folder.descriptor = file.descriptor = kept.descriptor = true;
  WriteWholeFile(OutPath("kept"), "old");
  g_process.overwriteFiles = 0;
  ScriptAnswer(kAnswerNo);  // decline replacing "kept"
  EXPECT_EQ(0, Extract({folder, kept, file}));
  EXPECT_EQ("old", ReadOut("kept"));
  EXPECT_EQ(TextBytes(5000), ReadOut("dir/f"));
  EXPECT_EQ(1u, g_session.filesExtracted);
}

TEST_F(WalkerTest, InvalidSignatureBetweenEntriesEndsTheRun) {
  std::string archive = BuildZip({Entry("a", "1")}, false) + "JUNK" +
                        BuildZip({Entry("b", "2")});
  UseImage(archive);
  EXPECT_EQ(kAbortFailed, Run());
  EXPECT_STREQ("Invalid ZIP header.  Possible cause: file transfer error.",
               LastBox().c_str());
  EXPECT_EQ("1", ReadOut("a"));
  EXPECT_FALSE(OutExists("b"));
}

TEST_F(WalkerTest, SeekToArchiveStartBeyondTheFileIsAnIoError) {
  UseImage(BuildZip({}));
  SetConfigWord(&block_, kFieldArchiveStart, 0x7FFFFFF0);
  // lseek past the end succeeds on POSIX and Win32 alike; the walk then reads
  // nothing and reports the short signature read.
  EXPECT_EQ(kAbortFailed, Run());
}

// A size of 2 GB or more that is passed over, not read, must not be sought
// as a signed 32-bit distance: it would lead back onto the entry's own header
// and read it again for ever. Sought forward, it ends the run as a read
// beyond the data.
TEST_F(WalkerTest, PassingOverTwoGigabytesOrMoreIsAReadError) {
  struct Case {
    const char* what;
    ZipEntryRecipe entry;
    uint32_t compressedSize;
  } cases[] = {
      {"folder entry, 4 GB - 32", Entry("d/", "", 0), 0xFFFFFFE0u},
      {"folder entry, 2 GB", Entry("d/", "", 0), 0x80000000u},
      {"declined entry, 4 GB - 32", Entry("kept", "new", 0), 0xFFFFFFE0u},
      {"declined entry, 2 GB + 1", Entry("kept", "new", 0), 0x80000001u},
  };
  for (const Case& c : cases) {
    ResetScriptedUi();
    g_process.overwriteFiles = 0;
    WriteWholeFile(OutPath("kept"), "old");
    ScriptAnswer(kAnswerNo);
    std::string archive = BuildZip({c.entry, Entry("after", "a", 0)});
    for (int i = 0; i < 4; i++)  // the local header's compressed size
      archive[18 + i] = (char)(c.compressedSize >> (8 * i));
    UseImage(archive);
    EXPECT_EQ(kAbortFailed, Run()) << c.what;
    EXPECT_EQ(" <9>", LastBox().substr(LastBox().size() - 4)) << c.what;
    EXPECT_EQ("old", ReadOut("kept")) << c.what;
    EXPECT_FALSE(OutExists("after")) << c.what;
  }
}

// Truncating an archive at each kind of record gives that record's code.
TEST_F(WalkerTest, ShortReadsReportTheirCodes) {
  std::string archive = BuildZip({Entry("file.txt", TextBytes(3000), 0)});
  size_t central = archive.find("PK\x01\x02");
  size_t end = archive.find("PK\x05\x06");
  struct Case { size_t keep; const char* code; } cases[] = {
      {2, "<9>"},                 // signature
      {4 + 10, "<4>"},            // local header
      {4 + 26 + 3, "<1>"},        // name
      {4 + 26 + 8 + 100, "<2>"},  // data
      {central + 4 + 20, "<6>"},  // central record
      {end + 4 + 5, "<7>"},       // end record
      {end, "<9>"},               // no end record at all
  };
  for (const Case& c : cases) {
    UseImage(archive.substr(0, c.keep));
    EXPECT_EQ(kAbortFailed, Run()) << c.keep;
    std::string box = LastBox();
    EXPECT_EQ(0u, box.find("Error reading " + std::string(g_process.programPath) +
                           ".  Possible cause: bad disk or file transfer error. "))
        << box;
    EXPECT_EQ(box.size() - strlen(c.code), box.rfind(c.code)) << box;
  }
}

TEST_F(WalkerTest, EncryptedEntriesDecryptWithThePassword) {
  ZipEntryRecipe stored = Entry("s.bin", NoiseBytes(5000, 9), 0);
  ZipEntryRecipe deflated = Entry("d.txt", TextBytes(9000, 4));
  ZipEntryRecipe headerOnly = Entry("h", "", 0);
  for (ZipEntryRecipe* e : {&stored, &deflated, &headerOnly})
    e->password = std::string(254, 'p');
  SetPassword(std::string(254, 'p').c_str());
  UseImage(BuildZip({stored, deflated, headerOnly}));
  EXPECT_EQ(0, Run());
  EXPECT_EQ(stored.data, ReadOut("s.bin"));
  EXPECT_EQ(deflated.data, ReadOut("d.txt"));
  EXPECT_EQ("", ReadOut("h"));
}

TEST_F(WalkerTest, DescriptorEntriesAreCheckedAgainstTheirTime) {
  ZipEntryRecipe entry = Entry("e.txt", "secret text", 0);
  entry.password = "k";
  entry.descriptor = true;
  entry.localCrcZero = true;  // the check must not look at the CRC
  SetPassword("k");
  UseImage(BuildZip({entry}));
  EXPECT_EQ(kAbortFailed, Run());  // the CRC check then fails, not the password
  EXPECT_EQ(0u, LastBox().find("ZIP damaged")) << LastBox();
  EXPECT_EQ("secret text", ReadOut("e.txt"));
}

TEST_F(WalkerTest, PasswordFailuresStopAtTheFirstEncryptedEntry) {
  ZipEntryRecipe plain = Entry("plain", "p"), locked = Entry("locked", "l");
  locked.password = "right";
  UseImage(BuildZip({plain, locked}));
  EXPECT_EQ(kAbortFailed, Run());
  EXPECT_STREQ("No password specified", LastBox().c_str());
  EXPECT_EQ("p", ReadOut("plain"));
  EXPECT_FALSE(OutExists("locked"));

  SetPassword("wrong");
  EXPECT_EQ(kAbortFailed, Run());
  EXPECT_STREQ("Incorrect password specified", LastBox().c_str());
  EXPECT_FALSE(OutExists("locked"));
}

TEST_F(WalkerTest, OverwriteQuestionAnswers) {
  g_process.overwriteFiles = 0;
  WriteWholeFile(OutPath("a"), "old a");
  WriteWholeFile(OutPath("b"), "old b");
  ScriptAnswer(kAnswerYes);
  ScriptAnswer(kAnswerCancel);
  UseImage(BuildZip({Entry("a", "new a"), Entry("b", "new b"), Entry("c", "c")}));
  EXPECT_EQ(kAbortByUser, Run());
  EXPECT_EQ("new a", ReadOut("a"));
  EXPECT_EQ("old b", ReadOut("b"));
  EXPECT_FALSE(OutExists("c"));
  EXPECT_EQ("File " + TargetPath("b") + " already exists.  Overwrite file?",
            LastBox());
}

// The question comes exactly when something is in the way of the target,
// and what follows is what the file system then allows. An encrypted entry
// whose password fails leaves nothing new behind.
TEST_F(WalkerTest, OverwriteQuestionOnlyWhenTheTargetIsThere) {
  enum InTheWay { kNothing, kOldFile, kFolder, kFileForItsFolder };
  struct Case {
    const char* what;
    InTheWay inTheWay;
    bool encrypted;
    int answer;
    int code;
    const char* box;   // the start of the last box
    const char* left;  // the target's contents afterwards; 0: no file
  } cases[] = {
      {"absent", kNothing, false, 0, 0, "", "new"},
      {"old file, yes", kOldFile, false, kAnswerYes, 0, "File ", "new"},
      {"old file, no", kOldFile, false, kAnswerNo, 0, "File ", "old"},
      {"old file, cancel", kOldFile, false, kAnswerCancel, kAbortByUser, "File ", "old"},
      // A folder is no file to replace: nothing is asked, and it is named.
      {"folder", kFolder, false, 0, kAbortFailed, "Can't create output file: ", 0},
      {"encrypted, folder", kFolder, true, 0, kAbortFailed, "Incorrect password", 0},
      {"file for its folder", kFileForItsFolder, false, 0, kAbortFailed,
       "Could not create \"", 0},
      {"encrypted, absent", kNothing, true, 0, kAbortFailed, "Incorrect password", 0},
      {"encrypted, old file", kOldFile, true, kAnswerYes, kAbortFailed,
       "Incorrect password", "old"},
  };
  SetPassword("wrong");
  for (const Case& c : cases) {
    std::filesystem::remove_all(OutPath(""));
    std::filesystem::create_directories(OutPath(""));
    ResetScriptedUi();
    g_process.overwriteFiles = 0;
    std::string name = c.inTheWay == kFileForItsFolder ? "sub/t" : "t";
    if (c.inTheWay == kOldFile) WriteWholeFile(OutPath(name), "old");
    if (c.inTheWay == kFolder) std::filesystem::create_directories(OutPath(name));
    if (c.inTheWay == kFileForItsFolder) WriteWholeFile(OutPath("sub"), "a file");
    if (c.answer) ScriptAnswer(c.answer);
    ZipEntryRecipe entry = Entry(name, "new", 0);
    if (c.encrypted) entry.password = "right";
    EXPECT_EQ(c.code, Extract({entry})) << c.what;
    EXPECT_EQ(c.answer ? 1 : 0, g_ui.answersUsed) << c.what;
    EXPECT_EQ(0u, LastBox().find(c.box)) << c.what << ": " << LastBox();
    // The message names the path in the way.
    std::string inTheWay = c.inTheWay == kFileForItsFolder ? "sub" : name;
    if (!c.encrypted && c.code == kAbortFailed) {
      EXPECT_NE(std::string::npos, LastBox().find(TargetPath(inTheWay))) << c.what;
    }
    if (c.left) {
      EXPECT_EQ(c.left, ReadOut(name)) << c.what;
    } else {
      EXPECT_FALSE(std::filesystem::is_regular_file(OutPath(name))) << c.what;
    }
  }
}

static ZipEntryRecipe Utf8Entry(const std::string& name, const std::string& data) {
  ZipEntryRecipe entry = Entry(name, data, 0);
  entry.utf8Name = true;
  return entry;
}

// The host layer and the test prefix's Wine both use code page 1252.
TEST_F(WalkerTest, Utf8NamesAreWrittenInTheAnsiCodePage) {
  EXPECT_EQ(0, Extract({Utf8Entry("na\xC3\xAFve-\xE2\x82\xAC.txt", "western"),
                        Utf8Entry("\xEF\xBC\x8E\xEF\xBC\x8E\xEF\xBC\x8F" "escape",
                                  "look-alikes"),
                        Entry("raw-\xC3\xAF.txt", "no flag", 0)}))
      << LastBox();
  EXPECT_EQ(3u, g_session.filesExtracted);
  EXPECT_TRUE(PathExists(TargetPath("na\xEFve-\x80.txt").c_str()));
  EXPECT_TRUE(PathExists(TargetPath("___escape").c_str()));
  EXPECT_TRUE(PathExists(TargetPath("raw-\xC3\xAF.txt").c_str()));
}

TEST_F(WalkerTest, RefusedNamesCreateNothing) {
  struct Case {
    ZipEntryRecipe entry;
    const char* shown;  // the name the message quotes
  } cases[] = {
      {Entry("", "x", 0), ""},
      {Entry("CONIN$", "x", 0), "CONIN$"},
      {Entry("sub/clock$.txt", "x", 0), "sub/clock$.txt"},
      {Utf8Entry("COM\xC2\xB9.txt", "x"), "COM\xB9.txt"},
      {Utf8Entry("\xC0\xAE\xC0\xAE/lpt0", "x"), "____/lpt0"},
  };
  g_process.overwriteFiles = 0;  // a device that looks like an existing file asks
  for (const Case& c : cases) ExpectRefusedAsUnsafe(c.entry, c.shown);
}

// What the window is told through a run of three files, the last one already
// there: each file's status line as its data starts, and every 64 KB of
// whole blocks a meter move to the share written of the total (330000),
// naming the file then being written; the overwrite question first moves the
// meter, which names the file asked about.
TEST_F(WalkerTest, MeterAndStatusLineFollowTheRun) {
  static std::vector<std::string> shown;
  shown.clear();
  g_ui.meterVisible = true;
  g_ui.onMeterMove = [](unsigned percent) {
    shown.push_back(std::to_string(percent) + " " +
                    FinalComponent(g_session.outputPath));
  };
  g_ui.onFileStatus = [] {
    shown.push_back(std::string("status ") + FinalComponent(g_session.outputPath));
  };
  g_ui.onBox = [](const char*, unsigned) { shown.push_back("question"); };
  ScriptAnswer(kAnswerYes);
  UseImage(BuildZip({Entry("a.bin", NoiseBytes(100000)),
                     Entry("dir/b.txt", TextBytes(30000), 0),
                     Entry("c.bin", NoiseBytes(200000))}),
           330000);
  WriteWholeFile(OutPath("c.bin"), "older");
  g_process.overwriteFiles = 0;
  EXPECT_EQ(0, Run());
  // 48, 14 and 97 whole blocks of 2048 bytes: 98304, 126976, 325632 bytes.
  const std::vector<std::string> expected = {
      "status a.bin", "19 a.bin",  "status b.txt", "38 c.bin", "question",
      "status c.bin", "39 c.bin",  "59 c.bin",     "79 c.bin"};
  EXPECT_EQ(expected, shown);
}

// Of a total of 400 times 64 KB, each 64 KB mark is a quarter of a percent:
// the meter moves at an entry's first mark, which names the file, and then
// only to a new percentage, each time with every block before the one that
// reached the mark on the disk. 146 whole blocks of each file count: 299008
// bytes.
TEST_F(WalkerTest, MeterMovesOnlyToWhatItWouldPaint) {
  static std::vector<std::string> moves;
  static std::filesystem::path folder;
  moves.clear();
  folder = OutPath("");
  g_ui.meterVisible = true;
  g_ui.onMeterMove = [](unsigned percent) {
    std::string name = FinalComponent(g_session.outputPath);
    moves.push_back(std::to_string(percent) + " " + name + " " +
                    std::to_string(std::filesystem::file_size(folder / name)));
  };
  UseImage(BuildZip({Entry("a.bin", NoiseBytes(300000)),
                     Entry("b.bin", NoiseBytes(300000), 0)}),
           400 * 65536);
  EXPECT_EQ(0, Run());
  const std::vector<std::string> expected = {
      "0 a.bin 63488", "1 a.bin 260096",  // marks 1 and 4
      "1 b.bin 26624", "2 b.bin 223232"}; // marks 5 and 8
  EXPECT_EQ(expected, moves);
}

// Each way a run can fail leaves its own exit code for the process.
TEST_F(WalkerTest, EachFailureLeavesItsExitCode) {
  ZipEntryRecipe badCrc = Entry("bad", "contents", 0), locked = Entry("locked", "l");
  badCrc.crcOverride = true;
  locked.password = "right";
  struct Case {
    const char* what;
    ZipEntryRecipe entry;
    int answer;       // to the overwrite question of the old file "old"
    int abortAtPump;  // the busy loop's abort
    int exitCode;
  } cases[] = {
      {"bad CRC", badCrc, 0, 0, kExitDamagedArchive},
      {"unsupported method", Entry("shrunk", "data", 12), 0, 0, kExitDamagedArchive},
      {"unsafe name", Entry("../x", "x", 0), 0, 0, kExitNameRefused},
      {"name over 200", Entry(std::string(201, 'n'), "x"), 0, 0, kExitNameRefused},
      {"no password", locked, 0, 0, kExitBadPassword},
      {"cancel at the question", Entry("old", "new", 0), kAnswerCancel, 0, kExitCancelled},
      {"abort in the busy loop", Entry("big", TextBytes(10000), 0), 0, 1, kExitCancelled},
      {"file in the way of a folder", Entry("old/f", "x", 0), 0, 0, kExitWriteFailed},
  };
  for (const Case& c : cases) {
    std::filesystem::remove_all(OutPath(""));
    std::filesystem::create_directories(OutPath(""));
    WriteWholeFile(OutPath("old"), "old");
    ResetScriptedUi();
    g_process.overwriteFiles = c.answer == 0;
    if (c.answer) ScriptAnswer(c.answer);
    g_ui.abortAtPump = c.abortAtPump;
    g_process.exitCode = kExitSuccess;
    Extract({c.entry});
    EXPECT_EQ(c.exitCode, g_process.exitCode) << c.what << ": " << LastBox();
  }
}

static ZipEntryRecipe Zip64Entry(const std::string& name, const std::string& data,
                                 int method = 0, bool descriptor = false) {
  ZipEntryRecipe entry = Entry(name, data, method);
  entry.zip64 = true;
  entry.descriptor = descriptor;
  return entry;
}

// ZIP64 sizes in the local header's extra field and 8-byte sizes in the
// descriptor; the ZIP64 end record and locator are passed over.
TEST_F(WalkerTest, Zip64EntriesAndEndRecordsExtract) {
  std::string text = TextBytes(70000, 5);
  ZipEntryRecipe withOther = Zip64Entry("other.txt", "x", 0);
  withOther.extra = std::string("\x99\x99\x02\x00" "ab", 6);
  UseImage(WithZip64EndRecords(BuildZip(
      {Zip64Entry("s.txt", "stored", 0), Zip64Entry("d.txt", text, 8, true),
       Zip64Entry("e.txt", "", 0, true), withOther, Entry("plain", "p", 0)})));
  EXPECT_EQ(0, Run()) << LastBox();
  EXPECT_EQ(5u, g_session.filesExtracted);
  EXPECT_EQ("stored", ReadOut("s.txt"));
  EXPECT_EQ(text, ReadOut("d.txt"));
  EXPECT_EQ("", ReadOut("e.txt"));
  EXPECT_EQ("x", ReadOut("other.txt"));
}

static void PutLittle(std::string* bytes, size_t at, uint64_t value, int width) {
  for (int i = 0; i < width; i++) (*bytes)[at + i] = (char)(value >> (8 * i));
}

// Hostile ZIP64 fields end the run with a read error: the run is aborted,
// whatever was written before the error showed.
TEST_F(WalkerTest, HostileZip64FieldsAreReadErrors) {
  // Local header: sizes at 18 and 22, extra length at 28, the name "z.txt"
  // at 30, the ZIP64 field at 35 (its size at 37, the sizes at 39 and 47),
  // the data (6 bytes) at 55, the descriptor at 61 (sizes at 69 and 77).
  std::string plain = BuildZip({Zip64Entry("z.txt", "zipped", 0)});
  std::string described = BuildZip({Zip64Entry("z.txt", "zipped", 0, true)});
  std::string ended = WithZip64EndRecords(BuildZip({}));
  struct Case {
    const char* what;
    const std::string& archive;
    size_t at;
    uint64_t value;
    int width;
    const char* code;
  } cases[] = {
      {"header compressed size not the field's", plain, 18, 5, 4, "<4>"},
      {"header original size not the field's", plain, 22, 7, 4, "<4>"},
      {"field of 8 bytes, too short for both sizes", plain, 37, 8, 2, "<4>"},
      {"field claims more than the extra field holds", plain, 37, 24, 2, "<4>"},
      {"compressed size past the file's end", plain, 47, 1ull << 33, 8, "<2>"},
      {"compressed size of 2^64 - 1", plain, 47, ~0ull, 8, "<2>"},
      {"descriptor compressed size differs", described, 69, 7, 8, "<2>"},
      {"descriptor original size differs", described, 77, 1ull << 32, 8, "<2>"},
      {"descriptor without its signature", described, 61, 0, 4, "<2>"},
      {"end record size past the file's end", ended, 4, 1ull << 40, 8, "<9>"},
      {"end record size of 2^64 - 1", ended, 4, ~0ull, 8, "<9>"},
  };
  for (const Case& c : cases) {
    ResetScriptedUi();
    std::string archive = c.archive;
    PutLittle(&archive, c.at, c.value, c.width);
    UseImage(archive);
    EXPECT_EQ(kAbortFailed, Run()) << c.what;
    std::string box = LastBox();
    EXPECT_EQ(box.size() - strlen(c.code), box.rfind(c.code)) << c.what << ": " << box;
  }
}

// Reads a file below the output folder by its UTF-8 name, on every system.
static std::string ReadUtf8(const std::string& path) {
  std::ifstream in(std::filesystem::u8path(path), std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

static size_t CountFiles(const std::string& folder) {
  return (size_t)std::distance(std::filesystem::directory_iterator(folder),
                               std::filesystem::directory_iterator());
}

// A name a run changed never lands on a file the run wrote, nor does a name
// land on one a changed name wrote: the run ends before the second file is
// created, naming the stored and the changed name, and the first file keeps
// its own contents. Names equal as stored are treated as they always were.
// ANSI runs change every character their code page lacks; UTF-8 runs (the
// NT family) only malformed bytes. Each case runs with the box ticked, clear
// and under /auto.
TEST_F(WalkerTest, ChangedNamesNeverLandOnAFileTheRunWrote) {
  const std::string kNihon = "\xE6\x97\xA5\xE6\x9C\xAC.txt";   // 日本.txt
  const std::string kChugoku = "\xE4\xB8\xAD\xE5\x9B\xBD.txt"; // 中国.txt
  enum { kAnsi = 1, kUtf8 = 2, kBoth = 3 };
  struct Case {
    const char* what;
    int forms;
    std::vector<ZipEntryRecipe> entries;
    const char* shown;   // the message's stored and changed names; null: none
    std::string file;
    const char* left;    // what that file holds at the end
    uint32_t extracted;
  } cases[] = {
      {"CJK made equal", kAnsi, {Utf8Entry(kNihon, "first"), Utf8Entry(kChugoku, "second")},
       "\"<U+4e2d><U+56fd>.txt\" in the Zip file becomes \"__.txt\"", "__.txt", "first", 1},
      {"CJK whole", kUtf8, {Utf8Entry(kNihon, "first"), Utf8Entry(kChugoku, "second")},
       nullptr, kNihon, "first", 2},
      {"letters made equal", kAnsi,
       {Utf8Entry("a\xCE\xA9.txt", "first"), Utf8Entry("a\xCF\x89.txt", "second")},
       "\"a<U+03c9>.txt\" in the Zip file becomes \"a_.txt\"", "a_.txt", "first", 1},
      {"malformed made equal", kBoth,
       {Utf8Entry("a\xFF.txt", "first"), Utf8Entry("a\xFE.txt", "second")},
       "\"a<0xfe>.txt\" in the Zip file becomes \"a_.txt\"", "a_.txt", "first", 1},
      {"changed onto unchanged", kBoth,
       {Entry("a_.txt", "first", 0), Utf8Entry("a\xFF.txt", "second")},
       "\"a<0xff>.txt\" in the Zip file becomes \"a_.txt\"", "a_.txt", "first", 1},
      {"unchanged onto changed, other case", kBoth,
       {Utf8Entry("a\xFF.txt", "first"), Entry("A_.TXT", "second", 0)},
       "\"A_.TXT\" in the Zip file becomes \"A_.TXT\"", "a_.txt", "first", 1},
      {"changed apart", kBoth,
       {Utf8Entry("\xFF\xFF.txt", "first"), Utf8Entry("\xFF.txt", "second")},
       nullptr, "__.txt", "first", 2},
      {"unchanged twice, as always", kBoth,
       {Entry("same", "first", 0), Entry("same", "second", 0)}, nullptr, "same", "second", 2},
  };
  struct Mode {
    const char* what;
    int overwrite, unattended;
  } modes[] = {{"box ticked", 1, 0}, {"box clear", 0, 0}, {"/auto", 1, 1}};
  for (int form : {kAnsi, kUtf8}) {
    g_process.wideNames = form == kUtf8;
    ASSERT_TRUE(PrepareWideNames());
    for (const Mode& m : modes) {
      for (const Case& c : cases) {
        if (!(c.forms & form)) continue;
        std::string what = std::string(form == kUtf8 ? "UTF-8, " : "ANSI, ") +
                           m.what + ": " + c.what;
        std::filesystem::remove_all(OutPath(""));
        std::filesystem::create_directories(OutPath(""));
        ResetScriptedUi();
        ResetSession();
        g_process.overwriteFiles = m.overwrite;
        g_process.unattended = m.unattended;
        // With the box clear the name stored twice asks, as it always did.
        ScriptAnswer(kAnswerYes);
        EXPECT_EQ(c.shown ? kAbortFailed : 0, Extract(c.entries)) << what;
        EXPECT_EQ(c.extracted, g_session.filesExtracted) << what;
        EXPECT_EQ(c.left, ReadUtf8(OutPath(c.file))) << what;
        if (!c.shown) continue;
        EXPECT_EQ(1u, CountFiles(OutPath(""))) << what;
        EXPECT_EQ("The name " + std::string(c.shown) +
                      " on this system, the name of a file this unzip operation "
                      "has already written.  Unzip operation cancelled.",
                  LastBox()) << what;
        EXPECT_EQ(0, g_ui.answersUsed) << what;
      }
    }
  }
  g_process.wideNames = g_process.unattended = 0;
}

// A file already there before the run is no file the run wrote: a changed
// name replaces it or asks about it as any name would.
TEST_F(WalkerTest, ChangedNameOverAnEarlierFileIsTreatedAsAnyName) {
  for (int overwrite : {1, 0}) {
    WriteWholeFile(OutPath("__.txt"), "older");
    g_process.overwriteFiles = overwrite;
    ResetScriptedUi();
    ScriptAnswer(kAnswerYes);
    EXPECT_EQ(0, Extract({Utf8Entry("\xE6\x97\xA5\xE6\x9C\xAC.txt", "new")})) << overwrite;
    EXPECT_EQ(overwrite ? 0 : 1, g_ui.answersUsed);
    EXPECT_EQ("new", ReadOut("__.txt"));
  }
}

class Utf8RunTest : public WalkerTest {
 protected:
  void SetUp() override {
    WalkerTest::SetUp();
    g_process.wideNames = 1;
    ASSERT_TRUE(PrepareWideNames());
  }
  void TearDown() override {
    g_process.wideNames = 0;
    WalkerTest::TearDown();
  }
};

// On the NT family every name is written whole: every script, characters
// beyond U+FFFF, decomposed and precomposed accents, and look-alikes of '.',
// '/', '\' and of device names as themselves, never as separators. A name
// without bit 11 is taken in the ANSI code page (1252 here) as before.
TEST_F(Utf8RunTest, EveryNameIsWrittenWhole) {
  const std::vector<std::string> names = {
      "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E.txt",                 // 日本語
      "\xE4\xB8\xAD\xE6\x96\x87/\xE6\x96\x87\xE4\xBB\xB6.txt",     // 中文/文件
      "\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4.txt",                 // 한국어
      "\xCE\x95\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD\xCE\xB9\xCE\xBA\xCE\xAC.txt",
      "\xD0\xA0\xD1\x83\xD1\x81\xD1\x81\xD0\xBA\xD0\xB8\xD0\xB9.txt",
      "\xD7\xA2\xD7\x91\xD7\xA8\xD7\x99\xD7\xAA.txt",             // עברית
      "\xD8\xA7\xD9\x84\xD8\xB9\xD8\xB1\xD8\xA8\xD9\x8A\xD8\xA9.txt",
      "\xE0\xA4\xB9\xE0\xA4\xBF\xE0\xA4\xA8\xE0\xA5\x8D\xE0\xA4\xA6\xE0\xA5\x80.txt",
      "\xF0\x9F\x98\x80 emoji.txt",                               // U+1F600
      "e\xCC\x81-decomposed.txt", "\xC3\xA9-precomposed.txt",
      "\xEF\xBC\x8E\xEF\xBC\x8E\xEF\xBC\x8F" "escape",             // ．．／
      "a\xE2\x88\x95" "b", "a\xEF\xBC\xBC" "b",                    // ∕ ＼
      "\xEF\xBD\x83\xEF\xBD\x8F\xEF\xBD\x8E.txt",                 // ｃｏｎ
  };
  std::vector<ZipEntryRecipe> entries;
  for (const std::string& name : names) entries.push_back(Utf8Entry(name, name));
  entries.push_back(Entry("raw-\xE9.txt", "no flag", 0));
  ASSERT_EQ(0, Extract(entries)) << LastBox();
  EXPECT_EQ(names.size() + 1, g_session.filesExtracted);
  for (const std::string& name : names) EXPECT_EQ(name, ReadUtf8(OutPath(name)));
  EXPECT_EQ("no flag", ReadUtf8(OutPath("raw-\xC3\xA9.txt")));
  // One folder, 中文, and every other name a file at the top.
  EXPECT_EQ(names.size() + 1, CountFiles(OutPath("")));
}

TEST_F(Utf8RunTest, UnsafeNamesAreRefusedAsInTheAnsiForm) {
  struct Case {
    ZipEntryRecipe entry;
    const char* shown;
  } cases[] = {
      {Utf8Entry("COM\xC2\xB9.txt", "x"), "COM\xC2\xB9.txt"},
      {Utf8Entry("sub/lpt\xC2\xB3 .log", "x"), "sub/lpt\xC2\xB3 .log"},
      {Utf8Entry("\xE6\x97\xA5/../x", "x"), "\xE6\x97\xA5/../x"},
      {Utf8Entry("\xE6\x97\xA5:x", "x"), "\xE6\x97\xA5:x"},
      {Utf8Entry("\xC0\xAE\xC0\xAE/lpt0", "x"), "____/lpt0"},
  };
  for (const Case& c : cases) ExpectRefusedAsUnsafe(c.entry, c.shown);
}

// Windows counts a path's length in UTF-16 units, not in UTF-8 bytes: 日
// is one unit of three bytes.
TEST_F(Utf8RunTest, PathLengthsCountCharacters) {
  std::string deep = OutPath(std::string(200 - OutPath("").size(), 'd'));
  std::string kanji;
  for (int i = 0; i < 40; i++) kanji += "\xE6\x97\xA5";
  UseImage(BuildZip({Utf8Entry(kanji + ".txt", "fits")}));
  CopyText(g_process.destinationFolder, deep.c_str(), kPathBufferSize);
  EXPECT_EQ(0, RunExtraction()) << LastBox();  // 245 units, 325 bytes
  EXPECT_EQ("fits", ReadUtf8(deep + "/" + kanji + ".txt"));
  UseImage(BuildZip({Utf8Entry(kanji + kanji.substr(60) + ".txt", "too long")}));
  CopyText(g_process.destinationFolder, deep.c_str(), kPathBufferSize);
  EXPECT_EQ(kAbortFailed, RunExtraction());      // 265 units
  EXPECT_EQ(0u, LastBox().find("The path for file")) << LastBox();
}
