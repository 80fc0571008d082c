// ZipDecryptor: the traditional encryption of the ZIP format (PKWARE APPNOTE).
#pragma once

#include <stdint.h>

const int kEncryptionHeaderSize = 12;
const int kMaxPasswordLength = 254;

struct ZipDecryptor {
  uint32_t key0, key1, key2;
};

// Sets the keys from the password. Needs the CRC table.
void InitKeys(ZipDecryptor* keys, const char* password);
// Decrypts in place, moving the keys on.
void DecryptBuffer(ZipDecryptor* keys, uint8_t* data, uint32_t length);
// Sets the keys from the password and decrypts the entry's 12-byte
// encryption header with them: true when its last byte is the check byte.
// The keys are then ready for the entry's data.
bool CheckEncryptionHeader(ZipDecryptor* keys, const char* password,
                           uint8_t header[kEncryptionHeaderSize],
                           uint8_t checkByte);
