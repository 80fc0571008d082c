/*
 * Turns an Info-ZIP split set into one in-memory archive that needs no other disk, and returns any
 * other file unchanged. It reads the last part first and uses the disk number in its end record to
 * decide whether parts .z01 onward exist. Those parts and then the last part are appended in
 * order, and `starts` records where each one begins. The central directory entries and the end
 * record are then rewritten so that each disk-and-offset pair becomes an offset into the joined
 * bytes. JoinedOffset checks every such pair against `starts`, and ReadWholeFile reads each part.
 */
#include "builder/split_join.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "builder/archive_read.h"
#include "builder/build_error.h"
#include "builder/host_os.h"

namespace fs = std::filesystem;

namespace {

// Info-ZIP numbers the parts .z01 to .z99, then .z100 and on.
fs::path PartPath(const fs::path& last, unsigned number) {
  std::string suffix = std::to_string(number);
  // Pads to two digits only: 1 becomes ".z01", 99 becomes ".z99" and 100 becomes ".z100".
  if (suffix.size() < 2) suffix.insert(0, "0");
  return fs::path(last).replace_extension(PathOf(".z" + suffix));
}

[[noreturn]] void RefuseSet(const std::string& path, const std::string& why) {
  throw BuildError(path + ": the split set " + why);
}

uint32_t JoinedOffset(const std::vector<uint64_t>& starts, uint16_t disk,
                      uint32_t offset, const std::string& path) {
  // `starts` holds the start of each piece plus a final total, so a valid disk is below size-1.
  // For example, with starts {0,100,250,400}, disk 1 and offset 20 give 120, while offset 150 runs
  // into the next piece and is refused.
  if (disk >= starts.size() - 1 || starts[disk] + offset >= starts[disk + 1]) {
    RefuseSet(path, "has an offset beyond its part (disk " +
                        std::to_string(disk + 1) + ")");
  }
  uint64_t joined = starts[disk] + offset;
  // Stays below all ones, the value that ZIP readers take as a ZIP64 marker in 32-bit fields.
  if (joined > 0xFFFFFFFE) RefuseSet(path, "is larger than 4 GiB");
  return static_cast<uint32_t>(joined);
}

}  // namespace

std::string ReadArchiveJoined(const std::string& path) {
  std::string last = ReadWholeFile(path);
  size_t end = FindEndRecordIn(last);
  // No end record, or disk 0, means the file is not the last part of a split set.
  if (end == std::string::npos || Get16(last, end + kEndDisk) == 0) return last;

  // Disks number from 0, so the last part's disk number also counts the .zNN parts before it: disk
  // 3 means .z01 to .z03, then the .zip.
  unsigned parts = Get16(last, end + kEndDisk);
  if (parts == 0xFFFF) RefuseSet(path, "uses ZIP64 records");
  std::string joined;
  std::vector<uint64_t> starts;
  for (unsigned number = 1; number <= parts; ++number) {
    starts.push_back(joined.size());
    joined += ReadWholeFile(TextOf(PartPath(PathOf(path), number)));
  }
  // The last part's start, then the total size as a sentinel, so JoinedOffset can bound offsets on
  // the last disk too.
  starts.push_back(joined.size());
  joined += last;
  starts.push_back(joined.size());
  // The marker has the same length as the signature, so no offset recorded in `starts` moves.
  if (joined.compare(0, 4, kSpanningSignature) == 0) {
    joined.replace(0, 4, kOneDiskSplitMarker);
  }

  // The end record was found at `end` within the last part, which now begins at starts[parts].
  size_t record = starts[parts] + end;
  uint16_t entries = Get16(joined, record + kEndEntries);
  uint32_t directory =
      JoinedOffset(starts, Get16(joined, record + kEndDirectoryDisk),
                   Get32(joined, record + kEndDirectoryOffset), path);
  uint64_t at = directory;
  for (unsigned index = 0; index < entries; ++index) {
    // Each entry must begin with its signature and fit before the end record, so an entry count
    // larger than the directory holds is refused here.
    if (at + kCentralHeaderSize > record ||
        Get32(joined, at) != kCentralHeaderSignature) {
      RefuseSet(path, "has a damaged central directory (entry " +
                          std::to_string(index + 1) + ")");
    }
    Put32(joined, at + kCentralLocalOffset,
          JoinedOffset(starts, Get16(joined, at + kCentralDiskStart),
                       Get32(joined, at + kCentralLocalOffset), path));
    // With the offset now counting from the joined start, the entry's disk becomes the only disk,
    // 0.
    Put16(joined, at + kCentralDiskStart, 0);
    at += kCentralHeaderSize + Get16(joined, at + kCentralNameSize) +
          Get16(joined, at + kCentralExtraSize) +
          Get16(joined, at + kCentralCommentSize);
  }
  Put16(joined, record + kEndDisk, 0);
  Put16(joined, record + kEndDirectoryDisk, 0);
  // On one disk, the entries on this disk are all the entries.
  Put16(joined, record + kEndDiskEntries, entries);
  Put32(joined, record + kEndDirectoryOffset, directory);
  return joined;
}

std::string ReadWholeFile(const std::string& path) {
  std::error_code error;
  // The error_code form does not throw, so a missing path and a non-regular file both end up in
  // the same BuildError.
  if (!fs::is_regular_file(PathOf(path), error)) {
    throw BuildError(path + ": file not found");
  }
  std::ifstream in(PathOf(path), std::ios::binary);
  if (!in.is_open()) throw SystemError(path, "cannot open the file");
  std::ostringstream bytes;
  bytes << in.rdbuf();
  if (in.bad()) throw SystemError(path, "cannot read the file");
  return bytes.str();
}
