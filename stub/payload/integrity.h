// The start-up checks of the program's own image file against the values the
// builder recorded in the configuration block: the CRC-32 of the prefix
// before the archive, the end record at its offset, and the PE entry point.
#pragma once

#include <stdint.h>

#include "base/sfx_format.h"
#include "platform/platform.h"

// Reads the image prefix [0, prefixLength) through the open image file into
// memory, finds the marker (the first 8 bytes of the configuration block) in
// it, takes the 4 bytes after it as 0, and computes the CRC-32 from offset 0
// (or, under SFX_CRC_SKIP_HEADERS, from the first byte after the PE headers)
// to the end of the prefix. Returns only when it equals expectedCrc; every
// failure (no memory, short read, no marker, a prefix too short to hold one,
// PE headers that do not end inside the prefix, another CRC) ends with
// ReportHeaderCorrupt. Needs the CRC table. Nothing outside the prefix is
// read or written.
void CheckImageCrc(FileHandle image, uint32_t prefixLength,
                   uint32_t expectedCrc, const uint8_t* marker);
// Returns only when the end-of-central-directory signature lies in the image
// file at the configuration block's end-record offset; otherwise ReportError
// with message 39. Needs the message catalogue.
void CheckEndRecord(FileHandle image, const uint8_t signature[4]);
// Opens the program's own path a second time and compares the PE header's
// AddressOfEntryPoint with the configuration block's entry-point value: true
// when equal, false on any failure. Shows nothing; the caller reports false.
bool CheckEntryPoint();
