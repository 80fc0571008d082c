#include "builder/folder_zip.h"

#include <zlib.h>

#include <algorithm>
#include <fstream>
#include <memory>

#include "base/sfx_format.h"
#include "builder/aes_encrypt.h"
#include "builder/build_error.h"
#include "builder/host_os.h"
#include "builder/little_endian.h"
#include "builder/name_encoding.h"
#include "builder/traditional_encrypt.h"
#include "builder/zip64.h"

namespace fs = std::filesystem;

namespace {

const uint16_t kVersionNeeded = 20;
const uint16_t kVersionMadeBy = 3 << 8 | 20;  // Unix, so unzip keeps modes
const uint32_t kDosFolderAttribute = 0x10;
const size_t kChunk = 1 << 16;

struct EntryRecord {
  uint16_t flags = 0;
  uint16_t method = kMethodStored;
  uint32_t crc = 0;
  uint64_t compressed = 0;
  uint64_t uncompressed = 0;
  uint64_t offset = 0;
  // Both sizes in a ZIP64 field, in the local header and the central record:
  // decided before the data, for a file whose data (and encryption header)
  // can reach 4 GiB.
  bool zip64 = false;
  std::string aesExtra;  // an AES entry's field, after any ZIP64 one
};

// The central record's ZIP64 values: the sizes of a ZIP64 entry, and the
// offset when it does not fit.
std::vector<uint64_t> CentralZip64Values(const EntryRecord& record) {
  std::vector<uint64_t> values;
  if (record.zip64) values = {record.uncompressed, record.compressed};
  if (Overflows(record.offset)) values.push_back(record.offset);
  return values;
}

std::string ExtraOf(const std::vector<uint64_t>& values) {
  return values.empty() ? "" : Zip64Extra(values);
}

// Version needed, flags, method, time, date, CRC-32, sizes, name size,
// extra size: the fields local and central headers share.
std::string CommonFields(const FolderEntry& entry, const EntryRecord& record,
                         const std::string& zip64Extra) {
  std::string fields(26, '\0');
  Put16(fields, 0, zip64Extra.empty() ? kVersionNeeded : kZip64Version);
  Put16(fields, 2, record.flags);
  Put16(fields, 4, record.method);
  Put16(fields, 6, entry.dosTime);
  Put16(fields, 8, entry.dosDate);
  Put32(fields, 10, record.crc);
  Put32(fields, 14, record.zip64 ? 0xFFFFFFFF : static_cast<uint32_t>(record.compressed));
  Put32(fields, 18, record.zip64 ? 0xFFFFFFFF : static_cast<uint32_t>(record.uncompressed));
  Put16(fields, 22, static_cast<uint16_t>(entry.name.size()));
  Put16(fields, 24, static_cast<uint16_t>(zip64Extra.size() + record.aesExtra.size()));
  return fields;
}

std::string LocalHeader(const FolderEntry& entry, const EntryRecord& record) {
  std::string extra =
      record.zip64 ? Zip64Extra({record.uncompressed, record.compressed}) : "";
  return std::string("PK\3\4", 4) + CommonFields(entry, record, extra) +
         entry.name + extra + record.aesExtra;
}

std::string CentralHeader(const FolderEntry& entry, const EntryRecord& record) {
  // comment size, disk, internal attributes (all 0), external attributes,
  // local header offset
  std::string tail(14, '\0');
  Put32(tail, 6, entry.mode << 16 | (entry.folder ? kDosFolderAttribute : 0));
  Put32(tail, 10, Field32(record.offset));
  std::string madeBy(2, '\0');
  Put16(madeBy, 0, kVersionMadeBy);
  std::string extra = ExtraOf(CentralZip64Values(record));
  return std::string("PK\1\2", 4) + madeBy + CommonFields(entry, record, extra) +
         tail + entry.name + extra + record.aesExtra;
}

// One entry's encryption, by either scheme.
struct EntryEncryption {
  std::unique_ptr<TraditionalEncryptor> traditional;
  std::unique_ptr<AesEncryptor> aes;
  void EncryptInPlace(char* data, size_t size) {
    if (traditional) traditional->EncryptInPlace(data, size);
    if (aes) aes->EncryptInPlace(data, size);
  }
};

class ZipFileWriter {
 public:
  ZipFileWriter(const ZipTarget& target, const std::string& password,
                EncryptionScheme scheme)
      : target_(target), password_(password), scheme_(scheme) {
    out_.open(target.path, std::ios::binary | std::ios::in | std::ios::out |
                               std::ios::trunc);
    if (!out_) throw SystemError(target.shownAs, "cannot create a file beside it");
  }

