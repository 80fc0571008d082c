/*
 * Reads and writes ZIP64 structures. ReadZip64End follows the locator just before the classic end
 * record to the ZIP64 end record, refuses multi-disk sets and checks that its figures agree.
 * ReadWideCentral and ReadLocalSizes replace 32-bit fields that are all ones with values from the
 * first ZIP64 extra field, which FindZip64Field locates. Zip64Extra and Zip64EndRecords write
 * these same layouts, in the form that ReadZip64End accepts.
 */
#include "builder/zip64.h"

#include "builder/archive_read.h"
#include "builder/build_error.h"
#include "builder/little_endian.h"

// Little-endian: the low 32 bits go first.
void Put64(std::string& bytes, size_t at, uint64_t value) {
  Put32(bytes, at, static_cast<uint32_t>(value));
  Put32(bytes, at + 4, static_cast<uint32_t>(value >> 32));
}

namespace {

void Append(std::string* out, uint64_t value, int width) {
  // Writes the lowest `width` bytes of `value`, low byte first.
  for (int i = 0; i < width; i++) out->push_back(static_cast<char>(value >> (8 * i)));
}

// The data of the first ZIP64 field of an extra field: its offset in
// `extra` and size, or false. *overrun is set when it claims more bytes than
// the extra field holds.
bool FindZip64Field(const std::string& extra, size_t* at, size_t* size,
                    bool* overrun) {
  *overrun = false;
  // Each field is a 2-byte id and a 2-byte size followed by its data; the walk stops when fewer
  // than 4 bytes remain.
  for (size_t field = 0; field + 4 <= extra.size();
       field += 4 + Get16(extra, field + 2)) {
    // Only the first ZIP64 field counts, and fields with other ids are skipped.
    if (Get16(extra, field) != kZip64ExtraId) continue;
    *at = field + 4;
    *size = Get16(extra, field + 2);
    *overrun = *at + *size > extra.size();
    // A first ZIP64 field that overruns ends the search; no later field is tried.
    return !*overrun;
  }
  return false;
}

// What the ZIP64 end record says must hold together before anything is
// read by it: the stub's walk steps over the record by its size field and
// must land on the locator; the directory must lie before the record (its
// offset plus size cannot wrap), with room for its entries; the classic
// end record's count says all ones or the same.
void CheckZip64End(const Zip64End& end, uint64_t sizeField, uint64_t recordSize,
                   uint16_t classicEntries) {
  // `recordSize` is the distance from the record to its locator. The size field leaves out the
  // lead, so a record of 56 bytes before the locator must state 56 minus the lead.
  if (sizeField != recordSize - kZip64EndLead) {
    throw BuildError("the archive's ZIP64 end record gives its size as " +
                     std::to_string(sizeField) + " bytes where " +
                     std::to_string(recordSize - kZip64EndLead) +
                     " lie between it and its locator");
  }
  // `offset` is the record's own position, so a directory larger than that cannot lie wholly
  // before the record.
  if (end.directorySize > end.offset) {
    throw BuildError("the archive's ZIP64 end record claims a central directory "
                     "of " + std::to_string(end.directorySize) +
                     " bytes, more than lies before the record");
  }
  // Each central header takes at least kCentralHeaderSize bytes, which bounds how many entries
  // fit.
  if (end.entries > end.directorySize / kCentralHeaderSize) {
    throw BuildError("the archive's ZIP64 end record claims " +
                     std::to_string(end.entries) + " entries, more than its " +
                     "central directory of " + std::to_string(end.directorySize) +
                     " bytes can hold");
  }
  // A classic count of 0xFFFF defers to the ZIP64 count; any other value must match it.
  if (classicEntries != 0xFFFF && classicEntries != end.entries) {
    throw BuildError("the archive's end record counts " + std::to_string(classicEntries) +
                     " entries, its ZIP64 end record " + std::to_string(end.entries));
  }
}

}  // namespace

