// The self-extracting file's own format, shared by the stub, the builder,
// the tools and the tests: the configuration block's marker, its fields and
// flag bits, the PE header fields both sides read, and the buffer sizes of
// the payload header's texts. Plain constants only, so that any side can
// include it and scripts can read it.
#pragma once

#include <stdint.h>

// The first bytes of the configuration block; the builder finds the block by
// them, exactly once in the stub's image. Scripts read this line as it is.
#define SFX_CONFIG_MARKER "KXV\x01sfx\x02"
const int kConfigMarkerLength = 8;
static_assert(sizeof SFX_CONFIG_MARKER - 1 == kConfigMarkerLength,
              "the marker's length");

// The configuration block: the builder's record of the payload, filled in
// inside the program's own data (60 bytes, little-endian, no gaps).
const int kConfigBlockSize = 60;

// Byte offsets of the fields within the block.
enum ConfigField {
  kFieldMarker = 0,
  kFieldImageCrc = 8,
  kFieldArchiveStart = 12,
  kFieldPayloadHeader = 16,
  kFieldEndRecord = 20,
  kFieldTotalSize = 24,
  kFieldFlags = 28,
  // Reserved bytes once, 0 in every file below 4 GB: the high words of the
  // end-record offset and the total size of a larger one.
  kFieldEndRecordHigh = 32,
  kFieldTotalSizeHigh = 36,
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

// The PE header fields the image CRC and the entry-point check rely on.
const int kDosHeaderSize = 64;
const int kPeOffsetField = 0x3C;    // e_lfanew in the DOS header
const int kNtHeadersSize = 248;     // IMAGE_NT_HEADERS32
const int kOptionalMagicField = 24; // within the NT headers
const int kEntryPointField = 40;    // AddressOfEntryPoint within them
const uint16_t kPe32Magic = 0x10B;

// The payload header: five NUL-terminated strings read into fixed buffers.
// The sizes count the NUL; the whole header is read into one work area.
const int kPayloadHeaderMaxSize = 1256;
const int kDefaultFolderSize = 261;
const int kStartupMessageSize = 514;
const int kCustomTitleSize = 65;
const int kInfoTextSize = 512;
