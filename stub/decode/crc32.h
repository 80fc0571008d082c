// CRC-32 of the ZIP format (reflected polynomial 0xEDB88320).
//
// The running register starts at kCrcStart and is complemented at the end.
// The first table drives the cipher's key updates, one byte at a time; the
// bulk computation takes eight bytes a step through all eight ("slicing by
// eight": a byte-wise CRC cost more than the decompression itself), or,
// where the processor has a carry-less multiply, folds sixteen bytes a step
// (several times faster again).
#pragma once

#include <stddef.h>
#include <stdint.h>

const uint32_t kCrcStart = 0xFFFFFFFFu;
const int kCrcSlices = 8;

// g_crcTable[k][b]: the register's change for byte b followed by k zero bytes.
extern uint32_t g_crcTable[kCrcSlices][256];

// Builds the tables and picks the bulk computation (start-up, before the
// image check).
void BuildCrcTable();
// One byte through the table: the step the cipher uses.
inline uint32_t CrcStep(uint32_t reg, uint8_t byte) {
  return g_crcTable[0][(reg ^ byte) & 0xFF] ^ (reg >> 8);
}
// The register after the bytes (not complemented), the faster way.
uint32_t UpdateCrc(uint32_t reg, const uint8_t* data, size_t length);
// Each way on its own. Folding needs CarrylessMultiplyAvailable() and
// leaves the bytes past the last whole sixteen to the tables.
uint32_t UpdateCrcByTables(uint32_t reg, const uint8_t* data, size_t length);
uint32_t UpdateCrcByFolding(uint32_t reg, const uint8_t* data, size_t length);
