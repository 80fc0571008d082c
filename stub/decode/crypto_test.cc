// Known-answer tests of the AES, SHA-1, HMAC and PBKDF2 code behind WinZip
// AES entries, from their published test vectors, and an entry 7-Zip made.
#include <string.h>

#include <string>

#include <gtest/gtest.h>

#include "decode/aes.h"
#include "decode/sha1.h"
#include "decode/winzip_aes.h"

// Turns hex digit pairs into raw bytes; a trailing odd digit is dropped, and any byte value, NUL
// included, survives because the result is a std::string.
static std::string FromHex(const char* hex) {
  std::string bytes;
  for (; hex[0] && hex[1]; hex += 2) {
    char pair[3] = {hex[0], hex[1], 0};
    // strtoul reads the two-digit pair in base 16; the third char ends it.
    bytes += (char)strtoul(pair, nullptr, 16);
  }
  return bytes;
}

// Uses lower-case digits, so results compare as text with the expected hex strings.
static std::string ToHex(const uint8_t* bytes, size_t length) {
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (size_t i = 0; i < length; i++) {
    hex += kDigits[bytes[i] >> 4];
    hex += kDigits[bytes[i] & 15];
  }
  return hex;
}

static const uint8_t* Bytes(const std::string& s) { return (const uint8_t*)s.data(); }

TEST(Aes, Fips197Vectors) {
  // Key lengths of 16, 24 and 32 bytes exercise the expansion for 10, 12 and 14 rounds (keyLength
  // / 4 + 6).
  struct Case { const char* key; const char* plain; const char* cipher; } cases[] = {
      // Appendix B, and Appendix C.1, C.2, C.3.
      {"2b7e151628aed2a6abf7158809cf4f3c", "3243f6a8885a308d313198a2e0370734",
       "3925841d02dc09fbdc118597196a0b32"},
      {"000102030405060708090a0b0c0d0e0f", "00112233445566778899aabbccddeeff",
       "69c4e0d86a7b0430d8cdb78070b4c55a"},
      {"000102030405060708090a0b0c0d0e0f1011121314151617",
       "00112233445566778899aabbccddeeff", "dda97ca4864cdfe06eaf70a0ec0d7191"},
      {"000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f",
       "00112233445566778899aabbccddeeff", "8ea2b7ca516745bfeafc49904b496089"},
  };
  for (const Case& c : cases) {
    std::string key = FromHex(c.key), block = FromHex(c.plain);
    AesKey aes;
    AesExpandKey(&aes, Bytes(key), (int)key.size());
    // block is a std::string; &block[0] gives its bytes writable, so the one block is encrypted in
    // place.
    AesEncryptBlock(&aes, (uint8_t*)&block[0]);
    EXPECT_EQ(c.cipher, ToHex(Bytes(block), 16)) << c.key;
  }
}

