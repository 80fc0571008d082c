// Traditional PKWARE ZIP encryption, the scheme the self-extractor decrypts.
// Each entry's data is preceded by a 12-byte header, encrypted with the
// rest: 11 random bytes and a check byte, the high byte of the entry's
// CRC-32 (the writer knows the CRC before it writes, so no data descriptor
// is needed and bit 3 stays clear).
#pragma once

#include <stdint.h>

#include <string>

const size_t kEncryptionHeaderSize = 12;

class TraditionalEncryptor {
 public:
  // Keys set from `password`, ready for one entry.
  explicit TraditionalEncryptor(const std::string& password);

  // The encrypted 12-byte header for an entry with this CRC-32; `random`
  // supplies the first 11 bytes. Call once, before EncryptInPlace.
  std::string Header(uint32_t crc, const std::string& random);
  void EncryptInPlace(char* data, size_t size);

 private:
  void UpdateKeys(uint8_t plain);
  uint8_t KeyStreamByte() const;

  uint32_t keys_[3];
};

// 11 bytes from the system's random source, for Header.
std::string RandomHeaderBytes();
