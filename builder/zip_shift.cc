#include "builder/zip_shift.h"

#include <algorithm>
#include <vector>

#include "builder/archive_read.h"
#include "builder/build_error.h"
#include "builder/little_endian.h"
#include "builder/zip64.h"

namespace {

struct EndRecord {
  std::string bytes;         // without the comment
  uint64_t offset;           // in the unshifted archive
  uint64_t entries;
  uint64_t directorySize;
  uint64_t directoryOffset;
  bool zip64;                // the ZIP64 end record and locator come first
  uint64_t directoryEnd;     // where they begin, else the end record
};

[[noreturn]] void RefuseMultiDisk() {
  RefuseArchive("is one part of a multi-disk (split or spanned) set");
}

// The archive's end record, and the ZIP64 end record its locator names.
EndRecord ReadEndRecords(std::istream& in, uint64_t archiveSize) {
  uint64_t offset = FindEndRecord(in, archiveSize);
  std::string bytes = ReadAt(in, offset, kFixedEndRecordSize);
  EndRecord end{bytes,
                offset,
                Get16(bytes, kEndEntries),
                Get32(bytes, kEndDirectorySize),
                Get32(bytes, kEndDirectoryOffset),
                false,
                offset};
  Zip64End wide;
  end.zip64 = ReadZip64End(in, end.offset, &wide);
  if (end.zip64) {
    end.entries = wide.entries;
    end.directorySize = wide.directorySize;
    end.directoryOffset = wide.directoryOffset;
    end.directoryEnd = wide.offset;
  }
  return end;
}

void CheckEndRecord(const EndRecord& end) {
  if (Get16(end.bytes, kEndDisk) != 0 ||
      Get16(end.bytes, kEndDirectoryDisk) != 0 ||
      Get16(end.bytes, kEndDiskEntries) != Get16(end.bytes, kEndEntries)) {
    RefuseMultiDisk();
  }
  if (!end.zip64 && (end.directoryOffset == kAllOnes32 ||
                     end.directorySize == kAllOnes32)) {
    RefuseArchive("has ZIP64 values in its end record but no ZIP64 end record");
  }
  if (end.directoryOffset + end.directorySize != end.directoryEnd) {
    RefuseArchive(
        "has its central directory elsewhere than its end record says "
        "(was data added before or inside it?)");
  }
}

// An archive with anything before its first entry (a self-extractor, data
// prepended and the offsets adjusted) would carry that along.
void CheckArchiveBeginning(std::istream& in, const EndRecord& end) {
  if (end.directoryEnd == 0) return;  // empty archive: the end records come first
  uint32_t signature = Get32(ReadAt(in, 0, 4), 0);
  if (signature != kLocalHeaderSignature &&
      signature != kSpanningMarkerSignature) {
    RefuseArchive(
        "does not begin with a local file header (was data added before "
        "it?)");
  }
}

[[noreturn]] void RefuseDamagedEntry(unsigned index) {
  RefuseArchive("has a damaged central directory (entry " + std::to_string(index + 1) +
                ")");
}

// The central record at `at` with its local header offset raised: in place
// where it fits, else as a ZIP64 value (the record is then rewritten with
// all the ZIP64 values it needs, ahead of its other extra fields).
std::string ShiftedCentralRecord(const std::string& directory, uint64_t at,
                                 uint64_t next, const WideCentral& wide,
                                 uint64_t shift, unsigned index) {
  std::string record = directory.substr(at, next - at);
  uint64_t local = wide.localOffset + shift;
  if (wide.offsetAt != 0) {
    Put64(record, wide.offsetAt - at, local);
    return record;
  }
  if (local < kAllOnes32) {
    Put32(record, kCentralLocalOffset, static_cast<uint32_t>(local));
    return record;
  }
  std::vector<uint64_t> values;
  if (Get32(record, kCentralUncompressedSize) == kAllOnes32) {
    values.push_back(wide.uncompressed);
  }
  if (Get32(record, kCentralCompressedSize) == kAllOnes32) {
    values.push_back(wide.compressed);
  }
  values.push_back(local);
  size_t nameSize = Get16(record, kCentralNameSize);
  std::string extra = record.substr(kCentralHeaderSize + nameSize,
                                    Get16(record, kCentralExtraSize));
  std::string others;
  for (size_t field = 0; field + 4 <= extra.size();
       field += 4 + Get16(extra, field + 2)) {
    if (Get16(extra, field) != kZip64ExtraId) {
      others += extra.substr(field, 4 + Get16(extra, field + 2));
    }
  }
  std::string newExtra = Zip64Extra(values) + others;
  if (newExtra.size() > 0xFFFF) RefuseDamagedEntry(index);
  Put32(record, kCentralLocalOffset, kAllOnes32);
  Put16(record, kCentralExtraSize, static_cast<uint16_t>(newExtra.size()));
  return record.substr(0, kCentralHeaderSize + nameSize) + newExtra +
         record.substr(kCentralHeaderSize + nameSize + extra.size());
}

// The central directory with each entry's local header offset raised; adds
// what each record says, as given, to `entries` and the uncompressed sizes
// to *total. `directory` begins with the central directory.
std::string ShiftCentralHeaders(const std::string& directory, const EndRecord& end,
                                uint64_t shift, std::vector<CentralEntry>* entries,
                                uint64_t* total) {
  std::string shifted;
  *total = 0;
  uint64_t at = 0;
  for (unsigned index = 0; index < end.entries; ++index) {
    uint64_t next = CentralRecordEnd(directory, at, end.directorySize);
    if (next == std::string::npos) RefuseDamagedEntry(index);
    uint64_t nameSize = Get16(directory, at + kCentralNameSize);
    WideCentral wide;
    if (!ReadWideCentral(directory, at, &wide)) {
      RefuseArchive("has a central record (entry " + std::to_string(index + 1) +
                    ") without the ZIP64 values it says it has");
    }
    uint16_t disk = Get16(directory, at + kCentralDiskStart);
    if (disk != 0) RefuseMultiDisk();
    if (wide.localOffset >= end.directoryOffset) RefuseDamagedEntry(index);

    entries->push_back({index + 1,
                        directory.substr(at + kCentralHeaderSize, nameSize),
                        Get16(directory, at + kCentralFlags),
                        Get32(directory, at + kCentralCrc), wide.compressed,
                        wide.uncompressed, wide.localOffset});
    shifted += ShiftedCentralRecord(directory, at, next, wide, shift, index);
    *total += wide.uncompressed;
    at = next;
  }
  if (at != end.directorySize) {
    RefuseArchive("has a central directory whose size disagrees with its entries");
  }
  return shifted;
}

// The end records after the shifted directory of `size` bytes at `offset`:
// the archive's own with their offsets raised, and the ZIP64 ones added when
// the directory needs them and the archive has none. `tail` holds the
// archive's bytes from the ZIP64 end record (or the end record) on.
std::string ShiftedEndRecords(std::string tail, const EndRecord& end,
                              uint64_t entries, uint64_t size, uint64_t offset) {
  uint64_t endAt = end.offset - end.directoryEnd;  // the end record in `tail`
  bool fits = offset < kAllOnes32 && size < kAllOnes32 && entries <= 0xFFFF;
  if (end.zip64) {
    Put64(tail, kZip64EndDirectorySize, size);
    Put64(tail, kZip64EndDirectoryOffset, offset);
    Put64(tail, endAt - kZip64LocatorSize + kZip64LocatorEndOffset, offset + size);
  } else if (!fits) {
    tail = Zip64EndRecords(entries, size, offset, offset + size) + tail;
    endAt += kZip64EndSize + kZip64LocatorSize;
  }
  if (Get32(tail, endAt + kEndDirectoryOffset) != kAllOnes32) {
    Put32(tail, endAt + kEndDirectoryOffset, Field32(offset));
  }
  if (Get32(tail, endAt + kEndDirectorySize) != kAllOnes32) {
    Put32(tail, endAt + kEndDirectorySize, Field32(size));
  }
  return tail;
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
  EndRecord end = ReadEndRecords(archive, archiveSize);
  CheckEndRecord(end);
  CheckArchiveBeginning(archive, end);
  std::string directory = ReadAt(archive, end.directoryOffset,
                                 archiveSize - end.directoryOffset);

  ShiftedArchive shifted;
  shifted.directoryOffset = end.directoryOffset;
  std::vector<CentralEntry> entries;
  std::string records = ShiftCentralHeaders(directory, end, shift, &entries,
                                            &shifted.totalUncompressed);
  shifted.localFills =
      PlanLocalHeaderFills(archive, std::move(entries), end.directoryOffset);
  uint64_t offset = end.directoryOffset + shift;
  std::string tail = ShiftedEndRecords(directory.substr(end.directorySize), end,
                                       end.entries, records.size(), offset);
  shifted.endRecordOffset = offset + records.size() + tail.size() -
                            (archiveSize - end.offset);
  shifted.directorySize = records.size();
  shifted.entries = end.entries;
  shifted.directory = records + tail;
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
