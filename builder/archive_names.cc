/*
 * Rewrites an archive's entry names into UTF-8 when some name is neither plain ASCII nor already
 * flagged as UTF-8. ReadCentralRecords splits each central record of a directory that ShiftArchive
 * has checked into parts that can be replaced. It also works out where each entry's bytes end.
 * RewriteEntry writes the entries one after another from position 0, renaming where NeedsRenaming
 * says so and refreshing lengths and offsets in every record. NormaliseArchiveNames then joins the
 * records into a new directory with an end record that points at it. HasNamesToNormalise and
 * DoubleByteNameHint use the same reading only to inspect names.
 */
#include "builder/archive_names.h"

#include <algorithm>
#include <vector>

#include "builder/archive_read.h"
#include "builder/build_error.h"
#include "builder/entry_name_check.h"
#include "builder/little_endian.h"
#include "builder/name_encoding.h"
#include "builder/zip_shift.h"

namespace {

// Values of the high byte of "version made by" (fixed[kCentralMadeBy + 1]); RewriteEntry changes
// the first to the second on renamed entries.
const char kMsDosHost = 0;
const char kNtfsHost = 11;

// Kept in parts so that name and extra can be swapped and the record rebuilt as fixed + name +
// extra + comment; localOffset keeps the entry's old offset for reading after fixed's copy has
// been overwritten with the new one.
struct CentralRecord {
  std::string fixed;  // the 46 bytes before the name
  std::string name;
  std::string extra;
  std::string comment;
  uint32_t localOffset;
  uint64_t dataEnd;  // where the next entry (or the directory) begins
};

// The records of a directory that ShiftArchive has already checked.
std::vector<CentralRecord> ReadCentralRecords(const ShiftedArchive& checked) {
  const std::string& directory = checked.directory;
  uint64_t directoryOffset = checked.directoryOffset;
  // The end record's place within `directory`, which holds the bytes from the directory's start
  // through the end record and its comment.
  size_t endAt = checked.endRecordOffset - directoryOffset;
  std::vector<CentralRecord> records;
  for (size_t at :
       CentralRecordStarts(directory, endAt, Get16(directory, endAt + kEndEntries))) {
    CentralRecord record;
    record.fixed = directory.substr(at, kCentralHeaderSize);
    size_t nameSize = Get16(directory, at + kCentralNameSize);
    size_t extraSize = Get16(directory, at + kCentralExtraSize);
    size_t commentSize = Get16(directory, at + kCentralCommentSize);
    at += kCentralHeaderSize;
    record.name = directory.substr(at, nameSize);
    record.extra = directory.substr(at + nameSize, extraSize);
    record.comment = directory.substr(at + nameSize + extraSize, commentSize);
    record.localOffset = Get32(record.fixed, kCentralLocalOffset);
    records.push_back(record);
  }
  // Each entry ends where the next higher local offset begins. Example: offsets 0, 120 and 500
  // with the directory at 900 give ends 120, 500 and 900. upper_bound skips equal offsets, so two
  // records sharing an offset both end at the next distinct one.
  std::vector<uint64_t> starts;
  for (const CentralRecord& record : records) starts.push_back(record.localOffset);
  std::sort(starts.begin(), starts.end());
  for (CentralRecord& record : records) {
    auto next = std::upper_bound(starts.begin(), starts.end(), record.localOffset);
    record.dataEnd = next == starts.end() ? directoryOffset : *next;
  }
  return records;
}

// Names already flagged with bit 11, and names that are plain ASCII, are copied under their stored
// bytes.
bool NeedsRenaming(const CentralRecord& record) {
  return !IsPlainAscii(record.name) &&
         !(Get16(record.fixed, kCentralFlags) & kUtf8NameFlag);
}

// The entry's name in UTF-8, refused when it cannot be decided or is too
// long for the self-extractor.
std::string Utf8Name(const CentralRecord& record, const std::string& localExtra,
                     size_t number, unsigned codePage) {
  // The high byte of "version made by" is the host, and the central and local extra fields are
  // both passed so that a Unicode Path field in either can decide the name.
  EntryNameFacts facts{record.name, Get16(record.fixed, kCentralFlags),
                       static_cast<uint8_t>(record.fixed[kCentralMadeBy + 1]),
                       record.extra, localExtra, codePage};
  std::string utf8, why;
  if (!DecideUtf8Name(facts, &utf8, &why)) {
    throw BuildError("the archive's entry " + std::to_string(number) + " " + why);
  }
  // The limit counts UTF-8 bytes, so a name can pass as stored and still fail here: the tests
  // expect 150 bytes of 0xB0 from an MS-DOS host to become 450.
  if (utf8.size() > kMaxStoredName) {
    throw BuildError("the archive's entry " + std::to_string(number) + " '" +
                     utf8 + "' is " + std::to_string(utf8.size()) +
                     " bytes long in UTF-8; at most " +
                     std::to_string(kMaxStoredName) + " can be extracted");
  }
  return utf8;
}

// Copies in 64 KiB pieces so that a large entry is never held whole; ReadAt throws on a short
// read, so a truncated entry stops the build. from == to copies nothing.
void CopyRange(std::istream& in, uint64_t from, uint64_t to, std::ostream& out) {
  const uint64_t kChunk = 1 << 16;
  for (uint64_t at = from; at < to; at += kChunk) {
    std::string bytes = ReadAt(in, at, std::min(kChunk, to - at));
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
}

// Writes one entry at `position`: its local header under the new name, then
// its data and descriptor as they were. Updates `record` for the directory.
uint64_t RewriteEntry(std::istream& archive, CentralRecord& record,
                      size_t number, unsigned codePage, uint64_t position,
                      std::ostream& out) {
  // Name and extra lengths are taken from the local header, which may differ from the central
  // record's, so dataStart is where this entry's data really begins.
  std::string local = ReadAt(archive, record.localOffset, kLocalHeaderSize);
  uint64_t nameAt = record.localOffset + kLocalHeaderSize;
  size_t nameSize = Get16(local, kLocalNameSize);
  std::string extra = ReadAt(archive, nameAt + nameSize,
                             Get16(local, kLocalExtraSize));
  uint64_t dataStart = nameAt + nameSize + extra.size();

  if (NeedsRenaming(record)) {
    record.name = Utf8Name(record, extra, number, codePage);
    // The name has already been taken from this field by DecideUtf8Name when one applied, so
    // nothing is lost by dropping it from both headers.
    extra = RemoveExtraField(extra, kUnicodePathExtraId);
    record.extra = RemoveExtraField(record.extra, kUnicodePathExtraId);
    Put16(record.fixed, kCentralFlags,
          Get16(record.fixed, kCentralFlags) | kUtf8NameFlag);
    Put16(local, kLocalFlags, Get16(local, kLocalFlags) | kUtf8NameFlag);
    // Info-ZIP unzip converts names from MS-DOS hosts out of the OEM code
    // page even when bit 11 says UTF-8; Windows NTFS keeps the same
    // attribute layout and is read as bit 11 says.
    if (record.fixed[kCentralMadeBy + 1] == kMsDosHost) {
      record.fixed[kCentralMadeBy + 1] = kNtfsHost;
    }
  }
  // The 12 bytes are CRC-32, compressed size and uncompressed size, in the same order in both
  // headers; the descriptor after the data is still copied as it was.
  if (Get16(local, kLocalFlags) & kDescriptorFlag) {
    local.replace(kLocalCrc, 12, record.fixed.substr(kCentralCrc, 12));
  }
  // Lengths are rewritten for every entry, renamed or not, since dropping a field shortens the
  // extra. A renamed name fits 16 bits because Utf8Name caps it at kMaxStoredName.
  Put16(local, kLocalNameSize, static_cast<uint16_t>(record.name.size()));
  Put16(local, kLocalExtraSize, static_cast<uint16_t>(extra.size()));
  Put16(record.fixed, kCentralNameSize, static_cast<uint16_t>(record.name.size()));
  Put16(record.fixed, kCentralExtraSize, static_cast<uint16_t>(record.extra.size()));
  // A 32-bit offset of 0xFFFFFFFF means the real offset is in a ZIP64 field, so 0xFFFFFFFE is the
  // largest that can be stored directly.
  if (position > 0xFFFFFFFE) throw BuildError("the archive grows beyond 4 GiB");
  Put32(record.fixed, kCentralLocalOffset, static_cast<uint32_t>(position));

  std::string header = local + record.name + extra;
  out.write(header.data(), static_cast<std::streamsize>(header.size()));
  CopyRange(archive, dataStart, record.dataEnd, out);
  // The next entry's position. Example: a 30-byte header, a 10-byte name, no extra and 100 bytes
  // of data move the position on by 140.
  return position + header.size() + (record.dataEnd - dataStart);
}

}  // namespace

// Reads only the central directory; no entry data is touched.
bool HasNamesToNormalise(std::istream& archive) {
  ShiftedArchive checked = ShiftArchive(archive, 0);
  std::vector<CentralRecord> records = ReadCentralRecords(checked);
  return std::any_of(records.begin(), records.end(), NeedsRenaming);
}

// Only the first such name is quoted. Cp437ToUtf8 shows it as it would be read under the default
// code page.
std::string DoubleByteNameHint(std::istream& archive) {
  std::vector<CentralRecord> records = ReadCentralRecords(ShiftArchive(archive, 0));
  for (const CentralRecord& record : records) {
    if (NeedsRenaming(record) && LooksDoubleByte(record.name)) {
      return "names such as " + Quoted(Cp437ToUtf8(record.name)) +
             " look like double-byte text read as code page 437; if the "
             "archive comes from a Japanese, Chinese or Korean system, give "
             "--name-codepage 932, 936, 949 or 950";
    }
  }
  return "";
}

void NormaliseArchiveNames(std::istream& archive, std::ostream& out,
                           unsigned codePage) {
  ShiftedArchive checked = ShiftArchive(archive, 0);
  size_t endAt = checked.endRecordOffset - checked.directoryOffset;
  std::vector<CentralRecord> records = ReadCentralRecords(checked);

  uint64_t position = 0;
  // Entries are numbered from 1 in central directory order for messages, and the data is written
  // in that same order.
  for (size_t i = 0; i < records.size(); ++i) {
    position = RewriteEntry(archive, records[i], i + 1, codePage, position, out);
  }
  std::string directory;
  for (const CentralRecord& record : records) {
    directory += record.fixed + record.name + record.extra + record.comment;
  }
  // The end record and its comment are copied; only the directory's size and offset change, since
  // the number of entries stays the same.
  std::string end = checked.directory.substr(endAt);  // with its comment
  Put32(end, kEndDirectorySize, static_cast<uint32_t>(directory.size()));
  Put32(end, kEndDirectoryOffset, static_cast<uint32_t>(position));
  directory += end;
  out.write(directory.data(), static_cast<std::streamsize>(directory.size()));
}
