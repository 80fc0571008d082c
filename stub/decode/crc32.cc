#include "decode/crc32.h"

uint32_t g_crcTable[256];

void BuildCrcTable() {
  for (uint32_t i = 0; i < 256; i++) {
    uint32_t reg = i;
    for (int bit = 0; bit < 8; bit++)
      reg = (reg & 1) ? (reg >> 1) ^ 0xEDB88320u : reg >> 1;
    g_crcTable[i] = reg;
  }
}

uint32_t UpdateCrc(uint32_t reg, const uint8_t* data, size_t length) {
  while (length--) reg = CrcStep(reg, *data++);
  return reg;
}
