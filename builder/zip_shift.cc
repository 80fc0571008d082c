#include "builder/zip_shift.h"

#include <algorithm>
#include <vector>

#include "builder/archive_read.h"
#include "builder/build_error.h"
#include "builder/little_endian.h"

namespace {

const uint32_t kZip64LocatorSignature = 0x07064b50;
const uint64_t kZip64LocatorSize = 20;
const uint16_t kZip64ExtraId = 0x0001;
// 0xFFFFFFFF in an offset or size field means "see the ZIP64 record".
const uint64_t kMaxShiftedOffset = 0xFFFFFFFE;

struct EndRecord {
  std::string bytes;  // without the comment
  uint64_t offset;    // in the unshifted archive
  uint16_t entries;
  uint32_t directorySize;
  uint32_t directoryOffset;
};

[[noreturn]] void RefuseZip64() {
  RefuseArchive("uses ZIP64 records, which the self-extractor cannot read");
}

[[noreturn]] void RefuseMultiDisk() {
  RefuseArchive("is one part of a multi-disk (split or spanned) set");
}

// The archive's end record; one that follows a ZIP64 locator is refused.
EndRecord ReadEndRecord(std::istream& in, uint64_t archiveSize) {
  uint64_t at = FindEndRecord(in, archiveSize);
  if (at >= kZip64LocatorSize &&
      Get32(ReadAt(in, at - kZip64LocatorSize, 4), 0) == kZip64LocatorSignature) {
    RefuseZip64();
  }
  std::string bytes = ReadAt(in, at, kFixedEndRecordSize);
  return EndRecord{bytes, at, Get16(bytes, kEndEntries),
                   Get32(bytes, kEndDirectorySize),
                   Get32(bytes, kEndDirectoryOffset)};
}

void CheckEndRecord(const EndRecord& end) {
  if (Get16(end.bytes, kEndDisk) != 0 ||
      Get16(end.bytes, kEndDirectoryDisk) != 0 ||
      Get16(end.bytes, kEndDiskEntries) != end.entries) {
    RefuseMultiDisk();
  }
  if (end.directoryOffset == 0xFFFFFFFF || end.directorySize == 0xFFFFFFFF) {
    RefuseZip64();
  }
  if (uint64_t{end.directoryOffset} + end.directorySize != end.offset) {
    RefuseArchive("has its central directory elsewhere than its end record says "
           "(was data added before or inside it?)");
  }
}

// An archive with anything before its first entry (a self-extractor, data
// prepended and the offsets adjusted) would carry that along.
void CheckArchiveBeginning(std::istream& in, const EndRecord& end) {
  if (end.offset == 0) return;  // empty archive: the end record comes first
  uint32_t signature = Get32(ReadAt(in, 0, 4), 0);
  if (signature != kLocalHeaderSignature &&
      signature != kSpanningMarkerSignature) {
    RefuseArchive("does not begin with a local file header (was data added before "
           "it?)");
  }
}

uint32_t ShiftOffset(uint64_t offset, uint64_t shift) {
  if (offset + shift > kMaxShiftedOffset) {
    RefuseArchive("would reach beyond 4 GiB in the self-extracting file, where "
           "32-bit ZIP offsets end");
  }
  return static_cast<uint32_t>(offset + shift);
}

bool HasZip64Extra(const std::string& extra) {
  for (size_t at = 0; at + 4 <= extra.size(); at += 4 + Get16(extra, at + 2)) {
    if (Get16(extra, at) == kZip64ExtraId) return true;
  }
  return false;
}

// Raises each entry's local header offset and adds what its record says, as
// given, to `entries`; returns the total uncompressed size. `directory`
// begins with the central directory.
uint32_t ShiftCentralHeaders(std::string& directory, const EndRecord& end,
                             uint64_t shift,
                             std::vector<CentralEntry>* entries) {
  uint64_t total = 0;
  unsigned index = 0;
  for (uint64_t at :
       CentralRecordStarts(directory, end.directorySize, end.entries)) {
    uint64_t nameSize = Get16(directory, at + kCentralNameSize);
    uint64_t extraSize = Get16(directory, at + kCentralExtraSize);

    uint32_t compressed = Get32(directory, at + kCentralCompressedSize);
    uint32_t uncompressed = Get32(directory, at + kCentralUncompressedSize);
    uint32_t local = Get32(directory, at + kCentralLocalOffset);
    uint16_t disk = Get16(directory, at + kCentralDiskStart);
    if (compressed == 0xFFFFFFFF || uncompressed == 0xFFFFFFFF ||
        local == 0xFFFFFFFF || disk == 0xFFFF ||
        HasZip64Extra(directory.substr(at + kCentralHeaderSize + nameSize,
                                       extraSize))) {
      RefuseZip64();
    }
    if (disk != 0) RefuseMultiDisk();
    if (local >= end.directoryOffset) {
      RefuseArchive("has a damaged central directory (entry " +
                    std::to_string(index + 1) + ")");
    }

    entries->push_back({index + 1,
                        directory.substr(at + kCentralHeaderSize, nameSize),
                        Get16(directory, at + kCentralFlags),
                        Get32(directory, at + kCentralCrc), compressed,
                        uncompressed, local});
    Put32(directory, at + kCentralLocalOffset, ShiftOffset(local, shift));
    total += uncompressed;
    ++index;
  }
  if (total > 0xFFFFFFFF) {
    RefuseArchive("holds more than 4 GiB of uncompressed data, which the "
           "self-extractor cannot count");
  }
  return static_cast<uint32_t>(total);
}

// Copies the next `size` bytes of `in` to `out`.
void CopyBytes(std::istream& in, uint64_t size, std::ostream& out) {
  std::vector<char> buffer(std::min<uint64_t>(size, 1 << 16));
  for (uint64_t left = size; left > 0;) {
    std::streamsize chunk = static_cast<std::streamsize>(
        std::min<uint64_t>(left, buffer.size()));
    if (!in.read(buffer.data(), chunk)) {
      throw BuildError("cannot read the archive");
    }
    out.write(buffer.data(), chunk);
    left -= static_cast<uint64_t>(chunk);
  }
}

}  // namespace

