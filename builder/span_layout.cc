#include "builder/span_layout.h"

#include <algorithm>

#include "builder/build_error.h"

namespace {

[[noreturn]] void RefuseTooSmall(const std::string& what, uint64_t needed,
                                 uint64_t room) {
  throw BuildError("the disks are too small: " + what + " needs " +
                   std::to_string(needed) + " bytes on one disk, which has " +
                   std::to_string(room) + " bytes of room");
}

// Fills volumes one after the other.
class VolumeFiller {
 public:
  explicit VolumeFiller(const VolumeRoom& room) : room_(room) {}

  uint64_t Left() const { return Room() - used_; }
  bool Empty() const { return used_ == 0; }

  void Place(uint64_t size) {
    used_ += size;
    position_ += size;
  }

  void StartVolume() {
    cuts_.push_back(position_);
    used_ = 0;
  }

  std::vector<uint64_t> TakeCuts() { return std::move(cuts_); }

 private:
  uint64_t Room() const { return cuts_.empty() ? room_.first : room_.rest; }

  VolumeRoom room_;
  uint64_t used_ = 0;
  uint64_t position_ = 0;
  std::vector<uint64_t> cuts_;
};

void PlaceWhole(const SpanBlock& block, VolumeFiller& filler,
                const VolumeRoom& room) {
  if (block.size > filler.Left()) {
    if (block.size > room.rest || filler.Empty()) {
      RefuseTooSmall(block.what, block.size,
                     filler.Empty() ? filler.Left() : room.rest);
    }
    filler.StartVolume();
  }
  filler.Place(block.size);
}

// How many of `take` bytes to place so that the rest of the data and its
// tail come to whole 4-byte steps. A reader that passes over an entry it
// does not extract seeks beyond the end of the volume and then looks for the
// next header on the following volume from its offset 0, 4 bytes at a time;
// this way it lands on it. A volume that would stay empty takes them all.
uint64_t AlignedTake(uint64_t take, uint64_t left, uint64_t tail,
                     bool volumeEmpty) {
  uint64_t excess = (4 - (left - take + tail) % 4) % 4;
  if (excess >= take && volumeEmpty) return take;
  return excess >= take ? 0 : take - excess;
}

// Cuts data wherever a volume is full, but keeps at least one byte of it for
// the volume of a block that has to follow it there (`tail` bytes).
void PlaceSplittable(const SpanBlock& block, uint64_t tail,
                     VolumeFiller& filler, const VolumeRoom& room) {
  uint64_t keep = tail > 0 ? 1 : 0;
  if (keep + tail > room.rest) {
    RefuseTooSmall(block.what + " with what follows it", keep + tail,
                   room.rest);
  }
  for (uint64_t left = block.size; left > 0;) {
    if (left + tail <= filler.Left()) {
      filler.Place(left);
      return;
    }
    uint64_t take = AlignedTake(std::min(filler.Left(), left - keep), left,
                                tail, filler.Empty());
    filler.Place(take);
    left -= take;
    if (filler.Empty()) RefuseTooSmall(block.what, 1, filler.Left());
    filler.StartVolume();
  }
}

}  // namespace

std::vector<uint64_t> PlanVolumeCuts(const std::vector<SpanBlock>& blocks,
                                     const VolumeRoom& room) {
  VolumeFiller filler(room);
  for (size_t i = 0; i < blocks.size(); ++i) {
    const SpanBlock& block = blocks[i];
    if (!block.splittable) {
      PlaceWhole(block, filler, room);
      continue;
    }
    bool tied = i + 1 < blocks.size() && blocks[i + 1].keepWithLast;
    PlaceSplittable(block, tied ? blocks[i + 1].size : 0, filler, room);
  }
  return filler.TakeCuts();
}
