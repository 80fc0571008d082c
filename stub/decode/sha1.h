// SHA-1 (FIPS 180), HMAC-SHA1 (RFC 2104) and PBKDF2-HMAC-SHA1 (RFC 8018):
// the key derivation and authentication code of WinZip's AES entries.
#pragma once

#include <stdint.h>

const int kSha1DigestSize = 20;
const int kSha1BlockSize = 64;

struct Sha1 {
  uint32_t state[5];
  uint64_t length;                // bytes added so far
  uint8_t block[kSha1BlockSize];  // the bytes of the block being filled
};

void Sha1Start(Sha1* hash);
void Sha1Add(Sha1* hash, const uint8_t* data, uint32_t length);
// The digest of all bytes added; the hash must be started again after it.
void Sha1Finish(Sha1* hash, uint8_t digest[kSha1DigestSize]);

// HMAC-SHA1 keyed once: the message goes into `inner` with Sha1Add. A keyed
// copy serves any number of messages, so a key is hashed only once.
struct HmacSha1 {
  Sha1 inner, outer;
};

void HmacStart(HmacSha1* mac, const uint8_t* key, uint32_t keyLength);
// The code of the message added to `inner`; the copy is used up.
void HmacFinish(HmacSha1* mac, uint8_t code[kSha1DigestSize]);

// PBKDF2 with HMAC-SHA1: `length` bytes (at most 255 blocks of 20) derived
// from the password and salt with the given iteration count (at least 1).
void DeriveKeyPbkdf2(const uint8_t* password, uint32_t passwordLength,
                     const uint8_t* salt, uint32_t saltLength,
                     uint32_t iterations, uint8_t* key, uint32_t length);
