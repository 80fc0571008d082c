#include "decode/zip_crypto.h"

#include "decode/crc32.h"
#include "extract/session.h"
#include "extract/streams.h"
#include "platform/platform.h"

ZipDecryptor g_keys;
char* g_password;

void UpdateKeys(uint8_t plainByte) {
  g_keys.key0 = CrcStep(g_keys.key0, plainByte);
  g_keys.key1 = (g_keys.key1 + (g_keys.key0 & 0xFF)) * 134775813u + 1;
  g_keys.key2 = CrcStep(g_keys.key2, (uint8_t)(g_keys.key1 >> 24));
}

void InitKeys(const char* password) {
  g_keys.key0 = 0x12345678u;
  g_keys.key1 = 0x23456789u;
  g_keys.key2 = 0x34567890u;
  for (; *password; password++) UpdateKeys((uint8_t)*password);
}

uint8_t DecryptByte() {
  unsigned t = (g_keys.key2 | 2) & 0xFFFF;
  return (uint8_t)((t * (t ^ 1)) >> 8);
}

void DecryptBuffer(uint8_t* data, uint32_t length) {
  for (uint32_t i = 0; i < length; i++) {
    data[i] ^= DecryptByte();
    UpdateKeys(data[i]);
  }
}

bool CheckPassword() {
  ExtractionSession& s = g_session;
  if (!g_password) return false;
  uint8_t header[kEncryptionHeaderSize];
  if (!ReadExactly(g_process.archiveFile, header, kEncryptionHeaderSize))
    ReportReadError(kReadErrorEncryptionHeader);
  // An entry too short for its header has no data left, rather than 4 GB.
  uint32_t size = s.entry.compressedSize;
  s.entry.compressedSize = size > kEncryptionHeaderSize ? size - kEncryptionHeaderSize : 0;
  InitKeys(g_password);
  DecryptBuffer(header, kEncryptionHeaderSize);
  uint8_t checkByte = s.entryHasDescriptor ? (uint8_t)(s.entry.dosTime >> 8)
                                           : (uint8_t)(s.entry.crc32 >> 24);
  return header[kEncryptionHeaderSize - 1] == checkByte;
}
