/*
 * Turns a single-disk ZIP archive into the volumes of a spanned set. PrepareSpanSource normalises
 * the archive with ShiftArchive, puts a 4-byte spanning signature in front, and describes the
 * bytes as a row of blocks: the signature, any bytes before the first entry, each entry's header,
 * data and descriptor, each central record and the end record. CutIntoVolumes lets PlanVolumeCuts
 * place those blocks, then overwrites the disk and offset fields of every central record and of
 * the end record in place, and slices the bytes at the cuts. Overwriting fields of the same width
 * keeps the byte count, so the planned cuts stay valid.
 */
#include "builder/span_volumes.h"

#include <algorithm>
#include <sstream>

#include "builder/aes_encrypt.h"
#include "builder/archive_read.h"
#include "builder/build_error.h"
#include "builder/zip_shift.h"

namespace {

// Three digits fill the eleven characters of a FAT volume label.
const unsigned kMaxDisks = 999;

// compressed and flags are taken from the central record, not from the local header.
struct LocalEntry {
  uint64_t offset;  // of its local header, in the source bytes
  uint32_t compressed;
  uint16_t flags;
  std::string name;
};

// The entries in file order, read from the central records at `records`.
std::vector<LocalEntry> ListEntries(const std::string& bytes,
                                    const std::vector<uint64_t>& records,
                                    uint64_t shift) {
  std::vector<LocalEntry> entries;
  for (uint64_t at : records) {
    // The central record holds the archive offset, and adding shift turns it into a position in
    // `bytes`.
    entries.push_back({Get32(bytes, at + kCentralLocalOffset) + shift,
                       Get32(bytes, at + kCentralCompressedSize),
                       Get16(bytes, at + kCentralFlags),
                       bytes.substr(at + kCentralHeaderSize,
                                    Get16(bytes, at + kCentralNameSize))});
  }
  // Sorting by offset puts the entries in file order, whatever order the directory lists them in.
  std::sort(entries.begin(), entries.end(),
            [](const LocalEntry& a, const LocalEntry& b) {
              return a.offset < b.offset;
            });
  return entries;
}

// The local header with its name and extra field.
uint64_t LocalHeaderSize(const std::string& bytes, const LocalEntry& entry) {
  // The central directory must point at a real local header inside the bytes; otherwise the sizes
  // read below would be garbage.
  if (entry.offset + kLocalHeaderSize > bytes.size() ||
      Get32(bytes, entry.offset) != kLocalHeaderSignature) {
    throw BuildError(
        "the archive has no local header where the central "
        "directory puts " +
        Quoted(entry.name));
  }
  return kLocalHeaderSize + Get16(bytes, entry.offset + kLocalNameSize) +
         Get16(bytes, entry.offset + kLocalExtraSize);
}

// The reader takes the header and, for an encrypted entry, the encryption
// header from one volume; only the data after them may go on to the next.
void AddEntryBlocks(const std::string& bytes, const LocalEntry& entry,
                    uint64_t next, std::vector<SpanBlock>* blocks) {
  uint64_t header = LocalHeaderSize(bytes, entry);
  uint16_t extraSize = Get16(bytes, entry.offset + kLocalExtraSize);
  // The extra field closes the header, so it starts header - extraSize bytes after the entry's
  // offset.
  std::string extra = bytes.substr(entry.offset + header - extraSize, extraSize);
  // The encryption header's size depends on the method and the extra field. It is capped at the
  // compressed size so that `data` cannot go below zero.
  uint64_t encryption =
      entry.flags & kEncryptedEntryFlag
          ? std::min<uint64_t>(
                entry.compressed,
                EncryptionHeaderBytes(Get16(bytes, entry.offset + kLocalMethod), extra))
          : 0;
  uint64_t head = header + encryption;
  uint64_t data = entry.compressed - encryption;
  uint64_t end = entry.offset + head + data;
  // An entry whose data runs past the next entry or the directory cannot be split into blocks that
  // cover the bytes once.
  if (end > next) {
    throw BuildError("the archive's entry " + Quoted(entry.name) +
                     " overlaps what follows it");
  }
  // What lies between the data and the next record: the data descriptor.
  uint64_t trailer = next - end;
  std::string what = "the local header of " + Quoted(entry.name);
  // An entry without data after its headers offers nothing for a cut to fall inside. Its header
  // and any trailer therefore form one whole block, and a descriptor gets no data to stay with.
  if (data == 0) {
    blocks->push_back({head + trailer, false, false, what});
    return;
  }
  blocks->push_back({head, false, false, what});
  blocks->push_back({data, true, false, "the data of " + Quoted(entry.name)});
  // Marking the trailer keepWithLast makes the planner keep it on the volume where the data ends.
  if (trailer > 0) {
    blocks->push_back(
        {trailer, false, true, "the data descriptor of " + Quoted(entry.name)});
  }
}

// The source's position of every central record, each checked to lie inside
// the directory.
std::vector<uint64_t> FindCentralRecords(const std::string& bytes,
                                         uint64_t directory,
                                         uint64_t endRecord) {
  // CentralRecordStarts sees only the directory's bytes, so its positions are relative to the
  // directory. The next line moves them back to positions in the source.
  std::vector<uint64_t> records = CentralRecordStarts(
      bytes.substr(directory, endRecord - directory), endRecord - directory,
      Get16(bytes, endRecord + kEndEntries));
  for (uint64_t& at : records) at += directory;
  return records;
}

struct Place {
  uint16_t disk;    // counting from 0
  uint32_t offset;  // in that volume's file
};

// upper_bound counts the cuts at or before `at`, and that count is the volume index, so a position
// equal to a cut starts the next volume. With cuts {50, 110}: 49 gives disk 0 at offset 49 +
// firstBase, 50 gives disk 1 at 0, and 120 gives disk 2 at 10.
Place Locate(const std::vector<uint64_t>& cuts, uint64_t at,
             uint64_t firstBase) {
  size_t disk = std::upper_bound(cuts.begin(), cuts.end(), at) - cuts.begin();
  uint64_t start = disk == 0 ? 0 : cuts[disk - 1];
  uint64_t base = disk == 0 ? firstBase : 0;
  return {static_cast<uint16_t>(disk),
          static_cast<uint32_t>(at - start + base)};
}

}  // namespace