bool ReadZip64End(std::istream& in, uint64_t endOffset, Zip64End* end) {
  // The locator sits directly before the classic end record.
  if (endOffset < kZip64LocatorSize) return false;
  uint64_t locatorAt = endOffset - kZip64LocatorSize;
  std::string locator = ReadAt(in, locatorAt, kZip64LocatorSize);
  if (Get32(locator, 0) != kZip64LocatorSignature) return false;
  uint64_t at = Get64(locator, kZip64LocatorEndOffset);
  // Offset 4 is the disk holding the ZIP64 end record and offset 16 the total number of disks; a
  // single-disk archive has 0 and 1.
  if (Get32(locator, 4) != 0 || Get32(locator, 16) != 1) {
    throw BuildError("the archive is one part of a multi-disk set (says its "
                     "ZIP64 locator)");
  }
  // The whole record must fit before the locator; using subtraction keeps the check from
  // overflowing.
  if (at > locatorAt || locatorAt - at < kZip64EndSize) {
    throw BuildError("the archive's ZIP64 locator points beyond its records");
  }
  std::string record = ReadAt(in, at, kZip64EndSize);
  if (Get32(record, 0) != kZip64EndSignature) {
    throw BuildError("the archive's ZIP64 locator points at no ZIP64 end record");
  }
  // Both disk numbers must be 0, and the entries on this disk must equal the total.
  if (Get32(record, 16) != 0 || Get32(record, 20) != 0 ||
      Get64(record, 24) != Get64(record, kZip64EndEntries)) {
    throw BuildError("the archive is one part of a multi-disk set");
  }
  *end = Zip64End{at, Get64(record, kZip64EndEntries),
                  Get64(record, kZip64EndDirectorySize),
                  Get64(record, kZip64EndDirectoryOffset)};
  // The classic count comes from the classic end record at `endOffset`.
  CheckZip64End(*end, Get64(record, kZip64EndRecordSize), locatorAt - at,
                Get16(ReadAt(in, endOffset, kFixedEndRecordSize), kEndEntries));
  return true;
}

bool ReadWideCentral(const std::string& directory, uint64_t at, WideCentral* wide) {
  // Wide values start as the 32-bit ones; only those that are exactly all ones take 8 bytes from
  // the ZIP64 field.
  wide->uncompressed = Get32(directory, at + kCentralUncompressedSize);
  wide->compressed = Get32(directory, at + kCentralCompressedSize);
  wide->localOffset = Get32(directory, at + kCentralLocalOffset);
  wide->offsetAt = 0;
  size_t extraAt = at + kCentralHeaderSize + Get16(directory, at + kCentralNameSize);
  std::string extra = directory.substr(extraAt, Get16(directory, at + kCentralExtraSize));
  size_t field = 0, size = 0;
  bool overrun;
  bool present = FindZip64Field(extra, &field, &size, &overrun);
  size_t used = 0;
  // The order of the fields is fixed: uncompressed, compressed, then offset. If only the offset is
  // all ones, it takes the field's first 8 bytes.
  for (uint64_t* value : {&wide->uncompressed, &wide->compressed, &wide->localOffset}) {
    if (*value != kAllOnes32) continue;
    // A value that is all ones with no field, or with too few bytes left, makes the entry
    // unreadable.
    if (!present || used + 8 > size) return false;
    // `offsetAt` is the wide offset's position within `directory`, and it stays 0 when the offset
    // fits 32 bits.
    if (value == &wide->localOffset) wide->offsetAt = extraAt + field + used;
    *value = Get64(extra, field + used);
    used += 8;
  }
  return true;
}

bool ReadLocalSizes(const std::string& extra, uint64_t* compressed,
                    uint64_t* uncompressed, bool* zip64) {
  size_t field = 0, size = 0;
  bool overrun;
  *zip64 = FindZip64Field(extra, &field, &size, &overrun);
  if (overrun) return false;
  if (!*zip64) return true;
  // A local ZIP64 field must hold both sizes, uncompressed first.
  if (size < kZip64Sizes) return false;
  uint64_t wideUncompressed = Get64(extra, field);
  uint64_t wideCompressed = Get64(extra, field + 8);
  // A 32-bit size that is not all ones must agree with its wide copy.
  if ((*uncompressed != kAllOnes32 && *uncompressed != wideUncompressed) ||
      (*compressed != kAllOnes32 && *compressed != wideCompressed)) {
    return false;
  }
  *uncompressed = wideUncompressed;
  *compressed = wideCompressed;
  return true;
}

std::string Zip64Extra(const std::vector<uint64_t>& values) {
  std::string field;
  Append(&field, kZip64ExtraId, 2);
  // The data size is 8 bytes per value: three values give 24.
  Append(&field, 8 * values.size(), 2);
  for (uint64_t value : values) Append(&field, value, 8);
  return field;
}

std::string Zip64EndRecords(uint64_t entries, uint64_t size, uint64_t offset,
                            uint64_t at) {
  std::string records;
  Append(&records, kZip64EndSignature, 4);
  // The stored size leaves out the lead, matching the check in CheckZip64End.
  Append(&records, kZip64EndSize - kZip64EndLead, 8);
  Append(&records, kZip64Version, 2);  // made by
  Append(&records, kZip64Version, 2);  // needed
  // Eight zero bytes cover both 4-byte disk numbers.
  Append(&records, 0, 8);   // this disk, the directory's disk
  Append(&records, entries, 8);
  Append(&records, entries, 8);
  Append(&records, size, 8);
  Append(&records, offset, 8);
  // The locator follows at once and names disk 0, the record's offset `at` and 1 disk in total.
  Append(&records, kZip64LocatorSignature, 4);
  Append(&records, 0, 4);
  Append(&records, at, 8);
  Append(&records, 1, 4);
  return records;
}
