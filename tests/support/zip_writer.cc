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

static void Put64(std::string* out, uint64_t value) {
  Put32(out, (uint32_t)value);
  Put32(out, (uint32_t)(value >> 32));
}

std::string DeflateRaw(const std::string& data, int level) {
  z_stream stream;
  memset(&stream, 0, sizeof stream);
  deflateInit2(&stream, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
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
    return (uint32_t)crc32(reg ^ 0xFFFFFFFFu, &byte, 1) ^ 0xFFFFFFFFu;
  }
  void Update(uint8_t plain) {
    keys[0] = Crc(keys[0], plain);
    keys[1] = (keys[1] + (keys[0] & 0xFF)) * 134775813u + 1;
    keys[2] = Crc(keys[2], (uint8_t)(keys[1] >> 24));
  }
  uint8_t Encrypt(uint8_t plain) {
    uint16_t t = (uint16_t)(keys[2] | 2);
    uint8_t cipher = plain ^ (uint8_t)(((uint32_t)t * (t ^ 1)) >> 8);
    Update(plain);
    return cipher;
  }
};

static std::string Encrypt(const ZipEntryRecipe& entry, const std::string& data,
                           uint32_t crc) {
  Cipher cipher;
  for (char c : entry.password) cipher.Update((uint8_t)c);
  std::string header = "0123456789a";
  header.push_back((char)(entry.descriptor ? entry.dosTime >> 8 : crc >> 24));
  std::string out;
  for (char c : header + data) out.push_back((char)cipher.Encrypt((uint8_t)c));
  return out;
}

// WinZip AES with the program's own cipher: the decoder's tests pin it to
// published vectors and to 7-Zip's output. The salt is fixed.
static std::string EncryptAes(const ZipEntryRecipe& entry, std::string data) {
  std::string salt = NoiseBytes((size_t)WinZipAesSaltLength(entry.aesStrength), 7);
  uint8_t check[kPasswordCheckSize], code[kAuthenticationCodeSize];
  WinZipAes stream;
  StartWinZipAes(&stream, (const uint8_t*)entry.password.data(),
                 (uint32_t)entry.password.size(), entry.aesStrength,
                 (const uint8_t*)salt.data(), check);
  WinZipAesEncrypt(&stream, (uint8_t*)&data[0], (uint32_t)data.size());
  FinishWinZipAes(&stream, code);
  return salt + std::string((char*)check, sizeof check) + data +
         std::string((char*)code, sizeof code);
}

static bool IsAes(const ZipEntryRecipe& entry) {
  return entry.aesStrength != 0 && !entry.password.empty();
}

// AE-2 stores no CRC.
static uint32_t EntryCrc(const ZipEntryRecipe& entry) {
  if (entry.crcOverride) return entry.crc;
  return IsAes(entry) && entry.aesVersion == 2 ? 0 : Crc32Of(entry.data);
}

std::string EntryPayload(const ZipEntryRecipe& entry) {
  std::string data = entry.compressedOverride ? entry.compressed
                     : entry.method == 8      ? DeflateRaw(entry.data)
                                              : entry.data;
  if (IsAes(entry)) return EncryptAes(entry, data);
  if (!entry.password.empty()) data = Encrypt(entry, data, EntryCrc(entry));
  return data;
}

// What the headers hold of an AES entry: method 99, and its field after any
// other extra data.
static ZipEntryRecipe HeaderView(const ZipEntryRecipe& entry) {
  if (!IsAes(entry)) return entry;
  ZipEntryRecipe view = entry;
  view.method = kWinZipAesMethod;
  view.extra += std::string("\x01\x99\x07\x00", 4);
  view.extra += {(char)entry.aesVersion, 0, 'A', 'E', (char)entry.aesStrength,
                 (char)entry.method, 0};
  return view;
}

static uint16_t GeneralFlags(const ZipEntryRecipe& entry) {
  return (uint16_t)((entry.password.empty() ? 0 : 1) | (entry.descriptor ? 8 : 0) |
                    (entry.utf8Name ? 0x800 : 0));
}

std::string Zip64SizesField(uint64_t uncompressedSize, uint64_t compressedSize) {
  std::string field;
  Put16(&field, 1);
  Put16(&field, 16);
  Put64(&field, uncompressedSize);
  Put64(&field, compressedSize);
  return field;
}

static std::string EntryExtra(const ZipEntryRecipe& entry, uint32_t compressedSize) {
  if (!entry.zip64) return entry.extra;
  return Zip64SizesField(entry.data.size(), compressedSize) + entry.extra;
}