TEST(Sha1, Rfc3174Vectors) {
  // repeat feeds the same message that many times in separate Sha1Add calls, so the digest is of
  // the concatenation: a million single bytes for the "a" case and 640 bytes for the last.
  struct Case { std::string message; int repeat; const char* digest; } cases[] = {
      {"", 1, "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
      {"abc", 1, "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", 1,
       "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
      {"a", 1000000, "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
      {"0123456701234567012345670123456701234567012345670123456701234567", 10,
       "dea356a2cddd90c7a7ecedc5ebb563934f460452"},
  };
  for (const Case& c : cases) {
    Sha1 hash;
    Sha1Start(&hash);
    for (int i = 0; i < c.repeat; i++)
      Sha1Add(&hash, Bytes(c.message), (uint32_t)c.message.size());
    uint8_t digest[kSha1DigestSize];
    Sha1Finish(&hash, digest);
    EXPECT_EQ(c.digest, ToHex(digest, sizeof digest)) << c.message;
  }
}

TEST(HmacSha1, Rfc2202Vectors) {
  // Two cases use 80-byte keys, longer than SHA-1's 64-byte block, which HMAC hashes down before
  // use.
  struct Case { std::string key, data; const char* code; } cases[] = {
      {std::string(20, '\x0b'), "Hi There", "b617318655057264e28bc0b6fb378c8ef146be00"},
      {"Jefe", "what do ya want for nothing?", "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79"},
      {std::string(20, '\xaa'), std::string(50, '\xdd'),
       "125d7342b9ac11cd91a39af48aa17b4f63f175d3"},
      {FromHex("0102030405060708090a0b0c0d0e0f10111213141516171819"),
       std::string(50, '\xcd'), "4c9007f4026250c6bc8414f9bf50c86c2d7235da"},
      {std::string(20, '\x0c'), "Test With Truncation",
       "4c1a03424b55e07fe7f27be1d58bb9324a9a5a04"},
      {std::string(80, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
       "aa4ae5e15272d00e95705637ce8a3b55ed402112"},
      {std::string(80, '\xaa'),
       "Test Using Larger Than Block-Size Key and Larger Than One Block-Size Data",
       "e8e99d0f45237d786d6bbaa7965c7808bbff1a91"},
  };
  for (const Case& c : cases) {
    HmacSha1 mac;
    HmacStart(&mac, Bytes(c.key), (uint32_t)c.key.size());
    // The message goes into the state's inner hash directly, and HmacFinish then yields the code.
    Sha1Add(&mac.inner, Bytes(c.data), (uint32_t)c.data.size());
    uint8_t code[kSha1DigestSize];
    HmacFinish(&mac, code);
    EXPECT_EQ(c.code, ToHex(code, sizeof code)) << c.data;
  }
}

// RFC 6070, but for its case of 16,777,216 iterations.
TEST(Pbkdf2, Rfc6070Vectors) {
  // Outputs of 20, 25 and 16 bytes: 25 needs a second PBKDF2 block and 16 cuts the first one
  // short; the last case keeps its embedded NULs by giving std::string explicit lengths.
  struct Case { std::string password, salt; uint32_t iterations; const char* key; } cases[] = {
      {"password", "salt", 1, "0c0420aeb2698345cf5eac70bf2d83c965ad8ee6"},
      {"password", "salt", 2, "ea600e44311f192490414fa62d3027f05da0c066"},
      {"password", "salt", 4096, "4b26e5f19ecd8cad1b1bff6b7839d8b12183b633"},
      {"passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096,
       "3d2eec4fe41c849b80c8d83662c0e44a8b291a964cf2f07038"},
      {std::string("pass\0word", 9), std::string("sa\0lt", 5), 4096,
       "56fa6aa75548099dcc37d7f03425e0c3"},
  };
  for (const Case& c : cases) {
    std::string expected = FromHex(c.key);
    // The output buffer takes its length from the expected key, so each case asks for exactly as
    // many bytes as it checks.
    std::string key(expected.size(), '\0');
    DeriveKeyPbkdf2(Bytes(c.password), (uint32_t)c.password.size(), Bytes(c.salt),
                    (uint32_t)c.salt.size(), c.iterations, (uint8_t*)&key[0],
                    (uint32_t)key.size());
    EXPECT_EQ(c.key, ToHex(Bytes(key), key.size())) << c.password << c.iterations;
  }
}

// Entries 7-Zip 23 wrote (7zz a -tzip -mx0 -mem=AES128/192/256 -psecret) from
// a 51-byte file: salt, check value, encrypted data and code.
struct SevenZipEntry { int strength; const char* salt; const char* check;
                       const char* data; const char* code; };
// Strengths 1, 2 and 3 carry salts of 8, 12 and 16 bytes, the sizes WinZip AES gives AES-128, -192
// and -256.
const SevenZipEntry kSevenZipEntries[] = {
    {1, "af83753a73dc9783", "e875",
     "297eb34bc679ce5b97933adba476f0ad5687cbba633903cc488d86cdbad4464fe38518d2751abc613fc14f5515b31a987a6f22",
     "90ab16b43454c105f461"},
    {2, "fc5e0c7d4fe26b61a1aef9e2", "bfcf",
     "d052f1e8f837148981a9471b6dd59749a44f2a63a7d0cc2d7801949b2dea44faf29e4230113fc86fb69fe7bf5f2ddc753d98ba",
     "193d6d4440f3a8915967"},
    {3, "d2e4d2f8b7390dd790724dc5a598aaa6", "746c",
     "2b0b66dced15d898324292f425eb390fcdd4a9192608ba832095c0a79d099bdeb0324bb4d973188523daad00e8f5d014161ad1",
     "17f299cf1e3531a95a18"},
};
// This is 51 bytes without its NUL: three whole keystream blocks and three bytes over.
const char kSevenZipPlain[] = "Counter mode runs on past the first 16-byte block.\n";

TEST(WinZipAes, DecryptsWhat7ZipEncryptedInPieces) {
  for (const SevenZipEntry& e : kSevenZipEntries) {
    std::string salt = FromHex(e.salt), data = FromHex(e.data);
    WinZipAes stream;
    uint8_t check[kPasswordCheckSize];
    // All three use the same six-byte password, so only the salt and strength change the keys and
    // the two-byte check.
    StartWinZipAes(&stream, (const uint8_t*)"secret", 6, e.strength, Bytes(salt), check);
    EXPECT_EQ(e.check, ToHex(check, 2)) << e.strength;
    // Pieces that cut keystream blocks anywhere.
    uint8_t* bytes = (uint8_t*)&data[0];
    // Pieces of 5, 20 and 26 bytes end at offsets 5 and 25, both inside a block, so the stream
    // must carry its keystream position between calls.
    WinZipAesDecrypt(&stream, bytes, 5);
    WinZipAesDecrypt(&stream, bytes + 5, 20);
    WinZipAesDecrypt(&stream, bytes + 25, (uint32_t)data.size() - 25);
    EXPECT_EQ(kSevenZipPlain, data) << e.strength;
    uint8_t code[kAuthenticationCodeSize];
    // The code is taken only after all the bytes have passed through.
    FinishWinZipAes(&stream, code);
    EXPECT_EQ(e.code, ToHex(code, sizeof code)) << e.strength;
  }
}

TEST(WinZipAes, EncryptingGivesBack7ZipsBytes) {
  for (const SevenZipEntry& e : kSevenZipEntries) {
    std::string salt = FromHex(e.salt), data = kSevenZipPlain;
    WinZipAes stream;
    uint8_t check[kPasswordCheckSize], code[kAuthenticationCodeSize];
    StartWinZipAes(&stream, (const uint8_t*)"secret", 6, e.strength, Bytes(salt), check);
    WinZipAesEncrypt(&stream, (uint8_t*)&data[0], (uint32_t)data.size());
    // This is the same code as after decrypting the same encrypted bytes, so the code covers the
    // encrypted data whichever way the stream runs.
    FinishWinZipAes(&stream, code);
    EXPECT_EQ(e.data, ToHex(Bytes(data), data.size())) << e.strength;
    EXPECT_EQ(e.code, ToHex(code, sizeof code)) << e.strength;
  }
}

TEST(WinZipAes, CodesDifferingInAnyBitAreNotTheSame) {
  uint8_t a[kAuthenticationCodeSize] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  uint8_t b[kAuthenticationCodeSize];
  memcpy(b, a, sizeof b);
  EXPECT_TRUE(SameCode(a, b));
  // Each bit of b is flipped, checked, then flipped back on the next line, so every single-bit
  // difference over the whole code is tried on its own.
  for (int bit = 0; bit < 8 * kAuthenticationCodeSize; bit++) {
    b[bit / 8] ^= (uint8_t)(1 << bit % 8);
    EXPECT_FALSE(SameCode(a, b)) << bit;
    b[bit / 8] ^= (uint8_t)(1 << bit % 8);
  }
}
