/*
 * Reads fields of the block g_config points at as little-endian values, byte by byte, so a result
 * does not depend on host byte order or alignment.
 */
#include "payload/config_block.h"

const ConfigBlock* g_config;

uint16_t ReadLittle16(const uint8_t* p) {
  return (uint16_t)(p[0] | p[1] << 8);
}

uint32_t ReadLittle32(const uint8_t* p) {
  return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 |
         (uint32_t)p[3] << 24;
}

uint32_t ConfigWord(int field) { return ReadLittle32(g_config->bytes + field); }

uint16_t ConfigHalfWord(int field) {
  return ReadLittle16(g_config->bytes + field);
}

bool ConfigFlag(uint32_t flag) { return (ConfigWord(kFieldFlags) & flag) != 0; }
