#include "builder/folder_zip.h"

#include <time.h>
#include <zlib.h>

#include <algorithm>
#include <fstream>
#include <memory>

#include "builder/aes_encrypt.h"
#include "builder/build_error.h"
#include "builder/entry_name_check.h"
#include "builder/host_os.h"
#include "builder/little_endian.h"
#include "builder/name_encoding.h"
#include "builder/traditional_encrypt.h"

namespace fs = std::filesystem;

namespace {

const size_t kMaxEntries = 0xFFFF;
// 0xFFFFFFFF in a size or offset field would mean "see the ZIP64 record".
const uint64_t kMaxZipValue = 0xFFFFFFFE;
const uint16_t kVersionNeeded = 20;
const uint16_t kVersionMadeBy = 3 << 8 | 20;  // Unix, so unzip keeps modes
const uint16_t kEncryptedFlag = 0x0001;
const uint16_t kMethodStored = 0;
const uint16_t kMethodDeflated = 8;
const uint32_t kDosFolderAttribute = 0x10;
const size_t kChunk = 1 << 16;

// MS-DOS times cover 1980 to 2107 in 2-second steps; times outside are
// pinned to the nearest end.
void DosTimeOf(time_t when, uint16_t* dosTime, uint16_t* dosDate) {
  struct tm local;
  LocalTimeOf(when, &local);
  if (local.tm_year < 80) {
    local = tm{};
    local.tm_year = 80, local.tm_mday = 1;
  } else if (local.tm_year > 207) {
    local = tm{};
    local.tm_year = 207, local.tm_mon = 11, local.tm_mday = 31;
    local.tm_hour = 23, local.tm_min = 59, local.tm_sec = 58;
  }
  *dosTime = static_cast<uint16_t>(local.tm_hour << 11 | local.tm_min << 5 |
                                    local.tm_sec / 2);
  *dosDate = static_cast<uint16_t>((local.tm_year - 80) << 9 |
                                    (local.tm_mon + 1) << 5 | local.tm_mday);
}

std::string Refusal(const std::string& name, const std::string& why) {
  return "\n  " + name + ": " + why;
}

// "" for a regular file or folder, else why it cannot go in the archive.
std::string WhyNotAFileOrFolder(const PathFacts& facts) {
  if (facts.kind == PathKind::kFile || facts.kind == PathKind::kFolder) {
    return "";
  }
  if (facts.kind == PathKind::kLink) return "is a symbolic link";
  return "is neither a regular file nor a folder";
}

// The entry's name in the archive: its path below the root, with '/'.
std::string NameBelow(const fs::path& root, const fs::path& path) {
  return path.lexically_relative(root).generic_u8string();
}

FolderEntry DescribeEntry(const fs::path& root, const fs::path& path,
                          const PathFacts& facts) {
  FolderEntry entry;
  entry.path = path;
  entry.folder = facts.kind == PathKind::kFolder;
  entry.name = NameBelow(root, path);
  if (entry.folder) entry.name += '/';
  entry.size = facts.size;
  entry.mode = facts.unixMode;
  DosTimeOf(facts.modified, &entry.dosTime, &entry.dosDate);
  return entry;
}

std::string WhyEntryRefused(const FolderEntry& entry,
                            const std::string& destination) {
  std::string why = WhyNotExtractable(entry.name, destination);
  if (why.empty() && entry.size > kMaxZipValue) {
    why = "is " + std::to_string(entry.size) + " bytes; files of more than " +
          std::to_string(kMaxZipValue) + " bytes cannot be stored";
  }
  return why;
}

// Checks that concern the archive as a whole.
std::string WhyArchiveRefused(const std::vector<FolderEntry>& entries) {
  std::string refusals;
  if (entries.size() > kMaxEntries) {
    refusals += "\n  the folder holds " + std::to_string(entries.size()) +
                " files and folders; at most " + std::to_string(kMaxEntries) +
                " fit in one archive";
  }
  uint64_t total = 0;
  for (const FolderEntry& entry : entries) total += entry.size;
  if (total > 0xFFFFFFFF) {
    refusals += "\n  the files hold " + std::to_string(total) +
                " bytes together; the self-extractor counts at most 4 GiB";
  }
  return refusals;
}

struct EntryRecord {
  uint16_t flags = 0;
  uint16_t method = kMethodStored;
  uint32_t crc = 0;
  uint64_t compressed = 0;
  uint32_t uncompressed = 0;
  uint32_t offset = 0;
  std::string extra;  // an AES entry's field
};

// Version needed, flags, method, time, date, CRC-32, sizes, name size,
// extra size: the fields local and central headers share.
std::string CommonFields(const FolderEntry& entry, const EntryRecord& record) {
  std::string fields(26, '\0');
  Put16(fields, 0, kVersionNeeded);
  Put16(fields, 2, record.flags);
  Put16(fields, 4, record.method);
  Put16(fields, 6, entry.dosTime);
  Put16(fields, 8, entry.dosDate);
  Put32(fields, 10, record.crc);
  Put32(fields, 14, static_cast<uint32_t>(record.compressed));
  Put32(fields, 18, record.uncompressed);
  Put16(fields, 22, static_cast<uint16_t>(entry.name.size()));
  Put16(fields, 24, static_cast<uint16_t>(record.extra.size()));
  return fields;
}

std::string LocalHeader(const FolderEntry& entry, const EntryRecord& record) {
  return std::string("PK\3\4", 4) + CommonFields(entry, record) + entry.name +
         record.extra;
}

std::string CentralHeader(const FolderEntry& entry, const EntryRecord& record) {
  // comment size, disk, internal attributes (all 0), external attributes,
  // local header offset
  std::string tail(14, '\0');
  Put32(tail, 6, entry.mode << 16 | (entry.folder ? kDosFolderAttribute : 0));
  Put32(tail, 10, record.offset);
  std::string madeBy(2, '\0');
  Put16(madeBy, 0, kVersionMadeBy);
  return std::string("PK\1\2", 4) + madeBy + CommonFields(entry, record) +
         tail + entry.name + record.extra;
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
  if (position_ > kMaxZipValue) {
    throw BuildError("the archive would grow beyond 4 GiB, where 32-bit ZIP "
                     "offsets end");
  }
  record.offset = static_cast<uint32_t>(position_);
  if (!IsPlainAscii(entry.name)) record.flags |= kUtf8NameFlag;
  if (!entry.folder) {
    record.uncompressed = static_cast<uint32_t>(entry.size);
    record.crc = FileCrc(entry);
    if (!password_.empty()) record.flags |= kEncryptedFlag;
    // Its length is the same for either method inside.
    if (!password_.empty() && scheme_ == EncryptionScheme::kAes256)
      record.extra = AesExtraField(kMethodDeflated);
  }
  Write(LocalHeader(entry, record));
  uint64_t dataStart = position_;
  if (!entry.folder) {
    if (entry.size > 0) {
      record.method = kMethodDeflated;
      record.compressed = WriteDeflated(entry, record);
    }
    if (record.compressed == 0) {
      position_ = dataStart;
      record.method = kMethodStored;
      record.compressed = WriteStored(entry, record);
    }
    position_ = dataStart + record.compressed;
    if (record.compressed > kMaxZipValue) {
      throw BuildError(TextOf(entry.path) + ": too large to store");
    }
    // AE-2: method 99 outside, the real one in the field, no CRC.
    if (!record.extra.empty()) {
      record.extra = AesExtraField(record.method);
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
  if (directoryOffset + directory_.size() > kMaxZipValue) {
    throw BuildError("the archive would grow beyond 4 GiB, where 32-bit ZIP "
                     "offsets end");
  }
  std::string end(22, '\0');
  end.replace(0, 4, "PK\5\6");
  Put16(end, 8, static_cast<uint16_t>(count_));
  Put16(end, 10, static_cast<uint16_t>(count_));
  Put32(end, 12, static_cast<uint32_t>(directory_.size()));
  Put32(end, 16, static_cast<uint32_t>(directoryOffset));
  Write(directory_ + end);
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

std::vector<FolderEntry> ListFolder(const std::string& folder,
                                    const std::string& destination) {
  fs::path root = PathOf(folder);
  std::vector<FolderEntry> entries;
  std::vector<std::string> refused;  // sorted at the end, for a stable report
  std::error_code error;
  fs::recursive_directory_iterator walk(root, error), end;
  fs::path path = root;  // the last one met: the folder a failed step entered
  for (; !error && walk != end; walk.increment(error)) {
    path = walk->path();
    std::string name = NameBelow(root, path);
    PathFacts facts;
    std::string reason;
    if (!InspectPath(path, &facts, &reason)) {
      // A name that Windows refuses may be why the system cannot read it.
      std::string why = WhyNotExtractable(name, destination);
      refused.push_back(Refusal(
          name, why.empty() ? "cannot be read (" + reason + ")" : why));
      continue;
    }
    std::string why = WhyNotAFileOrFolder(facts);
    if (why.empty()) {
      entries.push_back(DescribeEntry(root, path, facts));
      why = WhyEntryRefused(entries.back(), destination);
    }
    if (!why.empty()) refused.push_back(Refusal(name, why));
  }
  if (error) {
    throw BuildError(TextOf(path) + ": cannot read the folder (" +
                     error.message() + ")");
  }
  if (entries.empty() && refused.empty()) {
    throw BuildError(folder + ": the folder is empty; the self-extractor "
                              "would have nothing to extract");
  }
  std::sort(entries.begin(), entries.end(),
            [](const FolderEntry& a, const FolderEntry& b) {
              return a.name < b.name;
            });
  std::vector<std::string> names;
  for (const FolderEntry& entry : entries) names.push_back(entry.name);
  for (const NameRefusal& clash : FindNameClashes(names)) {
    refused.push_back(Refusal(names[clash.index], clash.why));
  }
  std::sort(refused.begin(), refused.end());
  std::string refusals;
  for (const std::string& refusal : refused) refusals += refusal;
  refusals += WhyArchiveRefused(entries);
  if (!refusals.empty()) {
    throw BuildError(folder +
                     ": the self-extractor could not extract these; nothing "
                     "was written:" + refusals);
  }
  return entries;
}

void WriteFolderZip(const std::vector<FolderEntry>& entries,
                    const std::string& password, const ZipTarget& target,
                    EncryptionScheme scheme) {
  ZipFileWriter writer(target, password, scheme);
  for (const FolderEntry& entry : entries) writer.Add(entry);
  writer.Finish();
}
