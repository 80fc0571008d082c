/*
 * Plans the byte patches that copy the CRC-32 and sizes of each descriptor entry from its central
 * record into its local header. PlanLocalHeaderFills keeps only the central records with bit 3 and
 * walks them in local-offset order. For each one it reads and checks the local header, finds where
 * the descriptor ends so the next entry can be checked for overlap, and compares 12 bytes at
 * kLocalCrc with the central values. Only differing headers yield a fill, so an archive whose
 * headers are already filled gives none. Every refusal goes through RefuseEntry as a BuildError
 * naming the entry.
 */
#include "builder/local_header_fill.h"

#include <algorithm>

#include "builder/archive_read.h"
#include "builder/build_error.h"
#include "builder/little_endian.h"

namespace {

const uint64_t kFilledSize = 12;      // CRC-32 and the two sizes

[[noreturn]] void RefuseEntry(const CentralEntry& entry,
                              const std::string& why) {
  throw BuildError("the archive's entry " + std::to_string(entry.number) +
                   " (\"" + entry.name + "\") " + why);
}

std::string CentralFields(const CentralEntry& entry) {
  // A 32-bit local field cannot hold these sizes: 0xFFFFFFFF marks ZIP64, and anything larger
  // would be cut short by the casts below.
  if (entry.compressedSize >= 0xFFFFFFFF || entry.uncompressedSize >= 0xFFFFFFFF) {
    RefuseEntry(entry, "is 4 GiB or more and has no ZIP64 sizes in its local "
                       "header for the self-extractor to read");
  }
  // Laid out like the local header from kLocalCrc on (CRC-32 at 0, compressed size at 4,
  // uncompressed size at 8), so it can be compared with and written over those 12 bytes directly.
  std::string fields(kFilledSize, '\0');
  Put32(fields, 0, entry.crc);
  Put32(fields, 4, static_cast<uint32_t>(entry.compressedSize));
  Put32(fields, 8, static_cast<uint32_t>(entry.uncompressedSize));
  return fields;
}

std::string LocalHeaderOf(std::istream& archive, const CentralEntry& entry,
                          uint64_t directoryOffset) {
  // The whole fixed header must end at or before the directory. For example, a local offset 10
  // bytes before the directory reads nothing and is refused as missing.
  if (entry.localOffset + kLocalHeaderSize <= directoryOffset) {
    std::string header = ReadAt(archive, entry.localOffset, kLocalHeaderSize);
    if (Get32(header, 0) == kLocalHeaderSignature) return header;
  }
  RefuseEntry(entry, "has no local header where the central directory says");
}

std::string CheckedLocalHeader(std::istream& archive, const CentralEntry& entry,
                               uint64_t directoryOffset) {
  std::string header = LocalHeaderOf(archive, entry, directoryOffset);
  // The name length matters because, with the extra length, it places the data and so the
  // descriptor. Bit 3 must also be set locally, or the stub would not pass over a descriptor.
  if (Get16(header, kLocalNameSize) != entry.name.size() ||
      !(Get16(header, kLocalFlags) & kDescriptorFlag)) {
    RefuseEntry(entry,
                "has a local header that disagrees with the central directory");
  }
  // A ZIP64 local header comes with a 24-byte descriptor.
  if (Get32(header, kLocalCompressedSize) == 0xFFFFFFFF ||
      Get32(header, kLocalUncompressedSize) == 0xFFFFFFFF) {
    RefuseEntry(entry,
                "has ZIP64 sizes in its local header, which the "
                "self-extractor cannot read (zip to a pipe needs -fz-)");
  }
  return header;
}

// Returns where the entry ends: after its descriptor.
uint64_t CheckedEntryEnd(std::istream& archive, const CentralEntry& entry,
                         const std::string& header, uint64_t directoryOffset) {
  // The data follows the fixed header, the name and the extra field, and the central compressed
  // size then reaches the descriptor. For example, a header at 0 with a 7-byte name, no extra
  // field and 100 compressed bytes puts it at kLocalHeaderSize + 107.
  uint64_t descriptor = entry.localOffset + kLocalHeaderSize +
                        Get16(header, kLocalNameSize) +
                        Get16(header, kLocalExtraSize) + entry.compressedSize;
  if (descriptor + kDescriptorSize > directoryOffset) {
    RefuseEntry(entry, "runs into the central directory");
  }
  // The stub skips exactly kDescriptorSize bytes, and only the form with a signature is that long.
  if (Get32(ReadAt(archive, descriptor, 4), 0) != kDescriptorSignature) {
    RefuseEntry(entry,
                "has a data descriptor without its signature, which the "
                "self-extractor cannot pass over");
  }
  return descriptor + kDescriptorSize;
}

}  // namespace

std::vector<LocalHeaderFill> PlanLocalHeaderFills(
    std::istream& archive, std::vector<CentralEntry> entries,
    uint64_t directoryOffset) {
  // Entries without bit 3 need no fill, and they also take no part in the overlap check.
  entries.erase(std::remove_if(entries.begin(), entries.end(),
                               [](const CentralEntry& entry) {
                                 return !(entry.flags & kDescriptorFlag);
                               }),
                entries.end());
  // In offset order, each entry can be checked against the end of the one before, and the fills
  // come out in file order.
  std::sort(entries.begin(), entries.end(),
            [](const CentralEntry& a, const CentralEntry& b) {
              return a.localOffset < b.localOffset;
            });

  std::vector<LocalHeaderFill> fills;
  uint64_t previousEnd = 0;
  for (const CentralEntry& entry : entries) {
    // An entry starting before the previous descriptor ended shares bytes with it. Two central
    // records pointing at one local header fail here.
    if (entry.localOffset < previousEnd) {
      RefuseEntry(entry, "overlaps another entry");
    }
    std::string header = CheckedLocalHeader(archive, entry, directoryOffset);
    previousEnd = CheckedEntryEnd(archive, entry, header, directoryOffset);
    std::string fields = CentralFields(entry);
    // A fill is added only when some of the 12 bytes differ.
    if (header.compare(kLocalCrc, kFilledSize, fields) != 0) {
      fills.push_back({entry.localOffset + kLocalCrc, fields});
    }
  }
  return fills;
}
