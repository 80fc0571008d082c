// The AES forward cipher (FIPS-197) for 128, 192 and 256-bit keys: all that
// counter mode needs. Byte-oriented and small; the S-box is a 256-byte table
// built at the first key expansion, so its lookups are the one place where
// memory access depends on secret bytes (the size matters more here than
// cache-timing attacks on a program that runs once, on the user's own
// machine). Everything else is free of secret-dependent branches and lookups.
#pragma once

#include <stdint.h>

const int kAesBlockSize = 16;
const int kAesMaxRounds = 14;

struct AesKey {
  uint8_t roundKeys[kAesBlockSize * (kAesMaxRounds + 1)];
  int rounds;                   // 10, 12 or 14
};

// keyLength 16, 24 or 32.
void AesExpandKey(AesKey* aes, const uint8_t* key, int keyLength);
// Encrypts one block in place.
void AesEncryptBlock(const AesKey* aes, uint8_t block[kAesBlockSize]);
