// Self-extracting images of several gigabytes without gigabytes on disk: a
// stored ZIP archive whose entries hold only zeros, written as holes of a
// sparse file, with the ZIP64 records a writer puts where a size, an offset
// or the number of entries needs them.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

struct SparseEntry {
  std::string name;
  uint64_t size;             // zeros
  uint16_t dosTime = 0x6000;
  uint16_t dosDate = 0x5A21;
};

struct SparseImage {
  uint64_t endRecordOffset;  // the end of central directory record's
  uint64_t totalSize;        // of all entries
  uint64_t fileSize;
};

// Writes prefixLength filler bytes and the archive to path.
SparseImage WriteSparseImage(const std::string& path, uint32_t prefixLength,
                             const std::vector<SparseEntry>& entries);
// The CRC-32 of size zero bytes, without going over them.
uint32_t CrcOfZeros(uint64_t size);
// Free bytes where path lies.
uint64_t FreeDiskSpace(const std::string& path);
