/*
 * Checks a ZIP archive before the builder takes it, by reading it the way the self-extractor will.
 * ReadDirectory parses the end record, any ZIP64 end and every central record; CheckEntryNames
 * then refuses, in one error, the names Windows could not take. CheckArchive visits the local
 * headers in offset order, refusing gaps and overlaps, matching each header to its record and
 * checking through CheckPassable that the stub can step over it and decode its data. Each refusal
 * is thrown as a BuildError; WalkLocalHeaders separately follows the stub's sequential walk and
 * reports where it would stop.
 */
#include "builder/archive_check.h"

#include <zlib.h>

#include <algorithm>

#include "builder/aes_encrypt.h"
#include "builder/archive_read.h"
#include "builder/build_error.h"
#include "builder/entry_name_check.h"
#include "builder/little_endian.h"
#include "builder/name_encoding.h"
#include "builder/traditional_encrypt.h"
#include "builder/zip64.h"
#include "base/sfx_format.h"

namespace {

// Unix file types in the high half of the external attributes.
const uint8_t kUnixHost = 3;
// The file-type bits of a Unix mode and the type value of a symbolic link, in octal.
const uint32_t kUnixTypeMask = 0170000;
const uint32_t kUnixSymbolicLink = 0120000;

// One central directory record, with its sizes and local offset already widened from any ZIP64
// field.
struct CentralRecord {
  unsigned number;  // counting from 1, for messages
  std::string name;
  uint16_t flags;
  uint16_t method;
  uint16_t dosTime;
  uint16_t dosDate;
  uint32_t crc;
  uint64_t compressedSize;
  uint64_t uncompressedSize;
  uint64_t localOffset;
  uint8_t host;  // high byte of "version made by"
  uint32_t externalAttributes;
  std::string extra;
};

struct Directory {
  uint64_t offset;  // of the first central record
  std::vector<CentralRecord> records;
};

std::string Describe(const CentralRecord& record) {
  return "entry " + std::to_string(record.number) + " (" +
         Quoted(record.name) + ")";
}

[[noreturn]] void RefuseEntry(const CentralRecord& record,
                              const std::string& why) {
  throw BuildError("the archive's " + Describe(record) + " " + why);
}

uint32_t SignatureAt(std::istream& in, uint64_t offset) {
  return Get32(ReadAt(in, offset, 4), 0);
}

// The record is built before the checks so that each refusal can name the entry. The name starts
// right after the fixed header and the extra field right after the name; the record's comment is
// not read.
CentralRecord ReadCentralRecord(const std::string& directory, uint64_t at,
                                unsigned number) {
  uint16_t nameSize = Get16(directory, at + kCentralNameSize);
  WideCentral wide;
  bool complete = ReadWideCentral(directory, at, &wide);
  CentralRecord record{number,
                       directory.substr(at + kCentralHeaderSize, nameSize),
                       Get16(directory, at + kCentralFlags),
                       Get16(directory, at + kCentralMethod),
                       Get16(directory, at + kCentralTime),
                       Get16(directory, at + kCentralDate),
                       Get32(directory, at + kCentralCrc),
                       wide.compressed,
                       wide.uncompressed,
                       wide.localOffset,
                       static_cast<uint8_t>(directory[at + kCentralMadeBy + 1]),
                       Get32(directory, at + kCentralExternalAttributes),
                       directory.substr(at + kCentralHeaderSize + nameSize,
                                        Get16(directory, at + kCentralExtraSize))};
  if (!complete) RefuseEntry(record, "lacks ZIP64 values its record says it has");
  if (Get16(directory, at + kCentralDiskStart) != 0) {
    RefuseEntry(record, "lies on another disk");
  }
  return record;
}

// The central directory, which must end where the end record begins.
Directory ReadDirectory(std::istream& in, uint64_t endOffset) {
  // The 16- and 32-bit values are read first and replaced by the ZIP64 end record's when there is
  // one; endOffset then moves to that record, so the directory must end where that record starts.
  std::string end = ReadAt(in, endOffset, kFixedEndRecordSize);
  uint64_t entries = Get16(end, kEndEntries);
  uint64_t size = Get32(end, kEndDirectorySize);
  uint64_t offset = Get32(end, kEndDirectoryOffset);
  // A single-disk archive has disk numbers 0 and as many entries on this disk as in all.
  if (Get16(end, kEndDisk) != 0 || Get16(end, kEndDirectoryDisk) != 0 ||
      Get16(end, kEndDiskEntries) != entries) {
    RefuseArchive("is one part of a multi-disk set");
  }
  Zip64End wide;
  if (ReadZip64End(in, endOffset, &wide)) {
    entries = wide.entries;
    size = wide.directorySize;
    offset = wide.directoryOffset;
    endOffset = wide.offset;
  }
  if (offset + size != endOffset) {
    RefuseArchive("has its central directory elsewhere than its end record says");
  }
  if (entries == 0) {
    RefuseArchive("holds no entries: the self-extractor would have nothing "
                  "to extract");
  }
  std::string directory = ReadAt(in, offset, size);
  Directory result{offset, {}};
  unsigned number = 0;
  // Numbers run 1, 2, 3 in directory order, as Describe shows them.
  for (uint64_t at : CentralRecordStarts(directory, size, static_cast<unsigned>(entries))) {
    result.records.push_back(ReadCentralRecord(directory, at, ++number));
  }
  return result;
}

// Why the stub could not write the entry, or "".
std::string WhyEntryRefused(const CentralRecord& record, const std::string& name,
                            const std::string& destination) {
  // The Unix mode is the high 16 bits of the external attributes and counts only when the host is
  // Unix; a mode of 0120755 keeps 0120000 under the mask, a symbolic link.
  if (record.host == kUnixHost &&
      (record.externalAttributes >> 16 & kUnixTypeMask) == kUnixSymbolicLink) {
    return "is a symbolic link, which the self-extractor would write as a "
           "file holding its target";
  }
  return WhyNotExtractable(WithoutLeadingSeparator(name), destination);
}

// Every entry whose name the self-extractor could not write on Windows, as
// a folder's files are refused, all named at once.
void CheckEntryNames(const Directory& directory, const std::string& destination) {
  std::string refusals;
  std::vector<std::string> names;
  for (const CentralRecord& record : directory.records) {
    std::string name, why;
    // When DecideUtf8Name fails, its own why stands and the Windows checks are skipped.
    if (DecideUtf8Name({record.name, record.flags, record.host, record.extra, ""},
                       &name, &why)) {
      why = WhyEntryRefused(record, name, destination);
    }
    if (!why.empty()) refusals += "\n  " + Describe(record) + ": " + why;
    // Pushed even for refused entries, so that a clash's index still points at the matching
    // record.
    names.push_back(name);
  }
  for (const NameRefusal& clash : FindNameClashes(names)) {
    refusals += "\n  " + Describe(directory.records[clash.index]) + ": " + clash.why;
  }
  if (!refusals.empty()) {
    throw BuildError("the archive holds entries that the self-extractor "
                     "could not write on Windows:" + refusals);
  }
}

// The local header at `offset` and its name, or false when there is none
// that ends before `limit`.
bool ReadLocalEntry(std::istream& in, uint64_t offset, uint64_t limit,
                    WalkedEntry* entry) {
  // Each bound is checked before the bytes are read, so a header near limit counts as missing
  // rather than being read past it.
  if (offset + kLocalHeaderSize > limit) return false;
  std::string header = ReadAt(in, offset, kLocalHeaderSize);
  if (Get32(header, 0) != kLocalHeaderSignature) return false;
  uint16_t nameSize = Get16(header, kLocalNameSize);
  uint16_t extraSize = Get16(header, kLocalExtraSize);
  if (offset + kLocalHeaderSize + nameSize + extraSize > limit) return false;
  std::string rest = ReadAt(in, offset + kLocalHeaderSize, nameSize + extraSize);
  *entry = WalkedEntry{offset,
                       rest.substr(0, nameSize),
                       Get16(header, kLocalFlags),
                       Get16(header, kLocalMethod),
                       Get16(header, kLocalTime),
                       Get16(header, kLocalDate),
                       Get32(header, kLocalCrc),
                       Get32(header, kLocalCompressedSize),
                       Get32(header, kLocalUncompressedSize),
                       extraSize,
                       false,
                       false};
  // The extra field goes to ReadLocalSizes, which fills the sizes and zip64; its failure is kept
  // in zip64Refused for the caller to report, not refused here.
  entry->zip64Refused = !ReadLocalSizes(rest.substr(nameSize), &entry->compressedSize,
                                        &entry->uncompressedSize, &entry->zip64);
  return true;
}

uint64_t DescriptorSize(const WalkedEntry& entry) {
  return entry.zip64 ? kZip64DescriptorSize : kDescriptorSize;
}

uint64_t DataOffset(const WalkedEntry& entry) {
  // Example: an entry at offset 1000 with a 5-byte name and a 9-byte extra field has its data at
  // 1000 + kLocalHeaderSize + 14.
  return entry.offset + kLocalHeaderSize + entry.name.size() +
         entry.extraSize;
}

// Where the stub's walk goes on after the entry.
uint64_t EntryEnd(const WalkedEntry& entry) {
  // A data descriptor, when the entry has one, follows the data and is stepped over too.
  return DataOffset(entry) + entry.compressedSize +
         (entry.HasDescriptor() ? DescriptorSize(entry) : 0);
}

// Compares the local header with the central record. Under bit 3 of an
// archive as written, the local CRC-32 and sizes are whatever the writer
// knew before the data (0, or with Info-ZIP's encryption the check bytes in
// the CRC field); the builder replaces them with the record's, so they are
// taken from it here.
void MatchLocalHeader(const CentralRecord& record, LocalFields fields,
                      WalkedEntry* local) {
  // RefuseEntry throws, so the first mismatch found ends the check.
  auto mismatch = [&](const char* what) {
    RefuseEntry(record, std::string("has another ") + what +
                            " in its local header than in the central "
                            "directory");
  };
  if (local->name != record.name) mismatch("name");
  if (local->flags != record.flags) mismatch("flag word");
  if (local->method != record.method) mismatch("compression method");
  // The stub stamps each file with the local header's time.
  if (local->dosTime != record.dosTime || local->dosDate != record.dosDate) {
    mismatch("modification time");
  }
  // With any other LocalFields value, the local fields must match the record as they stand,
  // descriptor or not.
  if (fields == LocalFields::kAsWritten && local->HasDescriptor()) {
    local->crc = record.crc;
    local->compressedSize = record.compressedSize;
    local->uncompressedSize = record.uncompressedSize;
  }
  if (local->crc != record.crc) mismatch("CRC-32");
  if (local->compressedSize != record.compressedSize) {
    mismatch("compressed size");
  }
  if (local->uncompressedSize != record.uncompressedSize) {
    mismatch("uncompressed size");
  }
}

// Data are read in pieces of 64 KiB, and the inflate window is the same size.
const uint64_t kPieceSize = 1 << 16;

// Continues a running CRC-32; callers start from 0.
uint32_t Crc32Of(const char* bytes, size_t size, uint32_t crc) {
  return static_cast<uint32_t>(
      crc32_z(crc, reinterpret_cast<const Bytef*>(bytes), size));
}

// Inflates the entry's data; returns what is wrong with them, or "".
std::string CheckDeflateData(std::istream& in, const WalkedEntry& entry) {
  z_stream stream{};
  // Negative window bits make zlib inflate raw Deflate data, with no zlib header or trailer, as
  // ZIP stores them.
  if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) {
    throw BuildError("cannot start zlib's inflate");
  }
  std::string window(kPieceSize, '\0');
  uint64_t produced = 0;
  uint32_t crc = 0;
  int status = Z_OK;
  uint64_t offset = DataOffset(entry);
  uint64_t left = entry.compressedSize;
  // The data are fed in pieces; 100000 compressed bytes come as one piece of 65536 and one of
  // 34464.
  while (left > 0 && status == Z_OK) {
    std::string piece = ReadAt(in, offset, std::min(left, kPieceSize));
    offset += piece.size();
    left -= piece.size();
    stream.next_in = reinterpret_cast<Bytef*>(&piece[0]);
    stream.avail_in = static_cast<uInt>(piece.size());
    // Inflates until the piece is used up and the window was not filled, so no output is left
    // waiting in zlib when the next piece comes.
    do {
      stream.next_out = reinterpret_cast<Bytef*>(&window[0]);
      stream.avail_out = static_cast<uInt>(window.size());
      status = inflate(&stream, Z_NO_FLUSH);
      size_t made = window.size() - stream.avail_out;
      produced += made;
      crc = Crc32Of(window.data(), made, crc);
    } while (status == Z_OK && (stream.avail_in > 0 || stream.avail_out == 0));
    if (status == Z_BUF_ERROR) status = Z_OK;  // wants the next piece
  }
  // Leftover input after the stream's end, in this piece or in later ones, means the Deflate data
  // are shorter than the listed compressed size.
  bool trailing = status == Z_STREAM_END && (stream.avail_in > 0 || left > 0);
  inflateEnd(&stream);
  if (trailing) {
    return "has Deflate data that end before its compressed size (the "
           "self-extractor reads on from its last piece of the stream)";
  }
  // A stream still open after all the compressed bytes is cut short or damaged.
  if (status != Z_STREAM_END) return "has damaged Deflate data";
  if (produced != entry.uncompressedSize) {
    return "inflates to " + std::to_string(produced) +
           " bytes, not the listed " +
           std::to_string(entry.uncompressedSize);
  }
  if (crc != entry.crc) return "has data that do not match its CRC-32";
  return "";
}

