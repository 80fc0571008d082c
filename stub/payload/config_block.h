// The configuration block as the program reads it: its own, or the one of
// the image the host engine driver extracts. The layout is in sfx_format.h.
#pragma once

#include <stdint.h>

#include "base/byte_order.h"
#include "base/sfx_format.h"

// The block's bytes as they lie in the image. Read in place; never written by
// the program. In the stub it points at the program's own block; the host
// engine driver points it at the block of the image it extracts.
struct ConfigBlock {
  uint8_t bytes[kConfigBlockSize];
};
// The block read: g_process.config (base/process_state.h).

uint32_t ConfigWord(int field);       // a 32-bit field
uint16_t ConfigHalfWord(int field);   // a 16-bit field
// The end-record offset and the total size with their high words.
uint64_t ConfigEndRecordOffset();
uint64_t ConfigTotalSize();
bool ConfigFlag(uint32_t flag);       // one ConfigFlags bit
