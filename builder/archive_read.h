// Reading exact byte ranges of an archive held in a seekable stream.
#pragma once

#include <stdint.h>

#include <istream>
#include <string>

#include "builder/build_error.h"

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