ShiftedArchive ShiftArchive(std::istream& archive, uint64_t shift) {
  uint64_t archiveSize = StreamSize(archive);
  EndRecord end = ReadEndRecord(archive, archiveSize);
  CheckEndRecord(end);
  CheckArchiveBeginning(archive, end);
  std::string directory = ReadAt(archive, end.directoryOffset,
                                 archiveSize - end.directoryOffset);
  uint64_t recordAt = end.offset - end.directoryOffset;

  ShiftedArchive shifted;
  shifted.directoryOffset = end.directoryOffset;
  std::vector<CentralEntry> entries;
  shifted.totalUncompressed =
      ShiftCentralHeaders(directory, end, shift, &entries);
  shifted.localFills =
      PlanLocalHeaderFills(archive, std::move(entries), end.directoryOffset);
  Put32(directory, recordAt + kEndDirectoryOffset,
        ShiftOffset(end.directoryOffset, shift));
  shifted.endRecordOffset = ShiftOffset(end.offset, shift);
  shifted.directory = std::move(directory);
  return shifted;
}

void CopyShiftedArchive(std::istream& archive, const ShiftedArchive& shifted,
                        std::ostream& out) {
  archive.clear();
  archive.seekg(0);
  uint64_t copied = 0;
  for (const LocalHeaderFill& fill : shifted.localFills) {
    CopyBytes(archive, fill.offset - copied, out);
    std::streamsize size = static_cast<std::streamsize>(fill.bytes.size());
    out.write(fill.bytes.data(), size);
    archive.ignore(size);  // the archive's own bytes there
    copied = fill.offset + fill.bytes.size();
  }
  CopyBytes(archive, shifted.directoryOffset - copied, out);
  out.write(shifted.directory.data(),
            static_cast<std::streamsize>(shifted.directory.size()));
  if (!out) throw BuildError("cannot write the output file");
}
