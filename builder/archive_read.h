// Reading ZIP records of an archive held in a seekable stream or in memory;
// the records' layout is base/zip_format.h, shared with the stub.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <istream>
#include <string>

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
