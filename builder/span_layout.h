// Where a spanned set's volumes begin. The archive is a row of blocks in
// file order; the self-extractor can carry on reading on the next disk only
// inside an entry's data, so every other block (a local header with its name,
// extra field and encryption header, a data descriptor, a central record, the
// end record) has to lie whole on one disk. A data descriptor also has to
// share its disk with the end of the data before it: the reader passes over
// it by seeking within the volume where the data ended. Data are cut so
// that what remains of them, with their descriptor, is a multiple of 4 bytes
// (see AlignedTake in span_layout.cc).
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

struct SpanBlock {
  uint64_t size;
  bool splittable;      // entry data, which may be cut at any byte
  bool keepWithLast;  // on the volume that holds the previous block's end
  std::string what;     // names the block in messages
};

struct VolumeRoom {
  uint64_t first;  // bytes the first volume may take
  uint64_t rest;   // bytes each later volume may take
};

// Returns the offsets, counted over all the blocks, at which volumes 2, 3,
// ... begin; every volume gets at least one byte and no more than its room.
// Throws BuildError naming the block when one cannot be placed on a volume
// of its own (or the first block does not fit the first volume).
std::vector<uint64_t> PlanVolumeCuts(const std::vector<SpanBlock>& blocks,
                                     const VolumeRoom& room);
