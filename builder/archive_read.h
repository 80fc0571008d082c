// Reading ZIP records of an archive held in a seekable stream or in memory;
// the records' layout is base/zip_format.h, shared with the stub.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <algorithm>
#include <istream>
#include <string>
#include <vector>

#include "builder/build_error.h"
#include "builder/little_endian.h"
#include "base/zip_format.h"

// Info-ZIP's markers as the bytes that begin a set's first volume: a
// spanned set, and one joined or written to a single disk.
const char kSpanningSignature[] = "PK\x07\x08";
const char kOneDiskSplitMarker[] = "PK00";

// The record sizes of base/zip_format.h in the widths the builder counts in.
const uint64_t kLocalHeaderSize = kZipLocalHeaderSize;
const uint64_t kCentralHeaderSize = kZipCentralHeaderSize;
const uint64_t kFixedEndRecordSize = kZipEndRecordSize;
const uint64_t kMaxCommentSize = kZipMaxCommentSize;
const uint64_t kDescriptorSize = kZipDescriptorSize;  // with its signature

// Every refusal of an archive's structure begins the same way.
[[noreturn]] inline void RefuseArchive(const std::string& why) {
  throw BuildError("the archive " + why);
}

// Returns the `size` bytes at `offset`. Throws BuildError unless all of them
// can be read.
inline std::string ReadAt(std::istream& in, uint64_t offset, uint64_t size) {
  std::string bytes(size, '\0');
  in.clear();
  in.seekg(static_cast<std::streamoff>(offset));
  in.read(&bytes[0], static_cast<std::streamsize>(size));
  if (static_cast<uint64_t>(in.gcount()) != size) {
    throw BuildError("cannot read the archive");
  }
  return bytes;
}

inline uint64_t StreamSize(std::istream& in) {
  in.clear();
  in.seekg(0, std::ios::end);
  std::streamoff size = in.tellg();
  if (!in || size < 0) throw BuildError("cannot read the archive");
  return static_cast<uint64_t>(size);
}

// Where in `bytes` the last end record lies whose comment reaches exactly to
// the end of `bytes`, or npos when there is none; a signature inside a comment
// does not qualify.
inline size_t FindEndRecordIn(const std::string& bytes) {
  if (bytes.size() < kFixedEndRecordSize) return std::string::npos;
  for (size_t at = bytes.size() - kFixedEndRecordSize;; --at) {
    if (Get32(bytes, at) == kEndRecordSignature &&
        at + kFixedEndRecordSize + Get16(bytes, at + kEndCommentSize) ==
            bytes.size()) {
      return at;
    }
    if (at == 0 || bytes.size() - at > kFixedEndRecordSize + kMaxCommentSize) {
      break;
    }
  }
  return std::string::npos;
}

// Where the central record at `at` of `directory` ends, or npos when it does
// not begin with its signature or runs past `directorySize`.
inline uint64_t CentralRecordEnd(const std::string& directory, uint64_t at,
                                 uint64_t directorySize) {
  if (at + kCentralHeaderSize > directorySize ||
      Get32(directory, at) != kCentralHeaderSignature) {
    return std::string::npos;
  }
  uint64_t end = at + kCentralHeaderSize +
                 Get16(directory, at + kCentralNameSize) +
                 Get16(directory, at + kCentralExtraSize) +
                 Get16(directory, at + kCentralCommentSize);
  return end > directorySize ? std::string::npos : end;
}

// The last end record whose comment reaches exactly to the end of the
// `size` bytes of `in`. Refuses a stream that has none.
inline uint64_t FindEndRecord(std::istream& in, uint64_t size) {
  if (size < kFixedEndRecordSize) {
    RefuseArchive("is not a ZIP archive (too short for an end record)");
  }
  uint64_t tailOffset = size - std::min(size, kFixedEndRecordSize + kMaxCommentSize);
  size_t at = FindEndRecordIn(ReadAt(in, tailOffset, size - tailOffset));
  if (at == std::string::npos) {
    RefuseArchive("is not a ZIP archive (no end-of-central-directory record)");
  }
  return tailOffset + at;
}

// Where each of the `entries` central records of `directory` begins. Refuses
// a record that does not begin with its signature or runs past
// `directorySize`, and records that do not fill the directory exactly.
inline std::vector<uint64_t> CentralRecordStarts(const std::string& directory,
                                                 uint64_t directorySize,
                                                 unsigned entries) {
  std::vector<uint64_t> starts;
  uint64_t at = 0;
  for (unsigned number = 1; number <= entries; ++number) {
    uint64_t next = CentralRecordEnd(directory, at, directorySize);
    if (next == std::string::npos) {
      RefuseArchive("has a damaged central directory (entry " +
                    std::to_string(number) + ")");
    }
    starts.push_back(at);
    at = next;
  }
  if (at != directorySize) {
    RefuseArchive("has a central directory whose size disagrees with its entries");
  }
  return starts;
}
