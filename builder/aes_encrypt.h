// WinZip AES for the builder: writing AES-256 (AE-2) entries, and reading
// the AES field of entries that 7-Zip or WinZip wrote. The cipher, hashes
// and key derivation are the self-extractor's own (stub/decode).
#pragma once

#include <stdint.h>

#include <string>

#include "decode/winzip_aes.h"

const int kWinZipAesStrength = 3;  // AES-256, the strength the builder writes

enum class EncryptionScheme {
  kAes256,    // WinZip AES-256, AE-2: the default of --encrypt
  kZipCrypto  // the traditional scheme, for readers that know only that
};

// "aes256" or "zipcrypto"; false for any other name.
bool ParseEncryptionScheme(const std::string& name, EncryptionScheme* scheme);

// One entry's AES-256 encryption: a fresh random salt, keys derived from the
// password, the data encrypted chunk by chunk, the code after them.
class AesEncryptor {
 public:
  explicit AesEncryptor(const std::string& password);
  ~AesEncryptor();
  // The salt and the password check value, which go before the data.
  const std::string& Header() const { return header_; }
  void EncryptInPlace(char* data, size_t size);
  // The 10-byte authentication code, which goes after the data.
  std::string Code();

 private:
  WinZipAes stream_;
  std::string header_;
};

// The extra field of an AE-2, AES-256 entry whose data are `method` (0 or 8)
// inside.
std::string AesExtraField(uint16_t method);

// An entry's AES field as the self-extractor reads it.
struct AesField {
  int version;      // 1 (AE-1) or 2 (AE-2)
  int strength;     // 1, 2, 3: AES-128, -192, -256
  uint16_t method;  // the method inside
};

// Finds a valid AES field in an entry's local extra field, reading it the
// way the self-extractor does.
bool FindAesField(const std::string& extra, AesField* field);

// What --list shows for an entry's encryption: "no", "ZipCrypto" or
// "AES-256" and the like, from its flags, method and local extra field.
std::string EncryptionName(uint16_t flags, uint16_t method,
                           const std::string& extra);

// "" when the self-extractor can decrypt an encrypted method-99 entry with
// this local extra field and compressed size (salt, check value and code
// included), else why not.
std::string WhyAesEntryRefused(const std::string& extra, uint64_t compressedSize);

// What the self-extractor reads at once before an encrypted entry's data,
// from the entry's local method and extra field: an AES entry's salt and
// check value, or the traditional 12-byte header.
uint64_t EncryptionHeaderBytes(uint16_t method, const std::string& extra);
