// CRC-32 of the ZIP format (reflected polynomial 0xEDB88320).
//
// The running register starts at kCrcStart and is complemented at the end.
// The table drives both the bulk computation and the cipher's key updates.
#pragma once

#include <stddef.h>
#include <stdint.h>

const uint32_t kCrcStart = 0xFFFFFFFFu;

extern uint32_t g_crcTable[256];

// Builds the 256-entry table (start-up, before the image check).
void BuildCrcTable();
// One byte through the table: the step the cipher uses.
inline uint32_t CrcStep(uint32_t reg, uint8_t byte) {
  return g_crcTable[(reg ^ byte) & 0xFF] ^ (reg >> 8);
}
// The register after the bytes (not complemented).
uint32_t UpdateCrc(uint32_t reg, const uint8_t* data, size_t length);
