// ZipDecryptor: the traditional encryption of the ZIP format (PKWARE APPNOTE).
#pragma once

#include <stdint.h>

const int kEncryptionHeaderSize = 12;
const int kMaxPasswordLength = 254;

struct ZipDecryptor {
  uint32_t key0, key1, key2;
};
extern ZipDecryptor g_keys;

// The typed password, or null before the user has given one.
extern char* g_password;

void InitKeys(const char* password);
void UpdateKeys(uint8_t plainByte);
uint8_t DecryptByte();
void DecryptBuffer(uint8_t* data, uint32_t length);
// Reads and checks the entry's 12-byte encryption header: true on a pass.
bool CheckPassword();
