/*
 * Checks a stub executable and fills in its configuration block so that it becomes the start of a
 * self-extracting image. ParseStub finds the PE32 headers, the single configuration marker and the
 * entry point. It then refuses a stub that is cut short, already carries a payload, or has its
 * block filled in, and only after that moves the bytes into a StubImage. ComposeImagePrefix copies
 * those bytes, can rewrite the manifest level in place, and appends the payload header. It then
 * writes the block fields and, last of all, a CRC over the finished prefix.
 */
#include "builder/sfx_image.h"

#include <zlib.h>

#include <algorithm>

#include "builder/build_error.h"
#include "builder/little_endian.h"
#include "payload/config_marker_search.h"

namespace {

// The file header and the section table that follows the optional header.
const int kSectionCountField = 6;
const int kOptionalHeaderSizeField = 20;
const int kOptionalHeaderStart = 24;
const int kSectionHeaderSize = 40;
const int kSectionRawSizeField = 16;
const int kSectionRawOffsetField = 20;

// Marked noreturn so that the checks in FindNtHeaders need no return after a refusal.
[[noreturn]] void RefuseNotPe32(const std::string& why) {
  throw BuildError("the stub is not a PE32 image (" + why + ")");
}

uint32_t FindNtHeaders(const std::string& bytes) {
  // The size test comes first, so the read of the PE offset field below stays inside the file.
  if (bytes.size() < kDosHeaderSize || bytes.compare(0, 2, "MZ") != 0) {
    RefuseNotPe32("no MZ header");
  }
  uint32_t nt = Get32(bytes, kPeOffsetField);
  // The sum is done in 64 bits, so an offset near 4 GiB cannot wrap around and pass the test.
  if (uint64_t{nt} + kNtHeadersSize > bytes.size()) {
    RefuseNotPe32("its PE headers lie beyond the end of the file");
  }
  // The signature is compared with an explicit length of 4, because a plain literal would stop at
  // its first NUL.
  if (bytes.compare(nt, 4, std::string("PE\0\0", 4)) != 0) {
    RefuseNotPe32("no PE signature");
  }
  if (Get16(bytes, nt + kOptionalMagicField) != kPe32Magic) {
    RefuseNotPe32("not a 32-bit optional header");
  }
  return nt;
}

size_t FindConfigBlock(const std::string& bytes) {
  size_t at = FindConfigMarker(bytes.data(), bytes.size());
  if (at == kNoConfigMarker) {
    throw BuildError("the stub has no configuration block (marker not found)");
  }
  // A second search from one byte past the first hit makes sure the marker is unique, so the
  // builder cannot fill in the wrong copy.
  if (FindConfigMarker(bytes.data(), bytes.size(), at + 1) != kNoConfigMarker) {
    throw BuildError("the stub holds the configuration block marker more "
                     "than once");
  }
  if (at + kConfigBlockSize > bytes.size()) {
    throw BuildError("the stub's configuration block is cut off by the end "
                     "of the file");
  }
  return at;
}

// A stub cut short starts nowhere ("Bad EXE format"), and one with bytes after
// its last section, or its block filled in, is a self-extractor already,
// whose payload would travel along.
void CheckWholeStub(const std::string& bytes, uint32_t nt, size_t block) {
  // The table starts after the optional header, whose size is read from the file. The 64-bit sums
  // below cannot overflow, because both the count and the size are 16-bit.
  uint64_t sectionCount = Get16(bytes, nt + kSectionCountField);
  uint64_t table = uint64_t{nt} + kOptionalHeaderStart +
                   Get16(bytes, nt + kOptionalHeaderSizeField);
  if (table + sectionCount * kSectionHeaderSize > bytes.size()) {
    throw BuildError("the stub is cut off inside its section table");
  }
  // The end starts at the end of the section table, so a stub with no sections must still end
  // exactly there.
  uint64_t end = table + sectionCount * kSectionHeaderSize;
  for (uint64_t i = 0; i < sectionCount; ++i) {
    uint64_t header = table + i * kSectionHeaderSize;
    // Each section ends at its raw offset plus its raw size; the file must reach the furthest of
    // these ends and nothing more.
    uint64_t sectionEnd = uint64_t{Get32(bytes, header + kSectionRawOffsetField)} +
                          Get32(bytes, header + kSectionRawSizeField);
    if (sectionEnd > bytes.size()) {
      throw BuildError("the stub is cut off: its section " + std::to_string(i + 1) +
                       " ends at " + Hex(sectionEnd) + ", beyond the end of the "
                       "file at " + Hex(bytes.size()));
    }
    end = std::max(end, sectionEnd);
  }
  bool filled = Get32(bytes, block + kFieldArchiveStart) != 0 ||
                Get32(bytes, block + kFieldPayloadHeader) != 0;
  if (filled || end < bytes.size()) {
    throw BuildError("the stub is a self-extracting file already (it carries " +
                     std::string(filled ? "a filled-in configuration block"
                                        : "data after its last section") +
                     "); give the stub as built");
  }
}

// The stub's manifest keeps 11 blanks more than the one before the next
// attribute after its level, room for the longer level: the resource keeps
// its size and nothing else in the image moves.
const std::string kInvokerLevel = "level=\"asInvoker\"           ";
const std::string kAdministratorLevel = "level=\"requireAdministrator\"";

void RequireAdministrator(std::string* stub) {
  // "asInvoker" plus 11 equals "requireAdministrator" in length, 9+11=20, so the two level strings
  // have the same size and the replace below keeps the image's length.
  static_assert(sizeof "asInvoker" + 11 == sizeof "requireAdministrator");
  size_t at = stub->find(kInvokerLevel);
  // The level must appear exactly once: if it is missing or appears twice, the stub is refused,
  // not patched at a guess.
  if (at == std::string::npos || stub->find(kInvokerLevel, at + 1) != std::string::npos) {
    throw BuildError("the stub's manifest has no room for --elevate (a stub "
                     "older than the option?)");
  }
  stub->replace(at, kAdministratorLevel.size(), kAdministratorLevel);
}

uint32_t Crc32From(const std::string& prefix, size_t start) {
  // The CRC runs from `start` to the end of the prefix; crc32_z(0, Z_NULL, 0) gives the initial
  // CRC value.
  const Bytef* data = reinterpret_cast<const Bytef*>(prefix.data());
  return static_cast<uint32_t>(
      crc32_z(crc32_z(0, Z_NULL, 0), data + start, prefix.size() - start));
}

}  // namespace

