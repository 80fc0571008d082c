/*
 * Decrypts ZIP's traditional encryption: three keys are seeded from the password, each byte is
 * XORed with a value taken from key2, and the keys then advance on the decrypted byte, so bytes
 * must be decrypted in order from the header on.
 */
#include "decode/zip_crypto.h"

#include "decode/crc32.h"

static void UpdateKeys(ZipDecryptor* keys, uint8_t plainByte) {
  keys->key0 = CrcStep(keys->key0, plainByte);
  keys->key1 = (keys->key1 + (keys->key0 & 0xFF)) * 134775813u + 1;
  keys->key2 = CrcStep(keys->key2, (uint8_t)(keys->key1 >> 24));
}

void InitKeys(ZipDecryptor* keys, const char* password) {
  keys->key0 = 0x12345678u;
  keys->key1 = 0x23456789u;
  keys->key2 = 0x34567890u;
  for (; *password; password++) UpdateKeys(keys, (uint8_t)*password);
}

static uint8_t DecryptByte(const ZipDecryptor* keys) {
  unsigned t = (keys->key2 | 2) & 0xFFFF;
  return (uint8_t)((t * (t ^ 1)) >> 8);
}

void DecryptBuffer(ZipDecryptor* keys, uint8_t* data, uint32_t length) {
  for (uint32_t i = 0; i < length; i++) {
    data[i] ^= DecryptByte(keys);
    UpdateKeys(keys, data[i]);
  }
}

bool CheckEncryptionHeader(ZipDecryptor* keys, const char* password,
                           uint8_t header[kEncryptionHeaderSize],
                           uint8_t checkByte) {
  InitKeys(keys, password);
  DecryptBuffer(keys, header, kEncryptionHeaderSize);
  // The keys are left just past the header, ready for the entry's data; an empty password leaves
  // them at their starting values before the header.
  return header[kEncryptionHeaderSize - 1] == checkByte;
}
