/*
 * Writes stored ZIP archives of zero-filled entries to a possibly sparse file, adding ZIP64 fields
 * and records only where a value reaches 0xFFFFFFFF or the entry count passes 0xFFFF. SparseWriter
 * buffers headers and short zero runs in pending_ and turns long runs into a seek, so a
 * multi-gigabyte entry costs no written bytes; position() counts both the flushed and the buffered
 * bytes, which is how each header offset is taken. WriteSparseImage builds the central directory
 * in memory while writing the local entries, appends it with the end records and flushes once at
 * the end. CrcOfZeros supplies every entry's CRC without reading any zeros.
 */
#include "tests/support/sparse_zip.h"

#include <zlib.h>

#include <filesystem>
#include <fstream>

namespace {

// A 32-bit field holding exactly 0xFFFFFFFF already means "see ZIP64", so any value at or above it
// needs the wide form.
const uint64_t kNeedsZip64 = 0xFFFFFFFF;
// Runs below 64 KiB go into the buffer as real zeros; longer runs become a seek.
const uint64_t kWrittenAsData = 1 << 16;  // smaller runs of zeros are written

void Put(std::string* out, uint64_t value, int width) {
  for (int i = 0; i < width; i++) out->push_back((char)(value >> (8 * i)));
}

// The ZIP64 extended information with the given values, in their order.
std::string Zip64Field(const std::vector<uint64_t>& values) {
  // No values means no field at all, so the extra length written beside it is 0.
  if (values.empty()) return "";
  std::string field;
  Put(&field, 1, 2);
  // Header id 1, then the data length: 8 bytes per value, 16 for two sizes.
  Put(&field, 8 * values.size(), 2);
  for (uint64_t value : values) Put(&field, value, 8);
  return field;
}

uint32_t Narrow(uint64_t value) {
  // A 5 GiB size becomes 0xFFFFFFFF here while its full value goes in the ZIP64 field.
  return value >= kNeedsZip64 ? 0xFFFFFFFFu : (uint32_t)value;
}

// The fields from the method to the extra field's length.
void PutCommon(std::string* out, const SparseEntry& entry, uint32_t size,
               size_t extraLength) {
  Put(out, 0, 2);  // stored
  Put(out, entry.dosTime, 2);
  Put(out, entry.dosDate, 2);
  // Both sizes are the same value since stored entries are not compressed.
  Put(out, CrcOfZeros(entry.size), 4);
  Put(out, size, 4);
  Put(out, size, 4);
  Put(out, entry.name.size(), 2);
  Put(out, extraLength, 2);
}

// Writes the bytes, then leaves a hole of holeSize.
class SparseWriter {
 public:
  explicit SparseWriter(const std::string& path)
      : out_(path, std::ios::binary | std::ios::trunc) {}
  uint64_t position() const { return position_ + pending_.size(); }
  std::string* pending() { return &pending_; }
  void Zeros(uint64_t size) {
    if (size < kWrittenAsData) {
      pending_.append(size, '\0');
      return;
    }
    Flush();
    position_ += size;
    // Seeking past the written end leaves the skipped range unwritten; the later Flush writes
    // after it, so the file reaches full length.
    out_.seekp((std::streamoff)position_);
  }
  void Flush() {
    out_.write(pending_.data(), (std::streamsize)pending_.size());
    position_ += pending_.size();
    pending_.clear();
  }

 private:
  std::ofstream out_;
  uint64_t position_ = 0;
  std::string pending_;
};

}  // namespace

uint32_t CrcOfZeros(uint64_t size) {
  // The CRC of one zero-filled MiB is computed once and reused by every call.
  static const std::string kMegabyte(1 << 20, '\0');
  static const uLong kMegabyteCrc =
      crc32(0, (const Bytef*)kMegabyte.data(), (uInt)kMegabyte.size());
  uLong crc = 0;
  // For 2.5 MiB this combines two whole MiB, then runs crc32 over the 0.5 MiB remaining; size 0
  // gives CRC 0.
  for (; size >= kMegabyte.size(); size -= kMegabyte.size())
    crc = crc32_combine(crc, kMegabyteCrc, (z_off_t)kMegabyte.size());
  return (uint32_t)crc32(crc, (const Bytef*)kMegabyte.data(), (uInt)size);
}

