// Cutting an archive into the volumes of a spanned set: the bytes each
// volume holds, with the disk numbers and offsets of the central records and
// the end record set for the cut.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "builder/span_layout.h"

// The archive laid out for spanning: a spanning signature, then the archive's
// bytes (local headers filled in), as the blocks that PlanVolumeCuts places.
struct SpanSource {
  std::string bytes;
  std::vector<SpanBlock> blocks;          // covering `bytes` exactly
  std::vector<uint64_t> centralRecords;  // where each one begins in `bytes`
  uint64_t directory;                     // where the central directory begins
  uint64_t endRecord;
  uint64_t shift;  // position in `bytes` minus offset in the archive
  uint64_t totalUncompressed;
};

// Takes a single-disk archive (see ShiftArchive for what is accepted).
// Throws BuildError.
SpanSource PrepareSpanSource(const std::string& archive);

// Cuts the source into volumes and gives every central record and the end
// record their disk numbers and offsets in them. Offsets on the first volume
// count from `firstBase` bytes before it (the program in front of it).
// Throws BuildError when the volumes are too small or too many for labels.
std::vector<std::string> CutIntoVolumes(SpanSource source,
                                        const VolumeRoom& room,
                                        uint64_t firstBase);
