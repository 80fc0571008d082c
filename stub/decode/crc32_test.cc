/*
 * Checks the CRC-32 code: known checksums, the table's first entries, and that the byte step, the
 * sliced tables and the folding path give the same register for the same bytes.
 */
#include "decode/crc32.h"

#include <string.h>

#include <gtest/gtest.h>

#include "platform/processor.h"

static uint32_t CrcOf(const char* text) {
  // The register starts at kCrcStart and is complemented at the end, as the ZIP CRC requires, so
  // the empty text gives 0.
  return ~UpdateCrc(kCrcStart, (const uint8_t*)text, strlen(text));
}

TEST(Crc32, KnownAnswers) {
  BuildCrcTable();
  EXPECT_EQ(CrcOf(""), 0x00000000u);
  EXPECT_EQ(CrcOf("a"), 0xE8B7BE43u);
  EXPECT_EQ(CrcOf("123456789"), 0xCBF43926u);
  EXPECT_EQ(CrcOf("The quick brown fox jumps over the lazy dog"), 0x414FA339u);
}

TEST(Crc32, TableMatchesTheBulkComputation) {
  BuildCrcTable();
  EXPECT_EQ(g_crcTable[0][0], 0u);
  EXPECT_EQ(g_crcTable[0][1], 0x77073096u);
  EXPECT_EQ(g_crcTable[0][255], 0x2D02EF8Du);
  uint8_t data[3000];
  for (size_t i = 0; i < sizeof data; i++) data[i] = (uint8_t)(i * 7 + i / 13);
  uint32_t stepped = kCrcStart;
  for (uint8_t byte : data) stepped = CrcStep(stepped, byte);
  // The second call is fed the register of the first, so a running CRC can be split at any byte,
  // here at 1000.
  uint32_t chunked = UpdateCrc(kCrcStart, data, 1000);
  chunked = UpdateCrc(chunked, data + 1000, 2000);
  EXPECT_EQ(stepped, UpdateCrc(kCrcStart, data, sizeof data));
  EXPECT_EQ(chunked, stepped);
}

// The eight-byte steps and the byte-wise tail agree with the cipher's single
// step for every alignment and every tail length.
TEST(Crc32, EveryStartAndLengthMatchesTheSingleStep) {
  BuildCrcTable();
  uint8_t data[64];
  for (size_t i = 0; i < sizeof data; i++) data[i] = (uint8_t)(i * 37 + 11);
  // Starts 0 to 8 cover every offset within an eight-byte step, and lengths up to the end of the
  // data cover each tail length from 0 to 7.
  for (size_t start = 0; start < 9; start++) {
    for (size_t length = 0; start + length <= sizeof data; length++) {
      uint32_t stepped = kCrcStart;
      for (size_t i = 0; i < length; i++) stepped = CrcStep(stepped, data[start + i]);
      EXPECT_EQ(UpdateCrc(kCrcStart, data + start, length), stepped)
          << "start " << start << " length " << length;
    }
  }
}

// The folding path against the tables: blocks of sixteen around the one-block
// edge, odd tails, unaligned starts, and registers other than the start.
TEST(Crc32, FoldingMatchesTheTables) {
  if (!CarrylessMultiplyAvailable()) GTEST_SKIP() << "no carry-less multiply here";
  BuildCrcTable();
  static uint8_t data[5000];
  uint32_t seed = 1;
  for (uint8_t& byte : data) byte = (uint8_t)((seed = seed * 1103515245u + 12345u) >> 16);
  // 0 and 15 fall back to the tables, and so do 16 and 31, since folding needs two blocks; 32 and
  // 33 are the first fold without and with a tail.
  const size_t lengths[] = {0, 15, 16, 31, 32, 33, 47, 48, 255, 256, 2048, 2049, 4093};
  const uint32_t registers[] = {kCrcStart, 0, 0x12345678u};
  for (size_t start : {0, 1, 7, 15})
    for (size_t length : lengths)
      for (uint32_t reg : registers)
        EXPECT_EQ(UpdateCrcByFolding(reg, data + start, length),
                  UpdateCrcByTables(reg, data + start, length))
            << "start " << start << " length " << length << " register " << reg;
}
