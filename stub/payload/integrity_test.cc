/*
 * Tests the three start-up checks on synthetic images from ImageTest: every flipped prefix byte
 * against the CRC check with and without SFX_CRC_SKIP_HEADERS, hand-made prefixes at the bounds of
 * the CRC scan, the end record's offset, and the entry point. A check that reports runs inside
 * Guarded, which is expected to return 0 when the check returns and kAbortFailed when it reports.
 * g_ui.boxesShown and LastBox show whether a box appeared and what it said.
 */
#include "payload/integrity.h"

#include <string.h>

#include <string>

#include "extract/session.h"
#include "payload/config_block.h"
#include "platform/ui_scripted.h"
#include "base/abort.h"
#include "base/process_state.h"
#include "tests/support/image_builder.h"
#include "tests/support/zip_writer.h"

namespace {

const char kDamaged[] =
    "Zip file is damaged, truncated, or has been changed since it was created."
    "   If you downloaded this file, try downloading again.";

class IntegrityTest : public ImageTest {
 protected:
  // Loads an image with the given flags, a five-string payload header and a zip of one 300-byte
  // text file, so both the prefix and the archive have contents.
  void UseSample(uint32_t flags) {
    ImageRecipe recipe;
    recipe.flags = flags;
    // The length is given because the bytes hold NULs: five strings (empty, reserved, empty,
    // empty, -win32) make 19 bytes with their terminators.
    recipe.payloadHeader = std::string("\0reserved\0\0\0-win32\0", 19);
    ZipEntryRecipe entry;
    entry.name = "readme.txt";
    entry.data = TextBytes(300);
    recipe.archive = BuildZip({entry});
    UseSyntheticImage(recipe);
  }
  // CheckImageCrc as start-up calls it.
  int CheckCrc() {
    // The prefix ends at the archive start, and the marker is the loaded block's own first bytes.
    return CheckCrc(ConfigWord(kFieldArchiveStart), ConfigWord(kFieldImageCrc),
                    g_process.config->bytes);
  }
  int CheckCrc(uint32_t prefixLength, uint32_t expectedCrc, const uint8_t* marker) {
    // The lambda passed to Guarded captures nothing, so the arguments reach it through these
    // statics.
    static uint32_t length, crc;
    static const uint8_t* markerBytes;
    length = prefixLength;
    crc = expectedCrc;
    markerBytes = marker;
    return Guarded([] {
      CheckImageCrc(g_process.archiveFile, length, crc, markerBytes);
    });
  }
  size_t PrefixLength() const { return ConfigWord(kFieldArchiveStart); }
};

std::string Flipped(std::string bytes, size_t at) {
  bytes[at] = (char)~bytes[at];
  return bytes;
}

// Whether a changed byte at `at` still passes: the CRC field is never covered
// and the archive after the prefix is not; under SFX_CRC_SKIP_HEADERS
// neither are the headers before the start, except e_lfanew, which moves the
// start.
bool ChangePasses(size_t at, size_t prefixLength, bool skipHeaders) {
  // The synthetic image puts the block at kSyntheticBlockOffset, so this is its CRC field's offset
  // in the image.
  size_t crcField = kSyntheticBlockOffset + kFieldImageCrc;
  if (at >= crcField && at < crcField + 4) return true;
  if (at >= prefixLength) return true;
  bool inPeOffset = at >= (size_t)kPeOffsetField && at < (size_t)kPeOffsetField + 4;
  // Under the flag the CRC begins at kSyntheticCrcSkipStart, the first byte after the NT headers.
  return skipHeaders && at < kSyntheticCrcSkipStart && !inPeOffset;
}

TEST_F(IntegrityTest, EveryChangedByteOfThePrefixIsHeaderCorrupt) {
  for (uint32_t flags : {0u, (uint32_t)SFX_CRC_SKIP_HEADERS}) {
    UseSample(flags);
    std::string intact = image_.bytes;
    EXPECT_EQ(0, CheckCrc()) << flags;
    for (size_t at = 0; at < intact.size(); at++) {
      g_ui.boxesShown = 0;
      PatchImage(at, (char)~intact[at]);
      bool passes = ChangePasses(at, PrefixLength(), flags != 0);
      // ASSERT stops the loop at the first wrong byte instead of reporting every later one.
      ASSERT_EQ(passes ? 0 : kAbortFailed, CheckCrc()) << flags << " at " << at;
      EXPECT_EQ(passes ? 0 : 1, g_ui.boxesShown);
      if (!passes) {
        EXPECT_STREQ(kHeaderCorruptText, LastBox().c_str());
      }
      PatchImage(at, intact[at]);
    }
  }
}

TEST_F(IntegrityTest, SkippedHeadersLetAChangedTimeStampPass) {
  // TimeDateStamp lies 8 bytes into the NT headers, after the 4-byte signature, Machine and
  // NumberOfSections.
  const size_t timeStamp = kSyntheticNtHeaders + 8;
  // The optional header begins 24 bytes in and holds CheckSum at its offset 64.
  const size_t checksum = kSyntheticNtHeaders + 24 + 64;
  // Without the flag both fields lie inside the covered range and are refused; with it they lie
  // before the start and pass, while the first byte at the start is covered again.
  struct Case { uint32_t flags; size_t at; int code; } cases[] = {
      {0, timeStamp, kAbortFailed},
      {0, checksum, kAbortFailed},
      {SFX_CRC_SKIP_HEADERS, timeStamp, 0},
      {SFX_CRC_SKIP_HEADERS, checksum, 0},
      {SFX_CRC_SKIP_HEADERS, kSyntheticCrcSkipStart, kAbortFailed},
  };
  for (const Case& c : cases) {
    UseSample(c.flags);
    RewriteImage(Flipped(image_.bytes, c.at));
    EXPECT_EQ(c.code, CheckCrc()) << c.flags << " at " << c.at;
  }
}

// Prefixes made by hand: the marker at markerAt, e_lfanew (when the prefix
// holds it) and noise elsewhere; `claimed` is the prefix length passed in.
TEST_F(IntegrityTest, PrefixBoundsAreEnforced) {
  UseSample(0);
  const uint8_t* marker = image_.block.bytes;
  // For the skip cases, e_lfanew plus 248 is weighed against the prefix length: 400 - 249 = 151
  // ends the headers at 399 and leaves one covered byte, while 400 - 248 = 152 ends them at 400
  // and is refused.
  struct Case {
    const char* what;
    size_t fileLength, markerAt;
    uint32_t peOffset, claimed, flags;
    bool passes;
  } cases[] = {
      {"empty prefix", 400, 0x100, 0x80, 0, 0, false},
      {"shorter than the marker", 400, 0, 0x80, 7, 0, false},
      {"just the marker", 400, 0, 0x80, 8, 0, true},
      {"marker and half its CRC field", 400, 0, 0x80, 10, 0, true},
      {"marker in the last bytes", 400, 392, 0x80, 400, 0, true},
      {"marker cut by the prefix end", 400, 395, 0x80, 400, 0, false},
      {"no marker in the prefix", 400, 0x100, 0x80, 0x100, 0, false},
      {"prefix beyond the file", 400, 0x100, 0x80, 401, 0, false},
      {"skip: no e_lfanew in the prefix", 0x3F, 0x10, 0, 0x3F, SFX_CRC_SKIP_HEADERS, false},
      {"skip: headers end before the prefix end", 400, 0x100, 400 - 249, 400,
       SFX_CRC_SKIP_HEADERS, true},
      {"skip: headers end at the prefix end", 400, 0x100, 400 - 248, 400,
       SFX_CRC_SKIP_HEADERS, false},
      {"skip: e_lfanew beyond the prefix", 400, 0x100, 0x7FFFFFF0, 400,
       SFX_CRC_SKIP_HEADERS, false},
      {"skip: e_lfanew that overflows", 400, 0x100, 0xFFFFFF80, 400,
       SFX_CRC_SKIP_HEADERS, false},
  };
  // A marker at 392 fills the last 8 of 400 bytes and is found; at 395 only 5 of its bytes fit, so
  // none is found. A claimed 401 cannot be read from 400 bytes.
  for (const Case& c : cases) {
    std::string bytes = NoiseBytes(c.fileLength, 5);
    if (c.fileLength >= 0x40)
      for (int i = 0; i < 4; i++) bytes[kPeOffsetField + i] = (char)(c.peOffset >> (8 * i));
    size_t markerBytes = std::min<size_t>(kConfigMarkerLength, c.fileLength - c.markerAt);
    memcpy(&bytes[c.markerAt], marker, markerBytes);
    std::string prefix = bytes.substr(0, c.claimed);
    size_t start = c.passes && c.flags ? c.peOffset + 248 : 0;
    // The CRC a check from offset 0 would find, unless the case should pass:
    // a refusal is then never a mere mismatch.
    uint32_t crc = PrefixCrc(prefix, c.markerAt, start);
    // This flag decides whether FindCrcStart skips the headers.
    SetConfigWord(&block_, kFieldFlags, c.flags);
    RewriteImage(bytes);
    EXPECT_EQ(c.passes ? 0 : kAbortFailed, CheckCrc(c.claimed, crc, marker))
        << c.what;
  }
}

TEST_F(IntegrityTest, EndRecordMustLieAtItsOffset) {
  UseSample(0);
  const uint32_t recorded = ConfigWord(kFieldEndRecord);
  const std::string intact = image_.bytes;
  struct Case {
    const char* what;
    uint32_t offset;
    size_t fileLength;
    bool passes;
  } cases[] = {
      {"at its offset", recorded, intact.size(), true},
      {"one byte further", recorded + 1, intact.size(), false},
      {"one byte earlier", recorded - 1, intact.size(), false},
      {"a local header instead", ConfigWord(kFieldArchiveStart), intact.size(), false},
      {"image cut inside the record", recorded, recorded + 3, false},
      {"image cut before the record", recorded, recorded, false},
      {"beyond 2 GB", 0xFFFFFFFF, intact.size(), false},
  };
  // One byte off either way, the first local header, or a cut image gives four bytes that are not
  // the signature, or no four bytes at all.
  for (const Case& c : cases) {
    SetConfigWord(&block_, kFieldEndRecord, c.offset);
    RewriteImage(intact.substr(0, c.fileLength));
    g_ui.boxesShown = 0;
    // A refusal goes through ReportError, so one box with the damaged-archive text is expected.
    EXPECT_EQ(c.passes ? 0 : kAbortFailed, Guarded([] {
                CheckEndRecord(g_process.archiveFile, g_process.signatures[kEndRecord]);
              })) << c.what;
    EXPECT_EQ(c.passes ? 0 : 1, g_ui.boxesShown) << c.what;
    if (!c.passes) {
      EXPECT_STREQ(kDamaged, LastBox().c_str()) << c.what;
    }
  }
}

std::string WithPeOffset(std::string bytes, uint32_t peOffset) {
  for (int i = 0; i < 4; i++) bytes[kPeOffsetField + i] = (char)(peOffset >> (8 * i));
  return bytes;
}

TEST_F(IntegrityTest, EntryPointMustEqualTheRecordedOne) {
  UseSample(0);
  const std::string intact = image_.bytes;
  // Image offset of AddressOfEntryPoint; the case flips its second byte.
  const size_t entryPoint = kSyntheticNtHeaders + kEntryPointField;
  struct Case {
    const char* what;
    std::string bytes;
    bool matches;
  } cases[] = {
      {"intact", intact, true},
      {"another entry point", Flipped(intact, entryPoint + 1), false},
      {"shorter than the DOS header", intact.substr(0, kDosHeaderSize - 1), false},
      {"cut inside the NT headers", intact.substr(0, kSyntheticCrcSkipStart - 1), false},
      {"NT headers beyond the end", WithPeOffset(intact, (uint32_t)intact.size()), false},
      {"NT headers beyond 2 GB", WithPeOffset(intact, 0xFFFFFFF0), false},
  };
  // A copy shorter than the DOS header fails its read, one cut before the headers' end fails the
  // NT read, and an e_lfanew at or past the end fails the seek or read.
  for (const Case& c : cases) {
    RewriteImage(c.bytes);
    EXPECT_EQ(c.matches, CheckEntryPoint()) << c.what;
  }
  // CheckEntryPoint shows nothing, so no case may leave a box.
  EXPECT_EQ(0, g_ui.boxesShown);

  SetConfigWord(&block_, kFieldEntryPoint, kSyntheticEntryPoint + 1);
  RewriteImage(intact);
  EXPECT_FALSE(CheckEntryPoint()) << "another recorded value";

  // OpenForSharedReading fails on the absent path, so the check returns false without reading.
  CopyText(g_process.programPath, (temp_ + "/missing.exe").c_str(), kPathBufferSize);
  EXPECT_FALSE(CheckEntryPoint()) << "no file";
}

}  // namespace