std::string CheckStoredData(std::istream& in, const WalkedEntry& entry) {
  // Stored data are kept as they are, so both sizes must be equal before the CRC-32 is taken.
  if (entry.compressedSize != entry.uncompressedSize) {
    return "is stored with a compressed size unlike its size";
  }
  uint32_t crc = 0;
  uint64_t offset = DataOffset(entry);
  for (uint64_t left = entry.compressedSize; left > 0;) {
    std::string piece = ReadAt(in, offset, std::min(left, kPieceSize));
    crc = Crc32Of(piece.data(), piece.size(), crc);
    offset += piece.size();
    left -= piece.size();
  }
  if (crc != entry.crc) return "has data that do not match its CRC-32";
  return "";
}

// Encryption leaves stored data their size and adds `overhead` bytes, the
// one size check that needs no password.
void CheckEncryptedStoredSize(const CentralRecord& record, const WalkedEntry& entry,
                              uint16_t method, uint64_t overhead) {
  // Callers first make sure compressedSize is at least overhead, so the subtraction cannot wrap.
  // Example: a stored 1000-byte file under the 12-byte traditional header must have a compressed
  // size of 1012.
  if (method == kMethodStored && entry.compressedSize - overhead != entry.uncompressedSize) {
    RefuseEntry(record, "is stored with a compressed size unlike its size and its "
                        "encryption's " + std::to_string(overhead) + " bytes");
  }
}

