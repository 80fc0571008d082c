/*
 * Tests the traditional ZIP decryptor on an entry made by another tool, on wrong passwords and
 * check bytes, and on decryption split across calls. Each test builds the CRC table first, because
 * InitKeys needs it.
 */
#include "decode/zip_crypto.h"

#include <string.h>

#include <string>

#include <gtest/gtest.h>

#include "decode/crc32.h"

// An entry Info-ZIP zip 3.0 encrypted with the password "secret": stored,
// with a data descriptor, so its check byte is the high byte of its time.
const uint8_t kInfoZipEntry[25] = {0x7a, 0xe4, 0xa6, 0xfe, 0x68, 0x91, 0xe5,
                                   0x56, 0x4c, 0x66, 0xc7, 0x16, 0x5f, 0xed,
                                   0xfe, 0x84, 0x75, 0xfe, 0xec, 0xa8, 0x8b,
                                   0xd4, 0xf6, 0x4e, 0xdd};
const uint8_t kInfoZipCheckByte = 0xa8;  // the entry's DOS time was 0xa859

TEST(ZipCrypto, DecryptsWhatInfoZipEncrypted) {
  BuildCrcTable();
  uint8_t entry[25];
  // DecryptBuffer works in place, so the const sample is copied before use.
  memcpy(entry, kInfoZipEntry, sizeof entry);
  ZipDecryptor keys;
  ASSERT_TRUE(CheckEncryptionHeader(&keys, "secret", entry, kInfoZipCheckByte));
  // The 25 bytes are the 12-byte encryption header followed by 13 stored data bytes. The keys left
  // by the header check carry on straight into the data.
  DecryptBuffer(&keys, entry + kEncryptionHeaderSize, 13);
  EXPECT_EQ(std::string((char*)entry + 12, 13), "hello, world\n");
}

TEST(ZipCrypto, HeaderCheckRefusesAnotherPasswordOrCheckByte) {
  BuildCrcTable();
  struct Case { const char* password; uint8_t checkByte; bool passes; } cases[] = {
      {"secret", kInfoZipCheckByte, true},
      {"Secret", kInfoZipCheckByte, false},
      {"", kInfoZipCheckByte, false},
      {"secret", kInfoZipCheckByte ^ 1, false},
  };
  // Each case gets fresh keys and a fresh copy of the header, because the check decrypts the
  // header in place.
  for (const Case& c : cases) {
    uint8_t header[kEncryptionHeaderSize];
    memcpy(header, kInfoZipEntry, sizeof header);
    ZipDecryptor keys;
    EXPECT_EQ(c.passes, CheckEncryptionHeader(&keys, c.password, header, c.checkByte))
        << c.password << " " << (int)c.checkByte;
  }
}

TEST(ZipCrypto, DecryptingInPiecesEqualsDecryptingAtOnce) {
  BuildCrcTable();
  uint8_t whole[100], pieces[100];
  for (int i = 0; i < 100; i++) whole[i] = pieces[i] = (uint8_t)(i * 37);
  ZipDecryptor keys;
  InitKeys(&keys, "secret");
  DecryptBuffer(&keys, whole, 100);
  InitKeys(&keys, "secret");
  // The keys held in the struct let the second call continue where the first stopped, so an uneven
  // 33/67 split must match one 100-byte call.
  DecryptBuffer(&keys, pieces, 33);
  DecryptBuffer(&keys, pieces + 33, 67);
  EXPECT_EQ(0, memcmp(whole, pieces, 100));
}
