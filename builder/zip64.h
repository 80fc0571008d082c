// ZIP64 in the archives the builder reads and writes: the ZIP64 end of
// central directory record with its locator, and the extended information
// extra field (tag 1). A writer uses them where a value does not fit its
// 32-bit (or 16-bit) field, which then holds all ones.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <istream>
#include <string>
#include <vector>

#include "base/zip_format.h"
#include "builder/little_endian.h"

const uint64_t kZip64LocatorSize = 20;
const uint64_t kZip64EndSize = 56;  // without extensible data
const uint64_t kZip64EndLead = 12;  // signature and size field, not counted in the size
const uint16_t kZip64ExtraId = 0x0001;
const uint64_t kZip64Sizes = 16;    // both sizes in a local header's field
const uint64_t kZip64DescriptorSize = 24;  // with its signature
const uint64_t kAllOnes32 = 0xFFFFFFFF;
const uint16_t kZip64Version = 45;  // made by and needed: ZIP64 is version 4.5

// A value too large for its 32-bit field, which then says all ones.
inline bool Overflows(uint64_t value) { return value >= kAllOnes32; }
inline uint32_t Field32(uint64_t value) {
  return Overflows(value) ? 0xFFFFFFFF : static_cast<uint32_t>(value);
}

enum Zip64EndField {
  kZip64EndRecordSize = 4,  // of what follows this field
  kZip64EndEntries = 32,
  kZip64EndDirectorySize = 40,
  kZip64EndDirectoryOffset = 48,
  kZip64LocatorEndOffset = 8,
};

inline uint64_t Get64(const std::string& bytes, size_t at) {
  return ReadLittle64(reinterpret_cast<const uint8_t*>(bytes.data()) + at);
}
void Put64(std::string& bytes, size_t at, uint64_t value);

struct Zip64End {
  uint64_t offset;  // of the ZIP64 end record
  uint64_t entries;
  uint64_t directorySize;
  uint64_t directoryOffset;
};

// The ZIP64 end record that a locator right before the end record at
// `endOffset` names; false when no locator lies there. Throws BuildError for
// a locator or record that is damaged or lies on another disk, whose size
// field does not reach the locator, whose directory cannot lie before it or
// hold its entries, or whose entry count the end record contradicts (a
// count of all ones there defers to it). The directory's offset plus size
// then cannot wrap.
bool ReadZip64End(std::istream& in, uint64_t endOffset, Zip64End* end);

// A central record's sizes and local header offset in 64 bits: a field of
// all ones is taken from the extra field's ZIP64 information, whose values
// come in the order original size, compressed size, offset. offsetAt is
// where the offset's 8 bytes lie in `directory` when it is there, else 0.
struct WideCentral {
  uint64_t compressed;
  uint64_t uncompressed;
  uint64_t localOffset;
  size_t offsetAt;
};
// False when the extra field lacks a value a field says it holds.
bool ReadWideCentral(const std::string& directory, uint64_t at, WideCentral* wide);

// A local header's sizes as the self-extractor takes them: the extra
// field's first ZIP64 field holds the original and then the compressed size
// (16 bytes), and each 32-bit field says all ones or the same. *zip64 tells
// whether the field is there. False for a ZIP64 field that is short,
// overruns the extra field or disagrees with the header.
bool ReadLocalSizes(const std::string& extra, uint64_t* compressed,
                    uint64_t* uncompressed, bool* zip64);

// The ZIP64 extra field holding the values, in their order.
std::string Zip64Extra(const std::vector<uint64_t>& values);
// The ZIP64 end record at `at` and its locator, for a directory of
// `entries` records and `size` bytes at `offset`.
std::string Zip64EndRecords(uint64_t entries, uint64_t size, uint64_t offset,
                            uint64_t at);