// Whether the stub extracts the file the listing shows: what it would write
// is checked where that can be done without the password.
void CheckFileEntry(std::istream& in, const CentralRecord& record,
                    const WalkedEntry& entry) {
  // Encrypted data cannot be decoded without the password, so only their sizes are checked.
  if (entry.encrypted()) {
    // The stub reads the encryption header whatever the size says.
    if (entry.compressedSize < kEncryptionHeaderSize) {
      RefuseEntry(record, "is encrypted but too short for its 12-byte "
                          "encryption header");
    }
    CheckEncryptedStoredSize(record, entry, entry.method, kEncryptionHeaderSize);
    return;
  }
  if (entry.compressedSize == 0) {
    // An empty file must list size 0 and CRC-32 0, the CRC of no bytes.
    if (entry.uncompressedSize != 0 || entry.crc != 0) {
      RefuseEntry(record, "lists contents but has no data");
    }
    return;
  }
  std::string problem;
  // Other methods are not decoded here, and problem stays empty.
  if (entry.method == kMethodStored) {
    problem = CheckStoredData(in, entry);
  } else if (entry.method == kMethodDeflate) {
    problem = CheckDeflateData(in, entry);
  }
  if (!problem.empty()) RefuseEntry(record, problem);
}

void CheckPassable(std::istream& in, const CentralRecord& record,
                   const WalkedEntry& entry, uint64_t directoryOffset) {
  // Compared without adding, which sizes of up to 2^64 would wrap.
  uint64_t room = directoryOffset - DataOffset(entry);
  // DataOffset never exceeds directoryOffset here, since the local header was read with that
  // limit, so room cannot wrap. Example: room 100 with 90 compressed bytes leaves 10, so any
  // descriptor longer than 10 bytes runs into the directory.
  uint64_t descriptor = entry.HasDescriptor() ? DescriptorSize(entry) : 0;
  if (entry.compressedSize > room || room - entry.compressedSize < descriptor) {
    RefuseEntry(record, "runs into the central directory");
  }
  uint64_t end = EntryEnd(entry);
  if (entry.HasDescriptor() &&
      SignatureAt(in, end - DescriptorSize(entry)) != kDescriptorSignature) {
    RefuseEntry(record, "has a data descriptor without its signature, which "
                        "the self-extractor cannot pass over");
  }
  // In a ZIP64 descriptor the 64-bit compressed and uncompressed sizes sit at 8 and 16, after the
  // signature and the CRC-32.
  if (entry.HasDescriptor() && entry.zip64) {
    std::string descriptor = ReadAt(in, end - kZip64DescriptorSize, kZip64DescriptorSize);
    if (Get64(descriptor, 8) != entry.compressedSize ||
        Get64(descriptor, 16) != entry.uncompressedSize) {
      RefuseEntry(record, "has other sizes in its ZIP64 data descriptor than "
                          "in its local header");
    }
  }
  if (entry.IsFolder()) return;  // its data, if any, are passed over
  if (entry.encrypted() && entry.method == kWinZipAesMethod) {
    // The local extra field ends where the data start, so it is read back from there.
    std::string extra = ReadAt(in, DataOffset(entry) - entry.extraSize, entry.extraSize);
    std::string why = WhyAesEntryRefused(extra, entry.compressedSize);
    if (!why.empty()) RefuseEntry(record, why);
    AesField field;
    // WhyAesEntryRefused came back empty, so the field is known to be found.
    FindAesField(extra, &field);
    // For AES the size check uses the method inside, with the salt, check value and code as
    // overhead.
    CheckEncryptedStoredSize(record, entry, field.method, WinZipAesOverhead(field.strength));
    return;
  }
  // Entries with no data pass whatever their method, since nothing needs decoding.
  if (entry.compressedSize != 0 && !IsExtractableMethod(entry.method)) {
    RefuseEntry(record, "uses compression method " +
                            std::to_string(entry.method) +
                            ", which the self-extractor cannot decode");
  }
  CheckFileEntry(in, record, entry);
}

