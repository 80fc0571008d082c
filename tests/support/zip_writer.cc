/*
 * Builds ZIP archives in memory for the tests, with stored, deflated, traditionally encrypted or
 * WinZip AES entries and deliberate defects. For each recipe, BuildZip takes the payload from
 * EntryPayload (compressed, then encrypted), the header fields from HeaderView, which rewrites an
 * AES entry's method and extra data, and the CRC from EntryCrc; it appends the local header,
 * payload and optional descriptor, and collects the central record. The directory and end record
 * follow unless withDirectory is false, with offsets shifted by base so they are right when the
 * archive follows a prefix of that length. TextBytes and NoiseBytes give repeatable compressible
 * and incompressible data for a seed.
 */
#include "tests/support/zip_writer.h"

#include <string.h>
#include <zlib.h>

#include "base/byte_order.h"
#include "decode/winzip_aes.h"

static void Put16(std::string* out, uint32_t value) {
  uint8_t field[2];
  WriteLittle16(field, (uint16_t)value);
  out->append((const char*)field, 2);
}

static void Put32(std::string* out, uint32_t value) {
  uint8_t field[4];
  WriteLittle32(field, value);
  out->append((const char*)field, 4);
}

std::string DeflateRaw(const std::string& data, int level) {
  z_stream stream;
  memset(&stream, 0, sizeof stream);
  // Negative window bits make zlib write raw deflate data with no zlib header or trailer, as ZIP
  // entries hold it.
  deflateInit2(&stream, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  // deflateBound is the largest output for this input, so one Z_FINISH call fits it all; the size
  // is then cut to what was written.
  std::string out(deflateBound(&stream, data.size()) + 16, '\0');
  stream.next_in = (Bytef*)data.data();
  stream.avail_in = (uInt)data.size();
  stream.next_out = (Bytef*)&out[0];
  stream.avail_out = (uInt)out.size();
  deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

uint32_t Crc32Of(const std::string& data) {
  return (uint32_t)crc32(0, (const Bytef*)data.data(), (uInt)data.size());
}

// The traditional cipher, written out here on its own so that the tests do
// not check the program's decryption against itself.
struct Cipher {
  uint32_t keys[3] = {0x12345678u, 0x23456789u, 0x34567890u};
  static uint32_t Crc(uint32_t reg, uint8_t byte) {
    // zlib's crc32 inverts the register before and after; the two XORs undo that, leaving one raw
    // CRC step on reg.
    return (uint32_t)crc32(reg ^ 0xFFFFFFFFu, &byte, 1) ^ 0xFFFFFFFFu;
  }
  void Update(uint8_t plain) {
    keys[0] = Crc(keys[0], plain);
    // keys[1] takes the low byte of keys[0], then the multiply and +1, all modulo 2^32.
    keys[1] = (keys[1] + (keys[0] & 0xFF)) * 134775813u + 1;
    keys[2] = Crc(keys[2], (uint8_t)(keys[1] >> 24));
  }
  uint8_t Encrypt(uint8_t plain) {
    // The keystream byte comes from keys[2]; the keys are then updated with the plain byte, not
    // the cipher byte.
    uint16_t t = (uint16_t)(keys[2] | 2);
    uint8_t cipher = plain ^ (uint8_t)(((uint32_t)t * (t ^ 1)) >> 8);
    Update(plain);
    return cipher;
  }
};

static std::string Encrypt(const ZipEntryRecipe& entry, const std::string& data,
                           uint32_t crc) {
  Cipher cipher;
  // The keys start from their fixed values and take in each password byte in turn.
  for (char c : entry.password) cipher.Update((uint8_t)c);
  std::string header = "0123456789a";
  // Eleven fixed bytes and a check byte make the 12-byte encryption header; with a data descriptor
  // the check is the high byte of the DOS time, else the high byte of the CRC.
  header.push_back((char)(entry.descriptor ? entry.dosTime >> 8 : crc >> 24));
  std::string out;
  for (char c : header + data) out.push_back((char)cipher.Encrypt((uint8_t)c));
  return out;
}

// WinZip AES with the program's own cipher: the decoder's tests pin it to
// published vectors and to 7-Zip's output. The salt is fixed.
static std::string EncryptAes(const ZipEntryRecipe& entry, std::string data) {
  // The salt is NoiseBytes with seed 7 at the length the strength needs, so each build of an entry
  // gives the same bytes.
  std::string salt = NoiseBytes((size_t)WinZipAesSaltLength(entry.aesStrength), 7);
  uint8_t check[kPasswordCheckSize], code[kAuthenticationCodeSize];
  WinZipAes stream;
  StartWinZipAes(&stream, (const uint8_t*)entry.password.data(),
                 (uint32_t)entry.password.size(), entry.aesStrength,
                 (const uint8_t*)salt.data(), check);
  WinZipAesEncrypt(&stream, (uint8_t*)&data[0], (uint32_t)data.size());
  FinishWinZipAes(&stream, code);
  // The payload is salt, password check, encrypted data, then the authentication code.
  return salt + std::string((char*)check, sizeof check) + data +
         std::string((char*)code, sizeof code);
}

static bool IsAes(const ZipEntryRecipe& entry) {
  // An AES strength with an empty password gives an unencrypted entry.
  return entry.aesStrength != 0 && !entry.password.empty();
}

// AE-2 stores no CRC.
static uint32_t EntryCrc(const ZipEntryRecipe& entry) {
  // crcOverride stores the given CRC for a test that needs a wrong one.
  if (entry.crcOverride) return entry.crc;
  return IsAes(entry) && entry.aesVersion == 2 ? 0 : Crc32Of(entry.data);
}

std::string EntryPayload(const ZipEntryRecipe& entry) {
  // The override takes raw bytes for a test as given; else method 8 is deflated here and any other
  // method stored as is.
  std::string data = entry.compressedOverride ? entry.compressed
                     : entry.method == 8      ? DeflateRaw(entry.data)
                                              : entry.data;
  if (IsAes(entry)) return EncryptAes(entry, data);
  // The traditional cipher needs the CRC first, for the header's check byte.
  if (!entry.password.empty()) data = Encrypt(entry, data, EntryCrc(entry));
  return data;
}

// What the headers hold of an AES entry: method 99, and its field after any
// other extra data.
static ZipEntryRecipe HeaderView(const ZipEntryRecipe& entry) {
  // Entries without AES keep their own method and extra data.
  if (!IsAes(entry)) return entry;
  ZipEntryRecipe view = entry;
  view.method = kWinZipAesMethod;
  view.extra += std::string("\x01\x99\x07\x00", 4);
  // Seven data bytes: the AE version, the vendor letters, the strength, and the method the data
  // was compressed with, kept from the recipe.
  view.extra += {(char)entry.aesVersion, 0, 'A', 'E', (char)entry.aesStrength,
                 (char)entry.method, 0};
  return view;
}

static uint16_t GeneralFlags(const ZipEntryRecipe& entry) {
  // Bit 0 marks encryption, bit 3 a data descriptor, bit 11 a UTF-8 name.
  return (uint16_t)((entry.password.empty() ? 0 : 1) | (entry.descriptor ? 8 : 0) |
                    (entry.utf8Name ? 0x800 : 0));
}

// The fields local and central headers share, from the method on.
static void PutCommonFields(std::string* out, const ZipEntryRecipe& entry,
                            uint32_t crc, uint32_t compressedSize) {
  Put16(out, (uint32_t)entry.method);
  Put16(out, entry.dosTime);
  Put16(out, entry.dosDate);
  Put32(out, crc);
  Put32(out, compressedSize);
  // The uncompressed size is taken from the recipe's plain data, whatever the payload became.
  Put32(out, (uint32_t)entry.data.size());
  Put16(out, (uint32_t)entry.name.size());
  Put16(out, (uint32_t)entry.extra.size());
}

std::string BuildZip(const std::vector<ZipEntryRecipe>& entries, bool withDirectory,
                     const std::string& comment, uint32_t base) {
  std::string archive, directory;
  for (const ZipEntryRecipe& recipe : entries) {
    uint32_t offset = base + (uint32_t)archive.size();
    std::string payload = EntryPayload(recipe);
    const ZipEntryRecipe entry = HeaderView(recipe);
    // The CRC comes from the header view, which keeps the recipe's AES settings, so an AE-2 entry
    // still gets 0.
    uint32_t crc = EntryCrc(entry);
    archive += "PK\x03\x04";
    Put16(&archive, 20);
    Put16(&archive, GeneralFlags(entry));
    // localCrcZero zeroes the CRC in the local header only; the descriptor and the central record
    // keep the real one.
    PutCommonFields(&archive, entry, entry.localCrcZero ? 0 : crc,
                    (uint32_t)payload.size());
    archive += entry.name + entry.extra + payload;
    if (entry.descriptor) {
      archive += "PK\x07\x08";
      Put32(&archive, crc);
      Put32(&archive, (uint32_t)payload.size());
      Put32(&archive, (uint32_t)entry.data.size());
    }
    directory += "PK\x01\x02";
    // The high byte of version made by names the host from the recipe; 20 is the version in both
    // bytes.
    Put16(&directory, (uint32_t)(entry.madeByHost << 8 | 20));
    Put16(&directory, 20);
    Put16(&directory, GeneralFlags(entry));
    PutCommonFields(&directory, entry, crc, (uint32_t)payload.size());
    Put16(&directory, 0);  // comment
    Put16(&directory, 0);  // disk
    Put16(&directory, 0);  // internal attributes
    Put32(&directory, 0);  // external attributes
    // The local header's offset, plus base, as measured before its bytes were appended.
    Put32(&directory, offset);
    directory += entry.name + entry.extra;
  }
  // Without a directory only the local entries come back, with no end record.
  if (!withDirectory) return archive;
  uint32_t directoryOffset = base + (uint32_t)archive.size();
  archive += directory + "PK\x05\x06";
  Put16(&archive, 0);
  Put16(&archive, 0);
  // Entry counts on this disk and in total are the same; more than 0xFFFF entries would not fit
  // these fields.
  Put16(&archive, (uint32_t)entries.size());
  Put16(&archive, (uint32_t)entries.size());
  Put32(&archive, (uint32_t)directory.size());
  Put32(&archive, directoryOffset);
  // The comment length goes in the last field and the comment bytes follow the end record.
  Put16(&archive, (uint32_t)comment.size());
  return archive + comment;
}

std::string TextBytes(size_t size, uint32_t seed) {
  static const char* const kWords[] = {"archive ", "folder ", "deflate ",
                                       "entry ", "window\n", "block ", "zip "};
  std::string out;
  uint32_t state = seed;
  while (out.size() < size) {
    // A linear congruential step; bits 16 and up pick one of the 7 words, so a seed always gives
    // the same text.
    state = state * 1103515245u + 12345u;
    out += kWords[(state >> 16) % 7];
  }
  // The word stream is cut at exactly size, possibly mid-word.
  out.resize(size);
  return out;
}

std::string NoiseBytes(size_t size, uint32_t seed) {
  std::string out(size, '\0');
  uint32_t state = seed;
  for (char& c : out) {
    // An xorshift step; the top byte of the new state becomes each output byte.
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    c = (char)(state >> 24);
  }
  return out;
}
