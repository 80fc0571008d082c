/*
 * Turns a --span size argument into a DiskSize. A floppy name is looked up in a table, case
 * ignored, and gives that format's data area and cluster size. Otherwise the text must be a plain
 * decimal byte count, which gets one-byte clusters. SpaceOnDisk rounds file sizes up to whole
 * clusters.
 */
#include "builder/span_size.h"

#include <cctype>

namespace {

struct FloppyFormat {
  const char* name;
  DiskSize size;
};

// Data areas of freshly formatted FAT12 floppies: clusters times cluster size.
const FloppyFormat kFloppyFormats[] = {
    {"360K", {362496, 1024}},   {"720K", {730112, 1024}},
    {"1.2M", {1213952, 512}},   {"1.44M", {1457664, 512}},
    {"2.88M", {2915328, 1024}},
};

std::string UpperCase(std::string text) {
  for (char& c : text)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

bool ParseDiskSize(const std::string& text, DiskSize* size) {
  std::string name = UpperCase(text);
  for (const FloppyFormat& format : kFloppyFormats) {
    if (name == format.name) {
      *size = format.size;
      return true;
    }
  }
  // Allowing at most ten digits keeps stoull well inside 64 bits. The bound check below then
  // refuses zero and anything past 32 bits, and *size is left as it was.
  bool digits = !text.empty() && text.size() <= 10;
  for (char c : text)
    digits = digits && std::isdigit(static_cast<unsigned char>(c));
  uint64_t bytes = digits ? std::stoull(text) : 0;
  if (bytes == 0 || bytes > 0xFFFFFFFF) return false;
  *size = {bytes, 1};
  return true;
}

uint64_t SpaceOnDisk(uint64_t bytes, const DiskSize& disk) {
  // Rounds up: 513 bytes on 512-byte clusters gives (513 + 511) / 512 * 512 = 1024. With a cluster
  // of 1 the byte count comes back unchanged.
  return (bytes + disk.cluster - 1) / disk.cluster * disk.cluster;
}