// Bytes from `at` to `next` that no listed entry owns: a local header the
// directory does not list, or anything else the stub would take for a record.
[[noreturn]] void RefuseGap(std::istream& in, uint64_t at, uint64_t next,
                            const CentralRecord* previous) {
  // previous is null for a gap before the first entry.
  std::string after = previous ? " after " + Describe(*previous) : "";
  WalkedEntry hidden;
  // A readable local header in the gap is named, since it is an entry the directory does not list;
  // anything else is reported by its size.
  if (ReadLocalEntry(in, at, next, &hidden)) {
    RefuseArchive("has a local header at offset " + Hex(at) + " (" +
           Quoted(hidden.name) + ")" + after +
           " that its central directory does not list");
  }
  RefuseArchive("has " + std::to_string(next - at) + " bytes at offset " + Hex(at) +
         after + " that belong to no entry");
}

}  // namespace

bool WalkedEntry::IsFolder() const {
  return !name.empty() && (name.back() == '/' || name.back() == '\\');
}

ArchiveWalk WalkLocalHeaders(std::istream& in, uint64_t start,
                             uint64_t limit) {
  // walk.end doubles as the cursor, so on return it holds the offset where the walk stopped.
  ArchiveWalk walk{{}, start, false, ""};
  uint64_t& at = walk.end;
  for (;;) {
    // Skips past central records, locators and spanning markers are not bounded; an overshoot is
    // caught here as a file that ends without an end record.
    if (at + 4 > limit) {
      walk.stop = "the file ends at offset " + Hex(at) + " without an end record";
      return walk;
    }
    uint32_t signature = SignatureAt(in, at);
    if (signature == kLocalHeaderSignature) {
      WalkedEntry entry;
      if (!ReadLocalEntry(in, at, limit, &entry)) {
        walk.stop = "the local header at offset " + Hex(at) + " is cut off";
        return walk;
      }
      if (entry.zip64Refused) {
        walk.stop = "the local header at offset " + Hex(at) +
                    " has a ZIP64 field the self-extractor refuses";
        return walk;
      }
      // Pushed before the bounds test, so an entry that runs past the file is still the last one
      // listed.
      walk.entries.push_back(entry);
      // Sizes of up to 2^64 would wrap the offset back onto the header.
      if (entry.compressedSize > limit - DataOffset(entry)) {
        walk.stop = "the entry at offset " + Hex(at) + " runs past the end of the file";
        return walk;
      }
      at = EntryEnd(entry);
    } else if (signature == kCentralHeaderSignature) {
      if (at + kCentralHeaderSize > limit) {
        walk.stop = "the central record at offset " + Hex(at) + " is cut off";
        return walk;
      }
      std::string record = ReadAt(in, at, kCentralHeaderSize);
      at += kCentralHeaderSize + Get16(record, kCentralNameSize) +
            Get16(record, kCentralExtraSize) +
            Get16(record, kCentralCommentSize);
    } else if (signature == kZip64EndSignature) {
      if (at + kZip64EndLead > limit) {
        walk.stop = "the ZIP64 end record at offset " + Hex(at) + " is cut off";
        return walk;
      }
      // The 8-byte size after the signature counts the bytes that follow kZip64EndLead.
      uint64_t size = Get64(ReadAt(in, at + 4, 8), 0);
      if (size > limit - at - kZip64EndLead) {
        walk.stop = "the ZIP64 end record at offset " + Hex(at) +
                    " gives a size past the end of the file";
        return walk;
      }
      at += kZip64EndLead + size;
    } else if (signature == kZip64LocatorSignature) {
      at += kZip64LocatorSize;
    } else if (signature == kEndRecordSignature) {
      // The end record ends the walk; nothing after it is read.
      walk.reachedEndRecord = true;
      return walk;
    } else if (signature == kSpanningMarkerSignature) {
      at += 4;
    } else {
      walk.stop = "the bytes at offset " + Hex(at) +
                  " are no ZIP record (\"Invalid ZIP header\")";
      return walk;
    }
  }
}

