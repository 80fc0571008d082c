// Filling in the local headers of entries written with a data descriptor.
// A streaming writer cannot seek back, so it sets general-purpose bit 3,
// leaves the CRC-32 and sizes of the local header 0 (or partly so) and puts
// the real values in the descriptor after the data and in the central
// directory. The self-extractor reads only the local headers, in file order:
// it takes their CRC-32 and sizes and passes over the 16-byte descriptor.
// Those three fields are therefore copied from the central directory into
// the local header; bit 3 and every other byte stay as they are.
#pragma once

#include <stdint.h>

#include <istream>
#include <string>
#include <vector>

// What the central directory says about one entry.
struct CentralEntry {
  unsigned number;  // counting from 1, for messages
  std::string name;
  uint16_t flags;
  uint32_t crc;
  uint64_t compressedSize;
  uint64_t uncompressedSize;
  uint64_t localOffset;  // in the archive as given
};

// Bytes to write over the archive's own while copying it.
struct LocalHeaderFill {
  uint64_t offset;    // in the archive as given
  std::string bytes;  // CRC-32, compressed size, uncompressed size
};

// Reads the local header of every entry whose central record has bit 3 set
// and returns the fills for those whose CRC-32 or sizes differ from the
// central record, sorted by offset and not overlapping. `directoryOffset`
// is where the central directory begins; every entry must end before it.
// Throws BuildError naming the entry when its local header is not where the
// central record says, disagrees with it (name length, bit 3), uses ZIP64
// sizes or needs them, or when its descriptor lacks its signature (the self-extractor
// passes over exactly 16 bytes) or its bytes overlap another such entry's.
std::vector<LocalHeaderFill> PlanLocalHeaderFills(
    std::istream& archive, std::vector<CentralEntry> entries,
    uint64_t directoryOffset);
