#include "payload/integrity.h"

#include <string.h>

#include "decode/crc32.h"
#include "payload/catalogue.h"
#include "payload/config_block.h"
#include "platform/memory.h"
#include "base/process_state.h"
#include "base/report.h"

const uint32_t kCrcFieldSize = 4;

// The first position of the marker in the prefix, or null.
static uint8_t* FindMarker(uint8_t* prefix, uint32_t length,
                           const uint8_t* marker) {
  for (uint32_t at = 0; length - at >= kConfigMarkerLength; at++)
    if (memcmp(prefix + at, marker, kConfigMarkerLength) == 0) return prefix + at;
  return 0;
}

// Where the CRC begins: 0, or under SFX_CRC_SKIP_HEADERS the first byte after
// the PE headers, which must then end inside the prefix.
static bool FindCrcStart(const uint8_t* prefix, uint32_t length,
                         uint32_t* start) {
  *start = 0;
  if (!ConfigFlag(SFX_CRC_SKIP_HEADERS)) return true;
  if (length < (uint32_t)kDosHeaderSize) return false;
  uint32_t ntHeaders = ReadLittle32(prefix + kPeOffsetField);
  if (ntHeaders >= length || length - ntHeaders <= (uint32_t)kNtHeadersSize)
    return false;
  *start = ntHeaders + kNtHeadersSize;
  return true;
}

static bool PrefixCrcMatches(FileHandle image, uint8_t* prefix, uint32_t length,
                             uint32_t expectedCrc, const uint8_t* marker) {
  if (!SeekExactly(image, 0) || length < kConfigMarkerLength) return false;
  if (!ReadExactly(image, prefix, length)) return false;
  uint8_t* block = FindMarker(prefix, length, marker);
  if (!block) return false;
  // The stored CRC cannot cover itself. A marker in the last bytes leaves
  // part of the field outside the prefix, which is not touched.
  uint32_t fieldAt = (uint32_t)(block - prefix) + kFieldImageCrc;
  uint32_t fieldBytes = length - fieldAt;
  memset(prefix + fieldAt, 0, fieldBytes < kCrcFieldSize ? fieldBytes : kCrcFieldSize);
  uint32_t start;
  if (!FindCrcStart(prefix, length, &start)) return false;
  return ~UpdateCrc(kCrcStart, prefix + start, length - start) == expectedCrc;
}

void CheckImageCrc(FileHandle image, uint32_t prefixLength,
                   uint32_t expectedCrc, const uint8_t* marker) {
  uint8_t* prefix = (uint8_t*)AllocateZeroed(prefixLength);
  bool intact = prefix && PrefixCrcMatches(image, prefix, prefixLength,
                                           expectedCrc, marker);
  FreeMemory(prefix);
  if (!intact) ReportHeaderCorrupt();
}

void CheckEndRecord(FileHandle image, const uint8_t signature[4]) {
  uint8_t found[4];
  if (!SeekExactlyWide(image, ConfigEndRecordOffset()) ||
      !ReadExactly(image, found, sizeof found) ||
      memcmp(found, signature, sizeof found) != 0)
    ReportError(kExitDamagedArchive, MessageText(kMsgDamagedArchive));
}

// Reads the DOS header and then the NT headers into the 248-byte buffer.
static bool EntryPointMatches(FileHandle image, uint8_t* headers) {
  if (!ReadExactly(image, headers, kDosHeaderSize)) return false;
  if (!SeekExactly(image, ReadLittle32(headers + kPeOffsetField))) return false;
  if (!ReadExactly(image, headers, kNtHeadersSize)) return false;
  return ReadLittle32(headers + kEntryPointField) == ConfigWord(kFieldEntryPoint);
}

bool CheckEntryPoint() {
  uint8_t* headers = (uint8_t*)AllocateZeroed(kNtHeadersSize);
  if (!headers) return false;
  bool matches = false;
  FileHandle image = OpenForSharedReading(g_process.programPath);
  if (image != kFileError) {
    matches = EntryPointMatches(image, headers);
    CloseFile(image);
  }
  FreeMemory(headers);
  return matches;
}