uint64_t FreeDiskSpace(const std::string& path) {
  std::error_code error;
  std::filesystem::space_info space = std::filesystem::space(path, error);
  // An error yields 0 free bytes rather than an exception.
  return error ? 0 : space.available;
}

SparseImage WriteSparseImage(const std::string& path, uint32_t prefixLength,
                             const std::vector<SparseEntry>& entries) {
  SparseWriter out(path);
  out.pending()->append(prefixLength, 'x');
  std::string directory;
  SparseImage image = {0, 0, 0};
  for (const SparseEntry& entry : entries) {
    uint64_t offset = out.position();
    std::string* local = out.pending();
    // A local header that uses ZIP64 carries both sizes, uncompressed first, so the field holds
    // entry.size twice.
    std::string sizes = entry.size >= kNeedsZip64
                            ? Zip64Field({entry.size, entry.size}) : "";
    local->append("PK\x03\x04", 4);
    Put(local, 45, 2);
    Put(local, 0, 2);
    PutCommon(local, entry, Narrow(entry.size), sizes.size());
    *local += entry.name + sizes;
    // The entry's data follows its header as zeros, as a hole once the entry reaches 64 KiB.
    out.Zeros(entry.size);
    image.totalSize += entry.size;

    std::vector<uint64_t> wide;
    // The central field lists the sizes first and the offset after them, each only if its 32-bit
    // field overflowed; a 5 GiB first entry at offset 64 gets two values, and an entry after it,
    // lying past 4 GiB, gets three.
    if (entry.size >= kNeedsZip64) wide = {entry.size, entry.size};
    if (offset >= kNeedsZip64) wide.push_back(offset);
    std::string extra = Zip64Field(wide);
    directory.append("PK\x01\x02", 4);
    Put(&directory, 45, 2);
    Put(&directory, 45, 2);
    Put(&directory, 0, 2);
    PutCommon(&directory, entry, Narrow(entry.size), extra.size());
    Put(&directory, 0, 8);  // comment, disk, internal and external attributes
    Put(&directory, 0, 2);
    Put(&directory, Narrow(offset), 4);
    directory += entry.name + extra;
  }
  uint64_t directoryOffset = out.position();
  std::string* tail = out.pending();
  *tail += directory;
  uint64_t count = entries.size();
  // The ZIP64 end record and its locator are added only when the count no longer fits 16 bits or
  // the directory starts at or past 0xFFFFFFFF.
  if (count > 0xFFFF || directoryOffset >= kNeedsZip64) {
    uint64_t zip64End = out.position();
    tail->append("PK\x06\x06", 4);
    // The record's size counts the bytes after this field: 44 for a record with no extensible
    // data.
    Put(tail, 44, 8);
    Put(tail, 45, 2);
    Put(tail, 45, 2);
    Put(tail, 0, 8);  // both disk numbers
    Put(tail, count, 8);
    Put(tail, count, 8);
    Put(tail, directory.size(), 8);
    Put(tail, directoryOffset, 8);
    tail->append("PK\x06\x07", 4);
    Put(tail, 0, 4);
    // The locator points back at the ZIP64 end record's offset, taken before it was appended.
    Put(tail, zip64End, 8);
    Put(tail, 1, 4);
  }
  // Offsets are from the start of the file, prefix included, as is fileSize.
  image.endRecordOffset = out.position();
  tail->append("PK\x05\x06", 4);
  Put(tail, 0, 4);
  // Counts above 0xFFFF are replaced by 0xFFFF, leaving the real count to the ZIP64 record.
  Put(tail, count > 0xFFFF ? 0xFFFF : count, 2);
  Put(tail, count > 0xFFFF ? 0xFFFF : count, 2);
  Put(tail, directory.size(), 4);
  Put(tail, Narrow(directoryOffset), 4);
  Put(tail, 0, 2);
  image.fileSize = out.position();
  out.Flush();
  return image;
}