std::vector<WalkedEntry> CheckArchive(std::istream& in, const ArchivePlace& place,
                                      LocalFields fields,
                                      const std::string& destination) {
  Directory directory = ReadDirectory(in, place.endRecord);
  CheckEntryNames(directory, destination);
  uint64_t start = place.start;
  // Pointers into directory.records, which is not changed afterwards, so they stay valid. The
  // stable sort keeps directory order among equal offsets, so a second record at the same offset
  // is refused as an overlap.
  std::vector<const CentralRecord*> byOffset;
  for (const CentralRecord& record : directory.records) {
    byOffset.push_back(&record);
  }
  std::stable_sort(byOffset.begin(), byOffset.end(),
                   [](const CentralRecord* a, const CentralRecord* b) {
                     return a->localOffset < b->localOffset;
                   });

  uint64_t at = start;
  // A spanning marker at the archive start is passed over, as WalkLocalHeaders does.
  if (at + 4 <= directory.offset &&
      SignatureAt(in, at) == kSpanningMarkerSignature) {
    at += 4;
  }
  const CentralRecord* previous = nullptr;
  std::vector<WalkedEntry> entries;
  for (const CentralRecord* record : byOffset) {
    // at is where the previous entry ended; a record starting before it overlaps that entry, or
    // the archive start when there is none.
    if (record->localOffset < at) {
      if (!previous) RefuseEntry(*record, "begins before the archive start");
      RefuseEntry(*record, "overlaps " + Describe(*previous));
    }
    if (record->localOffset > at) RefuseGap(in, at, record->localOffset, previous);
    WalkedEntry entry;
    // The directory's offset is the limit, so no local header may reach into it.
    if (!ReadLocalEntry(in, at, directory.offset, &entry)) {
      RefuseEntry(*record,
                  "has no local header where the central directory says");
    }
    if (entry.zip64Refused) {
      RefuseEntry(*record, "has a ZIP64 field in its local header that is short "
                           "or gives other sizes than the header");
    }
    MatchLocalHeader(*record, fields, &entry);
    CheckPassable(in, *record, entry, directory.offset);
    // MatchLocalHeader may have put the record's sizes into entry, so the next offset uses them.
    at = EntryEnd(entry);
    previous = record;
    entries.push_back(entry);
  }
  // Bytes left between the last entry and the directory are refused as a gap.
  if (at != directory.offset) RefuseGap(in, at, directory.offset, previous);
  // Entries come back in offset order, with any CRC-32 and sizes taken from their records.
  return entries;
}

void WarnOfNamesChangedOn9x(const std::vector<WalkedEntry>& entries,
                            std::ostream* warnings) {
  // A null stream turns the warning off.
  if (!warnings) return;
  std::string changed;
  for (const WalkedEntry& entry : entries) {
    // Only names that NameOnWestern9x changes are listed, each with its changed form.
    std::string written = NameOnWestern9x(entry.name);
    if (written != entry.name) {
      changed += "\n  '" + entry.name + "' as '" + written + "'";
    }
  }
  if (!changed.empty()) {
    *warnings << "mksfx: warning: Windows 95, 98 and Me write these names "
                 "changed (as shown with a Western code page; Windows NT and "
                 "later write every name whole):"
              << changed << "\n";
  }
}
