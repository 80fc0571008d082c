// Failing reads and writes, injected into the host file layer.
#include <string>

#include "extract/streams.h"
#include "platform/host_platform.h"
#include "platform/ui_scripted.h"
#include "base/byte_order.h"
#include "base/abort.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/zip_writer.h"

class FailingFilesTest : public EngineTest {
 protected:
  void TearDown() override {
    g_hostFaults = HostFaults();
    EngineTest::TearDown();
  }
  void UseEntry(const std::string& data, int method) {
    ZipEntryRecipe entry;
    entry.name = "f";
    entry.data = data;
    entry.method = method;
    UseImage(BuildZip({entry}));
  }
  void UseStoredEntry(const std::string& data) { UseEntry(data, 0); }
};

// The disk fills up: the run ends with message 35 naming the file, which
// keeps every block that fitted, also when the blocks are written many at a
// time and the disk refuses such a write as a whole. Deflated data are
// written from the decoder's window, stored data from the output storage.
TEST_F(FailingFilesTest, FullDiskKeepsWhatFitAndNamesTheFile) {
  struct Case { size_t size; int64_t room; int method; } cases[] = {
      {10000, 4096, 0},     // the third block of the entry's only write
      {10000, 5000, 0},     // room for part of a block
      {10000, 9999, 0},     // all but the last, partial block
      {200000, 70000, 0},   // beyond the first write of many blocks
      {200000, 131072, 0},  // exactly at the end of such a write
      {10000, 5000, 8},     // a stream shorter than the window
      {200000, 40000, 8},   // inside the second window
      {200000, 65536, 8},   // exactly at the end of a window
      {200000, 199000, 8},  // inside the last, partial window
  };
  for (const Case& c : cases) {
    std::string data = TextBytes(c.size);
    UseEntry(data, c.method);
    g_hostFaults.fileSizeLimit = c.room;
    EXPECT_EQ(kAbortFailed, Run()) << c.room;
    EXPECT_EQ("Error writing to " + TargetPath("f") + ".  Possible cause: disk full.",
              LastBox()) << c.room;
    size_t kept = (size_t)c.room / 2048 * 2048;
    EXPECT_TRUE(data.substr(0, kept) == ReadOut("f")) << c.room;
    g_hostFaults = HostFaults();
  }
}

// A read that fails outright (-1) is a read error like a short one, named
// by what was being read; the archive is read well ahead, but the failure
// comes where a read of the record or the 2 KB chunk would meet it, and the
// file keeps every whole chunk before it.
TEST_F(FailingFilesTest, UnreadableByteFailsTheReadThatReachesIt) {
  const int64_t kDataStart = 64 + 30 + 1;  // prefix, local header, name "f"
  struct Case { int64_t offset; const char* code; size_t kept; } cases[] = {
      {64 + 2, " <9>", 0},               // in the signature
      {64 + 10, " <4>", 0},              // in the local header
      {64 + 30, " <1>", 0},              // in the name
      {kDataStart, " <2>", 0},           // the first byte of data
      {kDataStart + 5000, " <2>", 4096}, // in the third chunk
      {kDataStart + 9999, " <2>", 8192}, // the last byte of data
  };
  std::string data = TextBytes(10000);
  for (const Case& c : cases) {
    UseStoredEntry(data);
    g_hostFaults.unreadableOffset = c.offset;
    EXPECT_EQ(kAbortFailed, Run()) << c.offset;
    std::string box = LastBox();
    EXPECT_EQ(box.size() - 4, box.rfind(c.code)) << c.offset << ": " << box;
    if (c.kept) {
      EXPECT_TRUE(data.substr(0, c.kept) == ReadOut("f")) << c.offset;
    }
    g_hostFaults = HostFaults();
  }
}

// An AES entry that never reaches its matching authentication code is not
// kept, however its run ends: counter mode lets whoever changed the
// ciphertext choose the change, so nothing unproven may stay. The entry is
// tampered with (one bit of its first line), as an attacker would.
TEST_F(FailingFilesTest, UnprovenAesFileIsRemovedHoweverTheRunEnds) {
  ZipEntryRecipe entry;
  entry.name = "f";
  entry.data = "pays 0000100 EUR\n" + NoiseBytes(9000);
  entry.method = 0;
  entry.password = "pw";
  entry.aesStrength = 3;
  const int64_t kDataStart = 64 + 30 + 1 + 11 + 16 + 2;  // after salt and check value
  struct Case { const char* what; int64_t sizeRise, unreadable, room; int pump; } cases[] = {
      {"compressed size past the end", 100000, 0, 0, 0},
      {"bad sector", 0, kDataStart + 5000, 0, 0},
      {"disk full", 0, 0, 4096, 0},
      {"abort", 0, 0, 0, 2},
  };
  SetPassword("pw");
  for (const Case& c : cases) {
    std::string archive = BuildZip({entry});
    archive[kDataStart - 64 + 5] ^= 0x09;  // '0' becomes '9'
    uint32_t size = ReadLittle32((const uint8_t*)archive.data() + 18) + (uint32_t)c.sizeRise;
    for (int i = 0; i < 4; i++) archive[18 + i] = (char)(size >> (8 * i));
    UseImage(archive);
    g_hostFaults.unreadableOffset = c.unreadable;
    g_hostFaults.fileSizeLimit = c.room;
    g_ui.abortAtPump = c.pump;
    EXPECT_EQ(kAbortFailed, Run()) << c.what;
    EXPECT_FALSE(OutExists("f")) << c.what << ": " << LastBox();
    g_hostFaults = HostFaults();
    ResetScriptedUi();
  }
}
