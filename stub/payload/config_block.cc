#include "payload/config_block.h"

#include "base/process_state.h"

uint32_t ConfigWord(int field) { return ReadLittle32(g_process.config->bytes + field); }

uint16_t ConfigHalfWord(int field) {
  return ReadLittle16(g_process.config->bytes + field);
}

bool ConfigFlag(uint32_t flag) { return (ConfigWord(kFieldFlags) & flag) != 0; }