StubImage ParseStub(std::string bytes) {
  StubImage stub;
  // The NT headers are checked first because the entry point is read at an offset taken from them.
  // The bytes are moved into the result only after every check has passed.
  stub.ntHeaders = FindNtHeaders(bytes);
  stub.entryPoint = Get32(bytes, stub.ntHeaders + kEntryPointField);
  stub.blockOffset = FindConfigBlock(bytes);
  CheckWholeStub(bytes, stub.ntHeaders, stub.blockOffset);
  stub.bytes = std::move(bytes);
  return stub;
}

std::string ComposeImagePrefix(const StubImage& stub,
                               const std::string& payloadHeader,
                               const ArchiveFacts& archive,
                               const ImageOptions& options) {
  std::string image = stub.bytes;
  if (options.elevate) RequireAdministrator(&image);
  std::string prefix = image + payloadHeader;
  // The archive start is stored as 32 bits and equals the prefix size, so the prefix must fit in
  // them.
  if (prefix.size() > 0xFFFFFFFF) {
    throw BuildError("the stub and the texts together exceed 4 GiB");
  }
  size_t block = stub.blockOffset;
  // The CRC covers its own field as 0, so the field stays 0 until the end.
  Put32(prefix, block + kFieldImageCrc, 0);
  // For example, a 0x600-byte stub followed by a 16-byte header gives an archive start of 0x610.
  // The payload header begins at the stub's size, which the manifest rewrite leaves unchanged.
  Put32(prefix, block + kFieldArchiveStart, static_cast<uint32_t>(prefix.size()));
  Put32(prefix, block + kFieldPayloadHeader,
        static_cast<uint32_t>(stub.bytes.size()));
  // A 64-bit value is split into a low and a high word: 0x100000010 is stored as 0x10 and 1.
  Put32(prefix, block + kFieldEndRecord, static_cast<uint32_t>(archive.endRecordOffset));
  Put32(prefix, block + kFieldEndRecordHigh,
        static_cast<uint32_t>(archive.endRecordOffset >> 32));
  Put32(prefix, block + kFieldTotalSize, static_cast<uint32_t>(archive.totalUncompressed));
  Put32(prefix, block + kFieldTotalSizeHigh,
        static_cast<uint32_t>(archive.totalUncompressed >> 32));
  Put32(prefix, block + kFieldFlags, options.flags);
  Put16(prefix, block + kFieldCompleteMark, options.complete ? 1 : 0);
  Put32(prefix, block + kFieldEntryPoint, stub.entryPoint);
  if (options.imageCrc) {
    // With SFX_CRC_SKIP_HEADERS the CRC starts just after the NT headers; otherwise it starts at
    // byte 0.
    size_t start = (options.flags & SFX_CRC_SKIP_HEADERS)
                       ? stub.ntHeaders + kNtHeadersSize
                       : 0;
    Put32(prefix, block + kFieldImageCrc,
          Crc32From(prefix, start));
  }
  return prefix;
}
