/*
 * Writes and reads WinZip AES entry data for the builder. An AesEncryptor serves one entry: its
 * constructor draws a salt and starts the stream, Header() gives what precedes the data,
 * EncryptInPlace runs over the data in order, and Code() gives what follows them. AesExtraField
 * builds the matching extra field. EncryptionName, WhyAesEntryRefused and EncryptionHeaderBytes
 * all go through FindAesField, so they agree on which fields count.
 */
#include "builder/aes_encrypt.h"

#include "base/clear_secret.h"
#include "builder/build_error.h"
#include "builder/host_os.h"
#include "builder/traditional_encrypt.h"
#include "builder/little_endian.h"

namespace {

const uint16_t kAe2 = 2;     // no CRC stored: the code stands for it

}  // namespace

bool ParseEncryptionScheme(const std::string& name, EncryptionScheme* scheme) {
  if (name == "aes256") {
    *scheme = EncryptionScheme::kAes256;
  } else if (name == "zipcrypto") {
    *scheme = EncryptionScheme::kZipCrypto;
  } else {
    return false;
  }
  return true;
}

// The salt goes into header_ first because StartWinZipAes reads it from there; the check value is
// appended only afterwards, so header_ is the salt followed by the check.
AesEncryptor::AesEncryptor(const std::string& password)
    : header_(SystemRandomBytes(WinZipAesSaltLength(kWinZipAesStrength))) {
  uint8_t check[kPasswordCheckSize];
  StartWinZipAes(&stream_, reinterpret_cast<const uint8_t*>(password.data()),
                 static_cast<uint32_t>(password.size()), kWinZipAesStrength,
                 reinterpret_cast<const uint8_t*>(header_.data()), check);
  header_.append(reinterpret_cast<const char*>(check), sizeof check);
}

AesEncryptor::~AesEncryptor() { ClearSecret(&stream_, sizeof stream_); }

void AesEncryptor::EncryptInPlace(char* data, size_t size) {
  WinZipAesEncrypt(&stream_, reinterpret_cast<uint8_t*>(data),
                   static_cast<uint32_t>(size));
}

// Call after the last EncryptInPlace, since this code goes after all of the entry's data.
std::string AesEncryptor::Code() {
  uint8_t code[kAuthenticationCodeSize];
  FinishWinZipAes(&stream_, code);
  return std::string(reinterpret_cast<const char*>(code), sizeof code);
}

std::string AesExtraField(uint16_t method) {
  // Offsets 0 and 2 hold the field's id and body length; the body holds the version at 4, "AE" at
  // 6, the strength at 8 and the inner method at 9, the layout FindAesField checks.
  std::string field(4 + kWinZipAesExtraSize, '\0');
  Put16(field, 0, kWinZipAesExtraId);
  Put16(field, 2, kWinZipAesExtraSize);
  Put16(field, 4, kAe2);
  field[6] = 'A';
  field[7] = 'E';
  field[8] = static_cast<char>(kWinZipAesStrength);
  Put16(field, 9, method);
  return field;
}

// Field by field; a field that claims more than is left ends the search.
bool FindAesField(const std::string& extra, AesField* field) {
  // Each field is a 4-byte head of id and body length, then the body. A field with the AES id but
  // a bad version, mark or strength is passed over, so a later valid one still counts.
  for (size_t at = 0; at + 4 <= extra.size();) {
    size_t size = Get16(extra, at + 2);
    if (size > extra.size() - at - 4) return false;
    if (Get16(extra, at) == kWinZipAesExtraId && size == kWinZipAesExtraSize) {
      int version = Get16(extra, at + 4), strength = static_cast<uint8_t>(extra[at + 8]);
      if (version >= 1 && version <= 2 && extra.compare(at + 6, 2, "AE") == 0 &&
          strength >= 1 && strength <= 3) {
        *field = AesField{version, strength, Get16(extra, at + 9)};
        return true;
      }
    }
    at += 4 + size;
  }
  return false;
}

std::string EncryptionName(uint16_t flags, uint16_t method,
                           const std::string& extra) {
  if (!(flags & 1)) return "no";
  AesField field;
  if (method != kWinZipAesMethod) return "ZipCrypto";
  if (!FindAesField(extra, &field)) return "unknown";
  // Strength 1, 2 or 3 gives 128, 192 or 256 bits; strength 3 at version 2 reads "AES-256 AE-2".
  return "AES-" + std::to_string(64 + 64 * field.strength) + " AE-" +
         std::to_string(field.version);
}

std::string WhyAesEntryRefused(const std::string& extra, uint64_t compressedSize) {
  AesField field;
  if (!FindAesField(extra, &field)) {
    return "uses compression method 99 without a WinZip AES field the "
           "self-extractor understands";
  }
  uint32_t overhead = WinZipAesOverhead(field.strength);
  if (compressedSize < overhead) {
    return "is AES-encrypted but too short for its salt, check value and "
           "authentication code";
  }
  // An entry whose compressed size is exactly the overhead has no data to decode, so any inner
  // method passes.
  if (compressedSize > overhead && field.method != 0 && field.method != 8) {
    return "uses compression method " + std::to_string(field.method) +
           " inside its AES encryption, which the self-extractor cannot decode";
  }
  return "";
}

uint64_t EncryptionHeaderBytes(uint16_t method, const std::string& extra) {
  AesField field;
  // An AES-method entry without a valid field falls back to kEncryptionHeaderSize.
  if (method == kWinZipAesMethod && FindAesField(extra, &field))
    return static_cast<uint64_t>(WinZipAesSaltLength(field.strength) + kPasswordCheckSize);
  return kEncryptionHeaderSize;
}
