/*
 * Implements traditional PKWARE ZIP encryption as a stream cipher over three 32-bit keys. The
 * constructor feeds the password through UpdateKeys; after that, each byte is XORed with
 * KeyStreamByte and the keys are advanced with the plaintext byte. Because the key stream carries
 * on from byte to byte, an entry's Header must be encrypted before its data, using the same
 * object.
 */
#include "builder/traditional_encrypt.h"

#include <zlib.h>

#include <random>

namespace {

// One byte step of CRC-32 through zlib's table, the key update the scheme defines.
uint32_t CrcByte(uint32_t crc, uint8_t byte) {
  static const z_crc_t* table = get_crc_table();
  return table[(crc ^ byte) & 0xFF] ^ (crc >> 8);
}

}  // namespace

TraditionalEncryptor::TraditionalEncryptor(const std::string& password)
    : keys_{0x12345678, 0x23456789, 0x34567890} {
  for (char c : password) UpdateKeys(static_cast<uint8_t>(c));
}

void TraditionalEncryptor::UpdateKeys(uint8_t plain) {
  keys_[0] = CrcByte(keys_[0], plain);
  // uint32_t arithmetic wraps modulo 2^32, as the scheme requires.
  keys_[1] = (keys_[1] + (keys_[0] & 0xFF)) * 134775813 + 1;
  keys_[2] = CrcByte(keys_[2], static_cast<uint8_t>(keys_[1] >> 24));
}

uint8_t TraditionalEncryptor::KeyStreamByte() const {
  uint32_t temp = (keys_[2] | 2) & 0xFFFF;
  return static_cast<uint8_t>((temp * (temp ^ 1)) >> 8);
}

void TraditionalEncryptor::EncryptInPlace(char* data, size_t size) {
  for (size_t i = 0; i < size; ++i) {
    uint8_t plain = static_cast<uint8_t>(data[i]);
    // The keys advance with the plaintext byte, which a decryptor also recovers, so both sides
    // stay in step.
    data[i] = static_cast<char>(plain ^ KeyStreamByte());
    UpdateKeys(plain);
  }
}

std::string TraditionalEncryptor::Header(uint32_t crc,
                                         const std::string& random) {
  // Too short a `random` is zero-padded to 11 bytes. The check byte follows: a CRC of 0xA1B2C3D4
  // gives 0xA1.
  std::string header = random.substr(0, kEncryptionHeaderSize - 1);
  header.resize(kEncryptionHeaderSize - 1, '\0');
  header.push_back(static_cast<char>(crc >> 24));
  EncryptInPlace(&header[0], header.size());
  return header;
}

std::string RandomHeaderBytes() {
  std::random_device source;
  std::string bytes;
  while (bytes.size() < kEncryptionHeaderSize - 1) {
    uint32_t word = source();
    // Each word yields up to 4 bytes, low byte first, so 11 bytes take three words and only three
    // bytes of the last.
    for (int i = 0; i < 4 && bytes.size() < kEncryptionHeaderSize - 1; ++i) {
      bytes.push_back(static_cast<char>(word >> (8 * i)));
    }
  }
  return bytes;
}
