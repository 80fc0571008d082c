#include "decode/crc32.h"

#if defined(__i386__) || defined(__x86_64__)
#include <emmintrin.h>
#include <wmmintrin.h>
#endif

#include "base/byte_order.h"
#include "platform/processor.h"

uint32_t g_crcTable[kCrcSlices][256];
static bool s_folding;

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
  s_folding = CarrylessMultiplyAvailable();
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

uint32_t UpdateCrcByTables(uint32_t reg, const uint8_t* data, size_t length) {
  for (; length >= 8; length -= 8, data += 8) reg = StepEight(reg, data);
  while (length--) reg = CrcStep(reg, *data++);
  return reg;
}

#if defined(__i386__) || defined(__x86_64__)
// The register goes into the first sixteen bytes; then, block by block, the
// 128 bits held so far are multiplied forward over the next block (by
// x^160 and x^96 modulo the polynomial, bit-reflected, for the low and the
// high half) and the block is added. What is left has the message's CRC,
// which the tables take out of its sixteen bytes.
__attribute__((target("sse2,pclmul"))) uint32_t UpdateCrcByFolding(
    uint32_t reg, const uint8_t* data, size_t length) {
  size_t blocks = length / 16;
  if (blocks < 2) return UpdateCrcByTables(reg, data, length);
  const __m128i forward = _mm_set_epi64x(0xCCAA009Eu, 0x1751997D0ull);
  __m128i held = _mm_xor_si128(_mm_loadu_si128((const __m128i*)data),
                               _mm_cvtsi32_si128((int)reg));
  for (size_t i = 1; i < blocks; i++) {
    __m128i low = _mm_clmulepi64_si128(held, forward, 0x00);
    __m128i high = _mm_clmulepi64_si128(held, forward, 0x11);
    __m128i next = _mm_loadu_si128((const __m128i*)(data + 16 * i));
    held = _mm_xor_si128(_mm_xor_si128(low, high), next);
  }
  uint8_t last[16];
  _mm_storeu_si128((__m128i*)last, held);
  reg = UpdateCrcByTables(0, last, sizeof last);
  return UpdateCrcByTables(reg, data + 16 * blocks, length - 16 * blocks);
}
#else
uint32_t UpdateCrcByFolding(uint32_t reg, const uint8_t* data, size_t length) {
  return UpdateCrcByTables(reg, data, length);
}
#endif

uint32_t UpdateCrc(uint32_t reg, const uint8_t* data, size_t length) {
  return s_folding ? UpdateCrcByFolding(reg, data, length)
                   : UpdateCrcByTables(reg, data, length);
}
