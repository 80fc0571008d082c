// The stub image and the configuration block inside it. The builder finds
// the block by its marker, fills in where the payload lies and what the
// image checks at start-up, and puts the payload header after the stub.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>

#include "base/sfx_format.h"

struct StubImage {
  std::string bytes;
  size_t blockOffset;   // of the configuration block
  uint32_t ntHeaders;   // e_lfanew
  uint32_t entryPoint;  // AddressOfEntryPoint
};

// Takes a stub's file contents. Throws BuildError unless they are a PE32
// image whose headers and sections lie inside the file, with nothing after
// its last section, and which holds the marker exactly once, followed by a
// whole block not yet filled in.
StubImage ParseStub(std::string bytes);

struct ImageOptions {
  uint32_t flags = 0;      // ConfigFlags, stored as given
  bool imageCrc = true;   // false: CRC field 0, no check at start-up
  bool complete = true;    // false: complete mark 0, the stub refuses to run
  bool elevate = false;    // true: the manifest asks for requireAdministrator
};

// What the shifted archive contributes to the block (see ShiftArchive).
struct ArchiveFacts {
  // Beyond 4 GiB their high words go into the block too (0 below).
  uint64_t endRecordOffset;   // absolute
  uint64_t totalUncompressed;
};

// Returns the image prefix: the stub with its block filled in, followed by
// the payload header. The archive belongs right after it, so the archive
// start recorded in the block is the prefix's size. The image CRC, when
// wanted, is computed last, over the finished prefix (from the end of the NT
// headers with SFX_CRC_SKIP_HEADERS), with its own 4 bytes taken as 0.
// With options.elevate, the manifest's level is rewritten in place first.
// Throws BuildError when the prefix would not leave a 32-bit archive start,
// or the stub's manifest has no room for the level asked for.
std::string ComposeImagePrefix(const StubImage& stub,
                               const std::string& payloadHeader,
                               const ArchiveFacts& archive,
                               const ImageOptions& options);
