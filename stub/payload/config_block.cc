#include "payload/config_block.h"

const ConfigBlock* g_config;

uint32_t ConfigWord(int field) { return ReadLittle32(g_config->bytes + field); }

uint16_t ConfigHalfWord(int field) {
  return ReadLittle16(g_config->bytes + field);
}

bool ConfigFlag(uint32_t flag) { return (ConfigWord(kFieldFlags) & flag) != 0; }