  void Add(const FolderEntry& entry);
  void Finish();

 private:
  // Reads the file once for its CRC-32, which the encryption header needs
  // before the data.
  uint32_t FileCrc(const FolderEntry& entry);
  // Each returns the bytes written at the current position, or, for Deflate,
  // 0 as soon as the output grows beyond the file's size: storing is better.
  uint64_t WriteDeflated(const FolderEntry& entry, const EntryRecord& record);
  uint64_t WriteStored(const FolderEntry& entry, const EntryRecord& record);
  // Streams the file's chunks through `each`; checks the file did not change.
  template <typename Each>
  void ReadChunks(const FolderEntry& entry, Each each);
  // Writes what goes before the data.
  EntryEncryption StartEncryption(uint32_t crc);
  // Writes what goes after them.
  void FinishEncryption(EntryEncryption& encryption);
  // The bytes encryption adds to a file's data.
  uint64_t EncryptionOverhead() const;
  void Write(const std::string& bytes);
  void WriteAt(uint64_t position, const std::string& bytes);

  ZipTarget target_;
  std::string password_;
  EncryptionScheme scheme_;
  std::fstream out_;
  uint64_t position_ = 0;
  std::string directory_;
  size_t count_ = 0;
};

template <typename Each>
void ZipFileWriter::ReadChunks(const FolderEntry& entry, Each each) {
  std::ifstream in(entry.path, std::ios::binary);
  if (!in) throw SystemError(TextOf(entry.path), "cannot open the file");
  std::vector<char> buffer(kChunk);
  uint64_t total = 0;
  bool more = true;
  while (more) {
    in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    if (in.bad()) throw SystemError(TextOf(entry.path), "cannot read the file");
    size_t got = static_cast<size_t>(in.gcount());
    total += got;
    more = got == buffer.size();
    if (!each(buffer.data(), got, !more)) return;
  }
  if (total != entry.size) {
    throw BuildError(TextOf(entry.path) + ": the file changed while it was read");
  }
}

uint32_t ZipFileWriter::FileCrc(const FolderEntry& entry) {
  uLong crc = crc32(0, Z_NULL, 0);
  ReadChunks(entry, [&](char* data, size_t size, bool) {
    crc = crc32(crc, reinterpret_cast<const Bytef*>(data),
                static_cast<uInt>(size));
    return true;
  });
  return static_cast<uint32_t>(crc);
}

EntryEncryption ZipFileWriter::StartEncryption(uint32_t crc) {
  EntryEncryption encryption;
  if (password_.empty()) return encryption;
  if (scheme_ == EncryptionScheme::kAes256) {
    encryption.aes = std::make_unique<AesEncryptor>(password_);
    Write(encryption.aes->Header());
  } else {
    encryption.traditional = std::make_unique<TraditionalEncryptor>(password_);
    Write(encryption.traditional->Header(crc, RandomHeaderBytes()));
  }
  return encryption;
}

void ZipFileWriter::FinishEncryption(EntryEncryption& encryption) {
  if (encryption.aes) Write(encryption.aes->Code());
}

uint64_t ZipFileWriter::EncryptionOverhead() const {
  if (password_.empty()) return 0;
  return scheme_ == EncryptionScheme::kAes256 ? WinZipAesOverhead(kWinZipAesStrength)
                                              : kEncryptionHeaderSize;
}

void ZipFileWriter::Write(const std::string& bytes) {
  out_.seekp(static_cast<std::streamoff>(position_));
  out_.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out_) throw SystemError(target_.shownAs, "cannot write the file");
  position_ += bytes.size();
}

void ZipFileWriter::WriteAt(uint64_t position, const std::string& bytes) {
  uint64_t end = position_;
  position_ = position;
  Write(bytes);
  position_ = end;
}

uint64_t ZipFileWriter::WriteStored(const FolderEntry& entry,
                                    const EntryRecord& record) {
  uint64_t start = position_;
  EntryEncryption encryption = StartEncryption(record.crc);
  ReadChunks(entry, [&](char* data, size_t size, bool) {
    encryption.EncryptInPlace(data, size);
    Write(std::string(data, size));
    return true;
  });
  FinishEncryption(encryption);
  return position_ - start;
}

