// WinZip's AES encryption of ZIP entries (AE-1 and AE-2; compression method
// 99 with the extra field 0x9901). An entry's data are the salt (8, 12 or 16
// bytes for strength 1, 2 or 3), a 2-byte password check value, the
// encrypted data, and a 10-byte authentication code: HMAC-SHA1 over the
// encrypted data, cut to 10 bytes. PBKDF2-HMAC-SHA1 with 1,000 iterations
// makes the AES key, the HMAC key and the check value from the password and
// the salt; AES runs in counter mode with a little-endian counter from 1.
#pragma once

#include <stdint.h>

#include "base/sfx_format.h"
#include "decode/aes.h"
#include "decode/sha1.h"

const uint16_t kWinZipAesExtraId = 0x9901;
const int kWinZipAesExtraSize = 7;  // version, "AE", strength, actual method
const int kWinZipAesIterations = 1000;
const int kPasswordCheckSize = 2;
const int kAuthenticationCodeSize = 10;
const int kWinZipAesMaxSalt = 16;

// Strength 1, 2 or 3: AES-128, AES-192, AES-256.
inline int WinZipAesKeyLength(int strength) { return 8 + 8 * strength; }
inline int WinZipAesSaltLength(int strength) { return 4 + 4 * strength; }
// What the entry's data hold besides the encrypted bytes.
inline uint32_t WinZipAesOverhead(int strength) {
  return (uint32_t)(WinZipAesSaltLength(strength) + kPasswordCheckSize +
                    kAuthenticationCodeSize);
}

struct WinZipAes {
  AesKey aes;
  HmacSha1 mac;
  uint8_t counter[kAesBlockSize];
  uint8_t keystream[kAesBlockSize];
  uint32_t keystreamUsed;       // bytes of the keystream block already used
};

// Derives the keys from the password and the salt, and sets the stream to
// the start of the entry's data. The check value goes to `check`.
void StartWinZipAes(WinZipAes* stream, const uint8_t* password,
                    uint32_t passwordLength, int strength, const uint8_t* salt,
                    uint8_t check[kPasswordCheckSize]);
// Decrypts in place, adding the encrypted bytes to the code.
void WinZipAesDecrypt(WinZipAes* stream, uint8_t* data, uint32_t length);
// Encrypts in place, adding the encrypted bytes to the code.
void WinZipAesEncrypt(WinZipAes* stream, uint8_t* data, uint32_t length);
// The code of all the encrypted bytes; the stream is used up.
void FinishWinZipAes(WinZipAes* stream, uint8_t code[kAuthenticationCodeSize]);
// True when the two codes are equal, comparing every byte.
bool SameCode(const uint8_t* a, const uint8_t* b);
