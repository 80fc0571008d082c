// The configuration block: the builder's record of the payload, filled in
// inside the program's own data (60 bytes, little-endian, no gaps).
#pragma once

#include <stdint.h>

#include "base/byte_order.h"
#include "base/process_state.h"

const int kConfigBlockSize = 60;
const int kConfigMarkerSize = 8;

// Byte offsets of the fields within the block.
enum ConfigField {
  kFieldMarker = 0,
  kFieldImageCrc = 8,
  kFieldArchiveStart = 12,
  kFieldPayloadHeader = 16,
  kFieldEndRecord = 20,
  kFieldTotalSize = 24,
  kFieldFlags = 28,
  kFieldCompleteMark = 42,
  kFieldEntryPoint = 54
};

// ConfigFlags bits.
enum ConfigFlags : uint32_t {
  SFX_OVERWRITE_DEFAULT = 0x00000002,
  SFX_CUSTOM_TITLE = 0x00000010,
  SFX_PASSWORD_PROMPT = 0x00000100,
  SFX_AUTO_UNZIP = 0x00000200,
  SFX_CRC_SKIP_HEADERS = 0x00000800,
  SFX_SPANNED = 0x00001000,
  SFX_VOLUMES_EXE = 0x00008000,
  SFX_INSTALL_VERB = 0x00020000,
  SFX_SETUP_TITLE = 0x00040000,
  SFX_STARTUP_QUERY = 0x00080000,
  SFX_STARTUP_OKCANCEL = 0x00100000
};

// The block's bytes as they lie in the image. Read in place; never written by
// the program. In the stub it points at the program's own block; the host
// engine driver points it at the block of the image it extracts.
struct ConfigBlock {
  uint8_t bytes[kConfigBlockSize];
};
// The block read: g_process.config (base/process_state.h).

uint32_t ConfigWord(int field);       // a 32-bit field
uint16_t ConfigHalfWord(int field);   // a 16-bit field
bool ConfigFlag(uint32_t flag);       // one ConfigFlags bit
