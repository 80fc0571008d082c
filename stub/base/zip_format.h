// The ZIP records the stub and the builder both read or write: their
// signatures, fixed sizes, the byte offsets of their fields (from the
// record's first byte, its signature included) and the general-purpose flag
// bits. Plain constants only, so that any side can include them.
#pragma once

#include <stdint.h>

// Signatures as little-endian words. The stub must not hold them whole in
// its own bytes (extract/signatures.cc), so only the builder and the tests
// use these; a test holds the stub's tails to them.
enum ZipSignature : uint32_t {
  kLocalHeaderSignature = 0x04034b50,
  kCentralHeaderSignature = 0x02014b50,
  kEndRecordSignature = 0x06054b50,
  kDescriptorSignature = 0x08074b50,
  // Info-ZIP writes it ahead of a split archive that ended up on one disk.
  kSpanningMarkerSignature = 0x30304b50
};

// Fixed sizes, each with its signature.
enum ZipRecordSize {
  kZipSignatureSize = 4,
  kZipLocalHeaderSize = 30,
  kZipCentralHeaderSize = 46,
  kZipEndRecordSize = 22,
  kZipDescriptorSize = 16,
  kZipMaxCommentSize = 0xFFFF
};

enum LocalHeaderField {
  kLocalVersionNeeded = 4,
  kLocalFlags = 6,
  kLocalMethod = 8,
  kLocalTime = 10,
  kLocalDate = 12,
  kLocalCrc = 14,
  kLocalCompressedSize = 18,
  kLocalUncompressedSize = 22,
  kLocalNameSize = 26,
  kLocalExtraSize = 28
};

enum CentralHeaderField {
  kCentralMadeBy = 4,
  kCentralVersionNeeded = 6,
  kCentralFlags = 8,
  kCentralMethod = 10,
  kCentralTime = 12,
  kCentralDate = 14,
  kCentralCrc = 16,
  kCentralCompressedSize = 20,
  kCentralUncompressedSize = 24,
  kCentralNameSize = 28,
  kCentralExtraSize = 30,
  kCentralCommentSize = 32,
  kCentralDiskStart = 34,
  kCentralInternalAttributes = 36,
  kCentralExternalAttributes = 38,
  kCentralLocalOffset = 42
};

enum EndRecordField {
  kEndDisk = 4,
  kEndDirectoryDisk = 6,
  kEndDiskEntries = 8,
  kEndEntries = 10,
  kEndDirectorySize = 12,
  kEndDirectoryOffset = 16,
  kEndCommentSize = 20
};

// General-purpose flag bits of the local and central headers.
const uint16_t kEncryptedEntryFlag = 1 << 0;
const uint16_t kDescriptorFlag = 1 << 3;  // sizes and CRC follow the data
const uint16_t kUtf8NameFlag = 1 << 11;   // the name is UTF-8
