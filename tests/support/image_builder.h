// Synthetic program images for the start-up tests, laid out as the builder
// lays out a real one: a minimal PE header (MZ, e_lfanew, "PE\0\0", the entry
// point), some code bytes, the configuration block with its marker, then the
// payload header and the archive.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>

#include "payload/config_block.h"
#include "tests/support/engine_fixture.h"

const size_t kSyntheticNtHeaders = 0x80;        // e_lfanew
const size_t kSyntheticCrcSkipStart = kSyntheticNtHeaders + 248;
const size_t kSyntheticBlockOffset = kSyntheticCrcSkipStart + 64;
const uint32_t kSyntheticEntryPoint = 0x1230;

// The box every refused image shows (ReportHeaderCorrupt).
const char kHeaderCorruptText[] =
    "Tarvex Self-Extractor header corrupt.  Possible cause:  bad disk or file "
    "transfer error";

struct ImageRecipe {
  uint32_t flags = 0;
  std::string payloadHeader;   // empty: none, its offset stays 0
  std::string archive;         // its end record, when it has one, is recorded
  bool recordCrc = true;       // else the image CRC field stays 0
};

struct SyntheticImage {
  std::string bytes;
  ConfigBlock block;           // as it lies in the bytes
};

// The image with its block filled in: archive start, payload-header offset,
// end-record offset, flags, complete mark 1, entry point and image CRC.
SyntheticImage BuildImage(const ImageRecipe& recipe);
// The image CRC of a prefix: from `start`, the CRC field of the block at
// blockOffset taken as 0 as far as it lies in the prefix.
uint32_t PrefixCrc(std::string prefix, size_t blockOffset, size_t start);

// The engine fixture on a synthetic image written as the program's own file,
// with the texts that start-up fills cleared before and freed after each test.
class ImageTest : public EngineTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Empty texts, no startup message, the unattended flag clear, no boxes
  // shown: for each case of a table.
  void ClearStartupState();
  // Writes the image, points the configuration at its block and opens it.
  void UseSyntheticImage(const ImageRecipe& recipe);
  // Replaces the file's bytes (the configuration stays) and reopens it.
  void RewriteImage(const std::string& bytes);
  // Overwrites one byte of the file in place and reopens it: cheaper than a
  // rewrite where a test changes every byte in turn.
  void PatchImage(size_t at, char value);

  SyntheticImage image_;
};
