// Moving a ZIP archive to a later position in a file. ZIP offsets count from
// the start of the file, so an archive placed after `shift` bytes of other
// data needs every offset in its central directory and end record raised by
// `shift`. Only the directory and the end record hold offsets; the entries
// before them are copied unchanged, apart from the local headers that
// local_header_fill.h fills in.
#pragma once

#include <stdint.h>

#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "builder/local_header_fill.h"

struct ShiftedArchive {
  uint64_t directoryOffset;    // where the central directory begins, unshifted
  std::string directory;        // archive bytes from there to the end, patched
  uint64_t directorySize;       // of the central records in it, the end records follow
  uint64_t entries;             // central records
  uint64_t endRecordOffset;   // of the end record, shifted
  uint64_t totalUncompressed;  // sum over the central directory
  std::vector<LocalHeaderFill> localFills;  // written while copying
};

// Reads the archive's end record and central directory and returns them with
// the offsets raised by `shift`. Accepts a single-disk archive whose first
// bytes are a local file header (or, for an empty archive, the end record)
// and whose central directory ends where its ZIP64 end record or its end
// record begins. An offset that no longer fits its 32-bit field moves into a
// ZIP64 extra field, and the ZIP64 end records are added when the directory
// needs them; an archive that needs none stays as it was, offsets apart.
// Throws BuildError for anything else, for local headers that cannot be
// filled in (see PlanLocalHeaderFills), and for read failures.
ShiftedArchive ShiftArchive(std::istream& archive, uint64_t shift);

// Writes the shifted archive: the bytes before the central directory as they
// are, with the local header fills in place, then the patched directory.
// `archive` is the stream given to ShiftArchive, unchanged since. Throws
// BuildError on read or write failure.
void CopyShiftedArchive(std::istream& archive, const ShiftedArchive& shifted,
                        std::ostream& out);
