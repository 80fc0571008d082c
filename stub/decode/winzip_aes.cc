/*
 * Runs WinZip AES over an entry's data: StartWinZipAes derives the keys and must come first, each
 * Decrypt or Encrypt call continues the same counter-mode keystream and HMAC, and FinishWinZipAes
 * ends the HMAC.
 */
#include "decode/winzip_aes.h"

#include <string.h>

#include "base/clear_secret.h"

void StartWinZipAes(WinZipAes* stream, const uint8_t* password,
                    uint32_t passwordLength, int strength, const uint8_t* salt,
                    uint8_t check[kPasswordCheckSize]) {
  // The AES key, the HMAC key and the check value, in this order.
  uint8_t derived[2 * 32 + kPasswordCheckSize];
  // Strength 1 derives 34 bytes: the AES key in bytes 0 to 15, the HMAC key in 16 to 31 and the
  // check value in 32 and 33; the buffer fits strength 3's 66.
  int keyLength = WinZipAesKeyLength(strength);
  DeriveKeyPbkdf2(password, passwordLength, salt,
                  (uint32_t)WinZipAesSaltLength(strength), kWinZipAesIterations,
                  derived, (uint32_t)(2 * keyLength + kPasswordCheckSize));
  AesExpandKey(&stream->aes, derived, keyLength);
  HmacStart(&stream->mac, derived + keyLength, (uint32_t)keyLength);
  memcpy(check, derived + 2 * keyLength, kPasswordCheckSize);
  ClearSecret(derived, sizeof derived);
  memset(stream->counter, 0, kAesBlockSize);
  stream->keystreamUsed = kAesBlockSize;
}

static void ApplyKeystream(WinZipAes* stream, uint8_t* data, uint32_t length) {
  for (uint32_t i = 0; i < length; i++) {
    if (stream->keystreamUsed == kAesBlockSize) {
      // Little-endian increment with carry, so bytes FF 00 become 00 01. Starting from zero with
      // the keystream marked used, the first block encrypts counter 1.
      for (int j = 0; j < kAesBlockSize && ++stream->counter[j] == 0; j++) {
      }
      memcpy(stream->keystream, stream->counter, kAesBlockSize);
      AesEncryptBlock(&stream->aes, stream->keystream);
      stream->keystreamUsed = 0;
    }
    data[i] ^= stream->keystream[stream->keystreamUsed++];
  }
}

void WinZipAesDecrypt(WinZipAes* stream, uint8_t* data, uint32_t length) {
  // The code covers the encrypted bytes, so decryption adds them before the XOR and encryption
  // after it.
  Sha1Add(&stream->mac.inner, data, length);
  ApplyKeystream(stream, data, length);
}

void WinZipAesEncrypt(WinZipAes* stream, uint8_t* data, uint32_t length) {
  ApplyKeystream(stream, data, length);
  Sha1Add(&stream->mac.inner, data, length);
}

void FinishWinZipAes(WinZipAes* stream, uint8_t code[kAuthenticationCodeSize]) {
  uint8_t full[kSha1DigestSize];
  HmacFinish(&stream->mac, full);
  memcpy(code, full, kAuthenticationCodeSize);
}

bool SameCode(const uint8_t* a, const uint8_t* b) {
  uint8_t difference = 0;
  for (int i = 0; i < kAuthenticationCodeSize; i++) difference |= a[i] ^ b[i];
  return difference == 0;
}
