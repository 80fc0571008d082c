// The size of one disk of a spanned set, as given after --span.
#pragma once

#include <stdint.h>

#include <string>

struct DiskSize {
  uint64_t bytes;    // room for the files of one disk
  uint32_t cluster;  // files take whole clusters of this many bytes
};

// Takes a number of bytes ("1457664") or a floppy format: "360K", "720K",
// "1.2M", "1.44M", "2.88M" (case does not matter), which stands for that
// disk's data area and its cluster size. False for anything else, for 0 and
// for sizes beyond 32 bits.
bool ParseDiskSize(const std::string& text, DiskSize* size);

// `bytes` rounded up to whole clusters.
uint64_t SpaceOnDisk(uint64_t bytes, const DiskSize& disk);