uint64_t ZipFileWriter::WriteDeflated(const FolderEntry& entry,
                                      const EntryRecord& record) {
  uint64_t start = position_;
  EntryEncryption encryption = StartEncryption(record.crc);
  z_stream stream{};
  if (deflateInit2(&stream, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw BuildError("cannot start the Deflate compressor");
  }
  std::vector<char> output(kChunk);
  bool smaller = true;
  ReadChunks(entry, [&](char* data, size_t size, bool last) {
    stream.next_in = reinterpret_cast<Bytef*>(data);
    stream.avail_in = static_cast<uInt>(size);
    do {
      stream.next_out = reinterpret_cast<Bytef*>(output.data());
      stream.avail_out = static_cast<uInt>(output.size());
      deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH);
      size_t have = output.size() - stream.avail_out;
      encryption.EncryptInPlace(output.data(), have);
      Write(std::string(output.data(), have));
    } while (stream.avail_out == 0);
    smaller = stream.total_out < entry.size;
    return smaller;
  });
  deflateEnd(&stream);
  if (!smaller) return 0;
  FinishEncryption(encryption);
  return position_ - start;
}

void ZipFileWriter::Add(const FolderEntry& entry) {
  EntryRecord record;
  record.offset = position_;
  if (!IsPlainAscii(entry.name)) record.flags |= kUtf8NameFlag;
  if (!entry.folder) {
    record.uncompressed = entry.size;
    record.crc = FileCrc(entry);
    if (!password_.empty()) record.flags |= kEncryptedEntryFlag;
    record.zip64 = Overflows(entry.size + EncryptionOverhead());
    // Its length is the same for either method inside.
    if (!password_.empty() && scheme_ == EncryptionScheme::kAes256)
      record.aesExtra = AesExtraField(kMethodDeflate);
  }
  Write(LocalHeader(entry, record));
  uint64_t dataStart = position_;
  if (!entry.folder) {
    if (entry.size > 0) {
      record.method = kMethodDeflate;
      record.compressed = WriteDeflated(entry, record);
    }
    if (record.compressed == 0) {
      position_ = dataStart;
      record.method = kMethodStored;
      record.compressed = WriteStored(entry, record);
    }
    position_ = dataStart + record.compressed;
    // AE-2: method 99 outside, the real one in the field, no CRC.
    if (!record.aesExtra.empty()) {
      record.aesExtra = AesExtraField(record.method);
      record.method = kWinZipAesMethod;
      record.crc = 0;
    }
    WriteAt(record.offset, LocalHeader(entry, record));
  }
  directory_ += CentralHeader(entry, record);
  ++count_;
}

void ZipFileWriter::Finish() {
  uint64_t directoryOffset = position_;
  uint64_t size = directory_.size();
  // More than 65,535 entries, or a directory beyond 4 GiB, need the ZIP64
  // end records; the end record's fields then say all ones.
  bool zip64 = count_ > 0xFFFF || Overflows(size) || Overflows(directoryOffset);
  std::string end(22, '\0');
  end.replace(0, 4, "PK\5\6");
  Put16(end, 8, static_cast<uint16_t>(std::min<uint64_t>(count_, 0xFFFF)));
  Put16(end, 10, static_cast<uint16_t>(std::min<uint64_t>(count_, 0xFFFF)));
  Put32(end, 12, Field32(size));
  Put32(end, 16, Field32(directoryOffset));
  std::string records =
      zip64 ? Zip64EndRecords(count_, size, directoryOffset, directoryOffset + size)
            : "";
  Write(directory_ + records + end);
  out_.close();
  if (!out_) throw SystemError(target_.shownAs, "cannot write the file");
  // A file stored after a longer Deflate attempt at the end leaves bytes.
  std::error_code error;
  fs::resize_file(target_.path, position_, error);
  if (error) {
    throw BuildError(target_.shownAs + ": cannot write the file (" +
                     error.message() + ")");
  }
}

}  // namespace

void WriteFolderZip(const std::vector<FolderEntry>& entries,
                    const std::string& password, const ZipTarget& target,
                    EncryptionScheme scheme) {
  ZipFileWriter writer(target, password, scheme);
  for (const FolderEntry& entry : entries) writer.Add(entry);
  writer.Finish();
}
