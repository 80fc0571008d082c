/*
 * Tests stub parsing and prefix composition on a synthetic stub. A good stub must parse to its
 * known offsets. A table of single-change copies must each be refused with a recognisable message,
 * and a composed prefix must differ from the stub only in its block fields, the appended header
 * and, with elevate, the manifest level.
 */
#include "builder/sfx_image.h"

#include <gtest/gtest.h>

#include "builder/build_error.h"
#include "builder/little_endian.h"
#include "builder/test_support.h"

namespace {

using namespace std::string_literals;

TEST(ParseStub, FindsHeadersEntryPointAndBlock) {
  StubImage stub = ParseStub(SyntheticStub());
  EXPECT_EQ(stub.ntHeaders, kStubNtHeaders);
  EXPECT_EQ(stub.entryPoint, kStubEntryPoint);
  EXPECT_EQ(stub.blockOffset, kStubBlock);
  EXPECT_EQ(stub.bytes, SyntheticStub());
}

// `message` only needs to appear somewhere in the error text, not match it whole.
struct RefusedStub {
  const char* what;
  std::string bytes;
  const char* message;  // a part of the expected message
};

// Each case is the good stub with one change, so that only the named check can fail.
std::vector<RefusedStub> RefusedStubs() {
  const std::string good = SyntheticStub();
  // Copies the good stub and overwrites one 32-bit word at `at`.
  auto with32 = [&](size_t at, uint32_t value) {
    std::string bytes = good;
    Put32(bytes, at, value);
    return bytes;
  };
  std::string noMarker = good;
  // Overwriting the marker's first byte makes the marker unfindable.
  noMarker[kStubBlock] = 'k';
  // Appending 8 bytes from the block's offset adds a second copy of the marker. Dropping the last
  // byte leaves section 1 reaching past the end. The word written at NT headers + 4 overlaps the
  // section count at + 6 and gives a table far beyond the file.
  return {
      {"empty file", "", "not a PE32 image (no MZ header)"},
      {"no MZ", "ZM" + good.substr(2), "not a PE32 image (no MZ header)"},
      {"headers beyond the end", with32(kPeOffsetField, good.size() - 100),
       "beyond the end"},
      {"no PE signature", with32(kStubNtHeaders, 0x00004550 + 1),
       "no PE signature"},
      {"PE32+ image", with32(kStubNtHeaders + kOptionalMagicField, 0x20B), "not a 32-bit"},
      {"no marker", noMarker, "marker not found"},
      {"marker twice", good + good.substr(kStubBlock, 8), "more than once"},
      {"block cut off", good.substr(0, kStubBlock + 59), "cut off"},
      // Windows would refuse to start it ("Bad EXE format").
      {"cut inside its section", good.substr(0, good.size() - 1),
       "the stub is cut off: its section 1 ends"},
      {"section table beyond the end",
       with32(kStubNtHeaders + 4, 0x7FFF014C), "inside its section table"},
      // A self-extractor as the stub would carry its payload along.
      {"data after the last section", good + "PK\x03\x04 payload",
       "self-extracting file already (it carries data after its last"},
      {"block filled in", with32(kStubBlock + kFieldArchiveStart, 0x300),
       "self-extracting file already (it carries a filled-in"},
  };
}

// Any exception other than BuildError escapes the loop and fails the test.
TEST(ParseStub, RefusesWhatIsNoStub) {
  for (const RefusedStub& refused : RefusedStubs()) {
    try {
      ParseStub(refused.bytes);
      ADD_FAILURE() << refused.what << ": accepted";
    } catch (const BuildError& error) {
      EXPECT_NE(std::string(error.what()).find(refused.message),
                std::string::npos)
          << refused.what << ": " << error.what();
    }
  }
}

// The s suffix keeps the embedded NULs that a plain C string would cut off.
const std::string kHeader = "C:\\Out\0\0\0\0info\0"s;
// Both values fit in 32 bits, so their high words in the block are 0.
const ArchiveFacts kFacts = {0x12345, 999};

std::string Compose(const std::string& stub, const ImageOptions& options) {
  return ComposeImagePrefix(ParseStub(stub), kHeader, kFacts, options);
}

// Reads a 32-bit field of the block at its offset in the synthetic stub.
uint32_t BlockWord(const std::string& image, int field) {
  return Get32(image, kStubBlock + field);
}

TEST(ComposeImagePrefix, FillsTheBlockAndAppendsTheHeader) {
  ImageOptions options;
  options.flags = SFX_CUSTOM_TITLE | SFX_STARTUP_QUERY;
  std::string stub = SyntheticStub();
  std::string prefix = Compose(stub, options);

  ASSERT_EQ(prefix.size(), stub.size() + kHeader.size());
  EXPECT_EQ(prefix.substr(stub.size()), kHeader);
  // Only the part of the block after the marker may change: the bytes up to the end of the marker
  // and from the end of the block onward must match the stub.
  const size_t blockEnd = kStubBlock + kConfigBlockSize;
  EXPECT_EQ(prefix.substr(0, kStubBlock + kConfigMarkerLength),
            stub.substr(0, kStubBlock + kConfigMarkerLength));
  EXPECT_EQ(prefix.substr(blockEnd, stub.size() - blockEnd),
            stub.substr(blockEnd));

  // Default options leave imageCrc on, so the CRC field must be written and nonzero.
  EXPECT_EQ(BlockWord(prefix, kFieldArchiveStart), prefix.size());
  EXPECT_EQ(BlockWord(prefix, kFieldPayloadHeader), stub.size());
  EXPECT_EQ(BlockWord(prefix, kFieldEndRecord), 0x12345u);
  EXPECT_EQ(BlockWord(prefix, kFieldTotalSize), 999u);
  EXPECT_EQ(BlockWord(prefix, kFieldFlags), options.flags);
  EXPECT_EQ(Get16(prefix, kStubBlock + kFieldCompleteMark), 1u);
  EXPECT_EQ(BlockWord(prefix, kFieldEntryPoint), kStubEntryPoint);
  EXPECT_NE(BlockWord(prefix, kFieldImageCrc), 0u);
}

TEST(ComposeImagePrefix, NoCrcAndIncompleteLeaveTheirFieldsZero) {
  ImageOptions options;
  options.imageCrc = false;
  options.complete = false;
  std::string prefix = Compose(SyntheticStub(), options);
  EXPECT_EQ(BlockWord(prefix, kFieldImageCrc), 0u);
  EXPECT_EQ(Get16(prefix, kStubBlock + kFieldCompleteMark), 0u);
}

// The level is rewritten in place, before the CRC is taken; a stub with no
// room for it is refused rather than given a manifest that lies.
TEST(ComposeImagePrefix, ElevateRewritesTheManifestLevelInPlace) {
  // The 12 blanks after the level become one blank once the 11-character-longer level is written,
  // as the expected text below shows.
  const std::string invoker = "<x level=\"asInvoker\"            uiAccess=\"false\"/>";
  std::string stub = SyntheticStub();
  stub.replace(0x240, invoker.size(), invoker);
  ImageOptions options;
  std::string plain = Compose(stub, options);
  options.elevate = true;
  std::string elevated = Compose(stub, options);

  ASSERT_EQ(elevated.size(), plain.size());
  EXPECT_EQ(elevated.substr(0x240, invoker.size()),
            "<x level=\"requireAdministrator\" uiAccess=\"false\"/>");
  // Apart from the level and the CRC field, every byte must stay the same.
  for (size_t i = 0; i < plain.size(); ++i) {
    bool level = i >= 0x240 && i < 0x240 + invoker.size();
    bool crc = i >= kStubBlock + kFieldImageCrc && i < kStubBlock + kFieldImageCrc + 4;
    if (!level && !crc) ASSERT_EQ(elevated[i], plain[i]) << i;
  }
  // The CRC starts at 0 here because flags are 0, so it covers the rewritten manifest and has to
  // change.
  EXPECT_NE(BlockWord(elevated, kFieldImageCrc), BlockWord(plain, kFieldImageCrc));

  std::string twice = stub;
  twice.replace(0x2A0, invoker.size(), invoker);
  // The plain synthetic stub has no level string, and `twice` has it twice; both must be refused.
  for (const std::string& refused : {SyntheticStub(), twice}) {
    EXPECT_THROW(
        {
          try {
            // The catch checks the message, then rethrows so that EXPECT_THROW still sees a
            // BuildError.
            Compose(refused, options);
          } catch (const BuildError& error) {
            EXPECT_NE(std::string(error.what()).find("--elevate"), std::string::npos);
            throw;
          }
        },
        BuildError);
  }
}

}  // namespace
