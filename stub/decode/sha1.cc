/*
 * Computes SHA-1 incrementally, builds HMAC-SHA1 on it and derives keys with PBKDF2 from that
 * HMAC. Sha1Add buffers bytes in the hash's block and feeds each full 64-byte block to HashBlock,
 * and Sha1Finish pads the last one. An HmacSha1 is two hashes already primed with the padded key,
 * so DeriveKeyPbkdf2 keys once and copies that state by assignment for every HMAC it computes.
 */
#include "decode/sha1.h"

#include <string.h>

#include "base/clear_secret.h"

static uint32_t RotateLeft(uint32_t x, int n) { return x << n | x >> (32 - n); }

// One 64-byte block into the state. The message schedule is kept as a ring
// of 16 words.
static void HashBlock(uint32_t state[5], const uint8_t* block) {
  uint32_t w[16];
  for (int i = 0; i < 16; i++, block += 4)
    w[i] = (uint32_t)block[0] << 24 | block[1] << 16 | block[2] << 8 | block[3];
  uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
  // Word i of the schedule overwrites word i-16 in the ring and is built from words i-3, i-8 and
  // i-14; at i = 16 those sit in slots 13, 8, 2 and 0.
  for (int i = 0; i < 80; i++) {
    if (i >= 16)
      w[i & 15] = RotateLeft(w[(i + 13) & 15] ^ w[(i + 8) & 15] ^
                             w[(i + 2) & 15] ^ w[i & 15], 1);
    // Rounds 20 to 39 and 60 to 79 use parity, with the constant chosen by i < 40; the next two
    // lines replace both for rounds 0 to 19 and 40 to 59.
    uint32_t f = b ^ c ^ d, k = i < 40 ? 0x6ED9EBA1 : 0xCA62C1D6;
    if (i < 20) f = (b & c) | (~b & d), k = 0x5A827999;
    if (i >= 40 && i < 60) f = (b & c) | (b & d) | (c & d), k = 0x8F1BBCDC;
    uint32_t t = RotateLeft(a, 5) + f + e + k + w[i & 15];
    e = d, d = c, c = RotateLeft(b, 30), b = a, a = t;
  }
  state[0] += a, state[1] += b, state[2] += c, state[3] += d, state[4] += e;
}

void Sha1Start(Sha1* hash) {
  static const uint32_t kInitial[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE,
                                       0x10325476, 0xC3D2E1F0};
  memcpy(hash->state, kInitial, sizeof kInitial);
  hash->length = 0;
}

void Sha1Add(Sha1* hash, const uint8_t* data, uint32_t length) {
  while (length > 0) {
    // Partial blocks wait in hash->block between calls: with 60 bytes held, adding 10 copies 4,
    // hashes the block, then starts a fresh one with the other 6.
    uint32_t used = (uint32_t)hash->length % kSha1BlockSize;
    uint32_t piece = kSha1BlockSize - used;
    if (piece > length) piece = length;
    memcpy(hash->block + used, data, piece);
    hash->length += piece;
    data += piece;
    length -= piece;
    if (used + piece == kSha1BlockSize) HashBlock(hash->state, hash->block);
  }
}

// Padding: 0x80, zeros up to 8 bytes before a block's end, then the length
// in bits, big-endian.
void Sha1Finish(Sha1* hash, uint8_t digest[kSha1DigestSize]) {
  uint8_t* block = hash->block;
  uint32_t used = (uint32_t)hash->length % kSha1BlockSize;
  block[used++] = 0x80;
  // With 56 or more bytes used there is no room for the 8-byte length after the 0x80, so a block
  // of padding is hashed first; 55 bytes used fit exactly.
  if (used > kSha1BlockSize - 8) {
    memset(block + used, 0, kSha1BlockSize - used);
    HashBlock(hash->state, block);
    used = 0;
  }
  memset(block + used, 0, kSha1BlockSize - used);
  uint64_t bits = hash->length * 8;
  for (int i = 0; i < 8; i++) block[kSha1BlockSize - 1 - i] = (uint8_t)(bits >> 8 * i);
  HashBlock(hash->state, block);
  for (int i = 0; i < kSha1DigestSize; i++)
    digest[i] = (uint8_t)(hash->state[i / 4] >> (24 - 8 * (i % 4)));
}

void HmacStart(HmacSha1* mac, const uint8_t* key, uint32_t keyLength) {
  uint8_t pad[kSha1BlockSize] = {0};
  if (keyLength > kSha1BlockSize) {
    Sha1Start(&mac->inner);
    Sha1Add(&mac->inner, key, keyLength);
    Sha1Finish(&mac->inner, pad);
  } else {
    memcpy(pad, key, keyLength);
  }
  for (int i = 0; i < kSha1BlockSize; i++) pad[i] ^= 0x36;
  Sha1Start(&mac->inner);
  Sha1Add(&mac->inner, pad, kSha1BlockSize);
  for (int i = 0; i < kSha1BlockSize; i++) pad[i] ^= 0x36 ^ 0x5C;
  Sha1Start(&mac->outer);
  Sha1Add(&mac->outer, pad, kSha1BlockSize);
  ClearSecret(pad, sizeof pad);
}

void HmacFinish(HmacSha1* mac, uint8_t code[kSha1DigestSize]) {
  Sha1Finish(&mac->inner, code);
  Sha1Add(&mac->outer, code, kSha1DigestSize);
  Sha1Finish(&mac->outer, code);
}

void DeriveKeyPbkdf2(const uint8_t* password, uint32_t passwordLength,
                     const uint8_t* salt, uint32_t saltLength,
                     uint32_t iterations, uint8_t* key, uint32_t length) {
  struct {
    HmacSha1 keyed, mac;
    uint8_t u[kSha1DigestSize], sum[kSha1DigestSize];
  } work;
  HmacStart(&work.keyed, password, passwordLength);
  // Only the low byte of the big-endian block number counts up. For AES-256's 66 bytes, blocks 1
  // to 4 give pieces of 20, 20, 20 and 6; an iteration count of 0 acts like 1.
  for (uint8_t block = 1; length > 0; block++) {
    const uint8_t blockNumber[4] = {0, 0, 0, block};
    work.mac = work.keyed;
    Sha1Add(&work.mac.inner, salt, saltLength);
    Sha1Add(&work.mac.inner, blockNumber, 4);
    HmacFinish(&work.mac, work.u);
    memcpy(work.sum, work.u, kSha1DigestSize);
    for (uint32_t i = 1; i < iterations; i++) {
      work.mac = work.keyed;
      Sha1Add(&work.mac.inner, work.u, kSha1DigestSize);
      HmacFinish(&work.mac, work.u);
      for (int j = 0; j < kSha1DigestSize; j++) work.sum[j] ^= work.u[j];
    }
    uint32_t piece = length < kSha1DigestSize ? length : kSha1DigestSize;
    memcpy(key, work.sum, piece);
    key += piece;
    length -= piece;
  }
  ClearSecret(&work, sizeof work);
}
