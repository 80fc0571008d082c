#include "decode/crc32.h"

#include <zlib.h>

uint32_t g_crcTable[256];

void BuildCrcTable() {
  for (uint32_t i = 0; i < 256; i++) {
    uint32_t reg = i;
    for (int bit = 0; bit < 8; bit++)
      reg = (reg & 1) ? (reg >> 1) ^ 0xEDB88320u : reg >> 1;
    g_crcTable[i] = reg;
  }
}

// zlib's crc32() complements on the way in and out; the running register
// here is kept uncomplemented.
uint32_t UpdateCrc(uint32_t reg, const uint8_t* data, size_t length) {
  return ~(uint32_t)crc32(~reg & 0xFFFFFFFFu, data, (uInt)length);
}
