/*
 * Reads little-endian fields of the process's configuration block by byte offset, joining a low
 * and a high 32-bit field into one 64-bit value for the end record offset and the total size.
 */
#include "payload/config_block.h"

#include "base/process_state.h"

uint32_t ConfigWord(int field) { return ReadLittle32(g_process.config->bytes + field); }

uint16_t ConfigHalfWord(int field) {
  return ReadLittle16(g_process.config->bytes + field);
}

// The high field is shifted up 32 bits and joined with the low one: a high word of 1 and a low
// word of 5 give 0x100000005.
static uint64_t ConfigWide(int field, int highField) {
  return (uint64_t)ConfigWord(highField) << 32 | ConfigWord(field);
}

uint64_t ConfigEndRecordOffset() {
  return ConfigWide(kFieldEndRecord, kFieldEndRecordHigh);
}

uint64_t ConfigTotalSize() { return ConfigWide(kFieldTotalSize, kFieldTotalSizeHigh); }

// True when any bit of flag is set in the flags field.
bool ConfigFlag(uint32_t flag) { return (ConfigWord(kFieldFlags) & flag) != 0; }
