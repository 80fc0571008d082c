// Builds small ZIP archives in memory for the engine tests, with control over
// every header field the walker reads, and the images that carry them.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

struct ZipEntryRecipe {
  std::string name;
  std::string data;                 // the uncompressed contents
  int method = 8;                   // 0 stored, 8 Deflate, anything else as is
  bool descriptor = false;          // general purpose bit 3, 16-byte descriptor
  bool utf8Name = false;            // general purpose bit 11
  std::string password;             // non-empty: traditional encryption
  int aesStrength = 0;              // 1-3 with a password: WinZip AES instead,
  int aesVersion = 2;               // AE-1 or AE-2, `method` inside method 99
  uint16_t dosTime = 0x6000;        // 12:00:00
  uint16_t dosDate = 0x5A21;        // 2025-01-01
  std::string extra;
  bool crcOverride = false;         // store `crc` instead of the real CRC-32
  uint32_t crc = 0;
  bool compressedOverride = false;  // store `compressed` as the entry's data
  std::string compressed;
  bool localCrcZero = false;        // a 0 CRC in the local header (bit 3 style)
  uint8_t madeByHost = 0;           // high byte of "version made by" (0 MS-DOS)
};

// Raw Deflate (no zlib wrapper) of the data at the given level.
std::string DeflateRaw(const std::string& data, int level = 9);
uint32_t Crc32Of(const std::string& data);
// Every entry's local header and data, then (optionally) the central
// directory and the end record with `comment`. The offsets the records hold
// count from `base`, as for an archive placed after `base` other bytes.
std::string BuildZip(const std::vector<ZipEntryRecipe>& entries,
                     bool withDirectory = true, const std::string& comment = "",
                     uint32_t base = 0);
// The compressed bytes an entry's local header is followed by.
std::string EntryPayload(const ZipEntryRecipe& entry);
// Deterministic bytes that compress well (text) or not at all (noise).
std::string TextBytes(size_t size, uint32_t seed = 1);
std::string NoiseBytes(size_t size, uint32_t seed = 1);