// The fields local and central headers share, from the method on.
static void PutCommonFields(std::string* out, const ZipEntryRecipe& entry,
                            uint32_t crc, uint32_t compressedSize) {
  Put16(out, (uint32_t)entry.method);
  Put16(out, entry.dosTime);
  Put16(out, entry.dosDate);
  Put32(out, crc);
  Put32(out, entry.zip64 ? 0xFFFFFFFFu : compressedSize);
  Put32(out, entry.zip64 ? 0xFFFFFFFFu : (uint32_t)entry.data.size());
  Put16(out, (uint32_t)entry.name.size());
  Put16(out, (uint32_t)EntryExtra(entry, compressedSize).size());
}

std::string WithZip64EndRecords(const std::string& archive, uint32_t base) {
  size_t end = archive.rfind(std::string("PK\x05\x06", 4));
  const uint8_t* record = (const uint8_t*)archive.data() + end;
  std::string records = "PK\x06\x06";
  Put64(&records, 44);
  Put16(&records, 45);
  Put16(&records, 45);
  Put32(&records, 0);
  Put32(&records, 0);
  Put64(&records, ReadLittle16(record + 8));
  Put64(&records, ReadLittle16(record + 10));
  Put64(&records, ReadLittle32(record + 12));
  Put64(&records, ReadLittle32(record + 16));
  records += "PK\x06\x07";
  Put32(&records, 0);
  Put64(&records, base + end);
  Put32(&records, 1);
  return archive.substr(0, end) + records + archive.substr(end);
}

std::string BuildZip(const std::vector<ZipEntryRecipe>& entries, bool withDirectory,
                     const std::string& comment, uint32_t base) {
  std::string archive, directory;
  for (const ZipEntryRecipe& recipe : entries) {
    uint32_t offset = base + (uint32_t)archive.size();
    std::string payload = EntryPayload(recipe);
    const ZipEntryRecipe entry = HeaderView(recipe);
    uint32_t crc = EntryCrc(entry);
    archive += "PK\x03\x04";
    Put16(&archive, 20);
    Put16(&archive, GeneralFlags(entry));
    PutCommonFields(&archive, entry, entry.localCrcZero ? 0 : crc,
                    (uint32_t)payload.size());
    archive += entry.name + EntryExtra(entry, (uint32_t)payload.size()) + payload;
    if (entry.descriptor) {
      archive += "PK\x07\x08";
      Put32(&archive, crc);
      if (entry.zip64) {
        Put64(&archive, payload.size());
        Put64(&archive, entry.data.size());
      } else {
        Put32(&archive, (uint32_t)payload.size());
        Put32(&archive, (uint32_t)entry.data.size());
      }
    }
    directory += "PK\x01\x02";
    Put16(&directory, (uint32_t)(entry.madeByHost << 8 | 20));
    Put16(&directory, 20);
    Put16(&directory, GeneralFlags(entry));
    PutCommonFields(&directory, entry, crc, (uint32_t)payload.size());
    Put16(&directory, 0);  // comment
    Put16(&directory, 0);  // disk
    Put16(&directory, 0);  // internal attributes
    Put32(&directory, 0);  // external attributes
    Put32(&directory, offset);
    directory += entry.name + EntryExtra(entry, (uint32_t)payload.size());
  }
  if (!withDirectory) return archive;
  uint32_t directoryOffset = base + (uint32_t)archive.size();
  archive += directory + "PK\x05\x06";
  Put16(&archive, 0);
  Put16(&archive, 0);
  Put16(&archive, (uint32_t)entries.size());
  Put16(&archive, (uint32_t)entries.size());
  Put32(&archive, (uint32_t)directory.size());
  Put32(&archive, directoryOffset);
  Put16(&archive, (uint32_t)comment.size());
  return archive + comment;
}

std::string TextBytes(size_t size, uint32_t seed) {
  static const char* const kWords[] = {"archive ", "folder ", "deflate ",
                                       "entry ", "window\n", "block ", "zip "};
  std::string out;
  uint32_t state = seed;
  while (out.size() < size) {
    state = state * 1103515245u + 12345u;
    out += kWords[(state >> 16) % 7];
  }
  out.resize(size);
  return out;
}

std::string NoiseBytes(size_t size, uint32_t seed) {
  std::string out(size, '\0');
  uint32_t state = seed;
  for (char& c : out) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    c = (char)(state >> 24);
  }
  return out;
}
