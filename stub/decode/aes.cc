#include "decode/aes.h"

#include <string.h>

static uint8_t s_sbox[256];

// Multiplication by x in GF(2^8), without a branch.
static uint8_t Times2(uint8_t value) {
  return (uint8_t)(value << 1 ^ (value >> 7) * 0x1B);
}

static uint8_t RotateByte(uint8_t value, int n) {
  return (uint8_t)(value << n | value >> (8 - n));
}

// Walks p through all non-zero elements as powers of 3 while q walks their
// inverses (powers of 1/3), and applies the affine map to each inverse.
static void BuildSbox() {
  uint8_t p = 1, q = 1;
  do {
    p = p ^ Times2(p);
    q ^= q << 1;
    q ^= q << 2;
    q ^= q << 4;
    if (q & 0x80) q ^= 0x09;
    s_sbox[p] = (uint8_t)(q ^ RotateByte(q, 1) ^ RotateByte(q, 2) ^
                          RotateByte(q, 3) ^ RotateByte(q, 4) ^ 0x63);
  } while (p != 1);
  s_sbox[0] = 0x63;
}

void AesExpandKey(AesKey* aes, const uint8_t* key, int keyLength) {
  if (s_sbox[0] == 0) BuildSbox();
  uint8_t* w = aes->roundKeys;
  aes->rounds = keyLength / 4 + 6;
  memcpy(w, key, (size_t)keyLength);
  uint8_t roundConstant = 1;
  for (int i = keyLength; i < kAesBlockSize * (aes->rounds + 1); i += 4) {
    uint8_t t[4];
    for (int j = 0; j < 4; j++) t[j] = w[i - 4 + j];
    if (i % keyLength == 0) {
      uint8_t first = t[0];
      t[0] = s_sbox[t[1]] ^ roundConstant;
      t[1] = s_sbox[t[2]];
      t[2] = s_sbox[t[3]];
      t[3] = s_sbox[first];
      roundConstant = Times2(roundConstant);
    } else if (keyLength == 32 && i % keyLength == 16) {
      for (int j = 0; j < 4; j++) t[j] = s_sbox[t[j]];
    }
    for (int j = 0; j < 4; j++) w[i + j] = w[i - keyLength + j] ^ t[j];
  }
}

// The state is column-major: byte r + 4c is row r of column c.
void AesEncryptBlock(const AesKey* aes, uint8_t block[kAesBlockSize]) {
  const uint8_t* roundKey = aes->roundKeys;
  for (int i = 0; i < kAesBlockSize; i++) block[i] ^= roundKey[i];
  for (int round = 1;; round++) {
    roundKey += kAesBlockSize;
    // SubBytes and ShiftRows: row r moves r columns to the left.
    uint8_t t[kAesBlockSize];
    for (int i = 0; i < kAesBlockSize; i++) t[i] = s_sbox[block[(i + 4 * (i & 3)) & 15]];
    if (round == aes->rounds) {
      for (int i = 0; i < kAesBlockSize; i++) block[i] = t[i] ^ roundKey[i];
      return;
    }
    // MixColumns: 2a[i] + 3a[i+1] + a[i+2] + a[i+3] = a[i] + sum + 2(a[i] + a[i+1]).
    for (int c = 0; c < kAesBlockSize; c += 4) {
      uint8_t sum = t[c] ^ t[c + 1] ^ t[c + 2] ^ t[c + 3];
      for (int r = 0; r < 4; r++)
        block[c + r] = t[c + r] ^ sum ^ Times2(t[c + r] ^ t[c + ((r + 1) & 3)]) ^
                       roundKey[c + r];
    }
  }
}
