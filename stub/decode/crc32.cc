#include "decode/crc32.h"

#include "base/byte_order.h"

uint32_t g_crcTable[kCrcSlices][256];

void BuildCrcTable() {
  for (uint32_t i = 0; i < 256; i++) {
    uint32_t reg = i;
    for (int bit = 0; bit < 8; bit++)
      reg = (reg & 1) ? (reg >> 1) ^ 0xEDB88320u : reg >> 1;
    g_crcTable[0][i] = reg;
  }
  for (int slice = 1; slice < kCrcSlices; slice++)
    for (int i = 0; i < 256; i++)
      g_crcTable[slice][i] = CrcStep(g_crcTable[slice - 1][i], 0);
}

// Eight bytes at once: each byte's table is the one for the number of bytes
// that follow it in the step.
static uint32_t StepEight(uint32_t reg, const uint8_t* data) {
  const uint32_t(*t)[256] = g_crcTable;
  uint32_t low = reg ^ ReadLittle32(data);
  uint32_t high = ReadLittle32(data + 4);
  return t[7][low & 0xFF] ^ t[6][(low >> 8) & 0xFF] ^ t[5][(low >> 16) & 0xFF] ^
         t[4][low >> 24] ^ t[3][high & 0xFF] ^ t[2][(high >> 8) & 0xFF] ^
         t[1][(high >> 16) & 0xFF] ^ t[0][high >> 24];
}

uint32_t UpdateCrc(uint32_t reg, const uint8_t* data, size_t length) {
  for (; length >= 8; length -= 8, data += 8) reg = StepEight(reg, data);
  while (length--) reg = CrcStep(reg, *data++);
  return reg;
}