SpanSource PrepareSpanSource(const std::string& archive) {
  std::istringstream in(archive);
  ShiftedArchive shifted = ShiftArchive(in, 0);
  // The volumes' disk numbers and offsets are written into 16- and 32-bit
  // fields only.
  if (shifted.directoryOffset + shifted.directorySize != shifted.endRecordOffset) {
    throw BuildError("the archive has ZIP64 end records, which a spanned set "
                     "of this builder cannot carry");
  }
  std::ostringstream out;
  // The copy written here, not the input string, is what gets cut into volumes.
  CopyShiftedArchive(in, shifted, out);
  std::string zip = out.str();

  // The spanning signature goes first; Info-ZIP's marker of a one-disk split
  // archive takes exactly its place.
  uint64_t lead = zip.compare(0, 4, kOneDiskSplitMarker) == 0 ? 4 : 0;
  SpanSource source;
  source.bytes = kSpanningSignature + zip.substr(lead);
  // shift is 4 when the signature is added in front and 0 when it replaces the marker. Every
  // archive offset maps to offset + shift in `bytes`.
  source.shift = 4 - lead;
  source.directory = shifted.directoryOffset + source.shift;
  source.endRecord = shifted.endRecordOffset + source.shift;
  source.totalUncompressed = shifted.totalUncompressed;
  source.centralRecords =
      FindCentralRecords(source.bytes, source.directory, source.endRecord);

  std::vector<LocalEntry> entries =
      ListEntries(source.bytes, source.centralRecords, source.shift);
  source.blocks.push_back({4, false, false, "the spanning signature"});
  // With no entries, everything after the signature up to the directory becomes one whole block.
  uint64_t first = entries.empty() ? source.directory : entries[0].offset;
  if (first > 4) {
    source.blocks.push_back(
        {first - 4, false, false, "the bytes before the first entry"});
  }
  for (size_t i = 0; i < entries.size(); ++i) {
    // Each entry runs up to the next entry or, for the last one, up to the directory. Whatever
    // lies between its data and that point is taken as its descriptor.
    uint64_t next =
        i + 1 < entries.size() ? entries[i + 1].offset : source.directory;
    AddEntryBlocks(source.bytes, entries[i], next, &source.blocks);
  }
  for (size_t i = 0; i < source.centralRecords.size(); ++i) {
    uint64_t at = source.centralRecords[i];
    uint64_t next = i + 1 < source.centralRecords.size()
                        ? source.centralRecords[i + 1]
                        : source.endRecord;
    std::string name = source.bytes.substr(
        at + kCentralHeaderSize, Get16(source.bytes, at + kCentralNameSize));
    source.blocks.push_back(
        {next - at, false, false, "the central record of " + Quoted(name)});
  }
  source.blocks.push_back(
      {kFixedEndRecordSize +
           Get16(source.bytes, source.endRecord + kEndCommentSize),
       false, false, "the end record with its comment"});
  return source;
}

std::vector<std::string> CutIntoVolumes(SpanSource source,
                                        const VolumeRoom& room,
                                        uint64_t firstBase) {
  std::vector<uint64_t> cuts = PlanVolumeCuts(source.blocks, room);
  // The number of volumes is one more than the number of cuts.
  if (cuts.size() + 1 > kMaxDisks) {
    throw BuildError("the set would take " + std::to_string(cuts.size() + 1) +
                     " disks; disk labels number at most " +
                     std::to_string(kMaxDisks));
  }
  std::string& bytes = source.bytes;
  // last is the index of the final volume, which holds the end record.
  uint16_t last = static_cast<uint16_t>(cuts.size());
  uint16_t recordsOnLast = 0;
  for (uint64_t at : source.centralRecords) {
    // The record still holds the archive offset, so shift is added before Locate. The volume's
    // disk and offset then replace the record's fields.
    Place local =
        Locate(cuts, Get32(bytes, at + kCentralLocalOffset) + source.shift,
               firstBase);
    Put16(bytes, at + kCentralDiskStart, local.disk);
    Put32(bytes, at + kCentralLocalOffset, local.offset);
    // Records on the final volume are counted for the end record's field for that disk.
    if (Locate(cuts, at, firstBase).disk == last) ++recordsOnLast;
  }
  Place directory = Locate(cuts, source.directory, firstBase);
  Put16(bytes, source.endRecord + kEndDisk, last);
  Put16(bytes, source.endRecord + kEndDirectoryDisk, directory.disk);
  Put16(bytes, source.endRecord + kEndDiskEntries, recordsOnLast);
  Put32(bytes, source.endRecord + kEndDirectoryOffset, directory.offset);

  std::vector<std::string> volumes;
  uint64_t start = 0;
  // Appending the total size closes the last volume, so each volume is the run of bytes between
  // consecutive cuts.
  cuts.push_back(bytes.size());
  for (uint64_t cut : cuts) {
    volumes.push_back(bytes.substr(start, cut - start));
    start = cut;
  }
  return volumes;
}
