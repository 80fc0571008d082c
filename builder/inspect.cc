/*
 * Reads a finished self-extractor and either lists it or verifies it. Both public functions open
 * the file into an Image. The Image records the file's size, finds the first configuration marker
 * by scanning in 1 MiB pieces, and keeps a copy of the block's bytes. Every later step reads
 * fields from that copy and seeks the same stream for other ranges. Listing prints the block, the
 * payload header's strings and a local-header walk of the embedded archive. Verifying fills a
 * Verdict from the complete mark, image CRC, payload header, entry point, end record and archive
 * cross-check.
 */
#include "builder/inspect.h"

#include <stdint.h>
#include <zlib.h>

#include <algorithm>
#include <fstream>

#include "builder/aes_encrypt.h"
#include "builder/archive_check.h"
#include "builder/archive_read.h"
#include "builder/build_error.h"
#include "builder/host_os.h"
#include "builder/little_endian.h"
#include "builder/name_encoding.h"
#include "builder/open_command.h"
#include "builder/payload_header_writer.h"
#include "builder/sfx_image.h"
#include "payload/config_marker_search.h"

namespace {

// Pieces of 1 MiB (1 << 20) keep the scan's memory bounded. FindMarker stretches each read by the
// marker's length minus one, so a marker that straddles two pieces is still found.
const uint64_t kScanPiece = 1 << 20;
// The certificate table's entry among the optional header's data
// directories: a signature's place, once the file is signed.
const uint64_t kCertificateTableField = 152;

// The strings every header has; the last three come as a set or not at all.
const size_t kFirstStrings = kRequiredPayloadStrings;
const size_t kAllStrings = kPayloadStringCount;

// The stub's limit for the string at `order`, without its NUL; 0 for the
// reserved string, which only needs to end inside the header.
size_t StringLimit(size_t order) {
  // bufferSize counts the terminating NUL, so a 64-byte buffer allows 63 text bytes. A size of 0
  // or less maps to 0, which SplitPayloadHeader treats as no limit.
  int size = kPayloadStrings[order].bufferSize;
  return size > 0 ? static_cast<size_t>(size - 1) : 0;
}

// Whether `count` NUL-terminated strings begin at `at`.
bool HoldsStrings(const std::string& header, size_t at, size_t count) {
  // Each round consumes one string up to and including its NUL. A missing NUL anywhere fails the
  // whole set, and a count of 0 is always true.
  for (; count > 0; --count) {
    size_t nul = header.find('\0', at);
    if (nul == std::string::npos) return false;
    at = nul + 1;
  }
  return true;
}

// C-style, so that every byte of a text is visible; with `utf8Text`, UTF-8
// sequences are shown as the characters they are.
std::string Escaped(const std::string& text, bool utf8Text = false) {
  std::string out = "\"";
  for (size_t at = 0; at < text.size(); ++at) {
    unsigned char c = static_cast<unsigned char>(text[at]);
    // A sequence length is asked for only when utf8Text is set and the byte is 0x80 or above. Any
    // length not above 1 falls through to the byte-wise cases, so a lone high byte is shown as
    // \xNN.
    size_t length = utf8Text && c >= 0x80 ? Utf8SequenceLength(text, at) : 0;
    if (length > 1) {
      out += text.substr(at, length);
      // The loop's ++at adds the last byte of the sequence, so only length - 1 is added here.
      at += length - 1;
    } else if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == '\n') {
      out += "\\n";
    } else if (c < 0x20 || c >= 0x7F) {
      // Control bytes and everything from 0x7F up become a lowercase \x escape, so 0x7F becomes
      // \x7f. substr(2) drops the 0x that Hex puts in front of the digits.
      out += "\\x" + Hex(c, 2).substr(2);
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// The file, its configuration block and the ranges the block names.
struct Image {
  std::ifstream in;
  uint64_t size;
  uint64_t block;       // offset of the marker
  std::string fields;   // the block's bytes

  uint32_t Word(int field) const { return Get32(fields, field); }
  // The end-record offset and the total size with their high words.
  uint64_t EndRecord() const {
    // Each 64-bit value is split over two 32-bit fields. A high word of 1 and a low word of 0x10
    // give 0x100000010.
    return uint64_t{Word(kFieldEndRecordHigh)} << 32 | Word(kFieldEndRecord);
  }
  uint64_t TotalSize() const {
    return uint64_t{Word(kFieldTotalSizeHigh)} << 32 | Word(kFieldTotalSize);
  }
  // True when any bit of `bit` is set in the flags word.
  bool Flag(uint32_t bit) const { return Word(kFieldFlags) & bit; }
};

// The first occurrence of the marker, read piece by piece.
uint64_t FindMarker(std::istream& in, uint64_t size) {
  // Pieces are scanned in order and the first hit returns, so the lowest offset wins. A piece's
  // offset plus the hit's position within it gives the file offset.
  for (uint64_t at = 0; at < size; at += kScanPiece) {
    std::string piece =
        ReadAt(in, at, std::min(size - at, kScanPiece + kConfigMarkerLength - 1));
    size_t found = FindConfigMarker(piece.data(), piece.size());
    if (found != kNoConfigMarker) return at + found;
  }
  throw BuildError("holds no configuration block (its marker is not there)");
}

void OpenImage(const std::string& path, Image* image) {
  image->in.open(PathOf(path), std::ios::binary);
  if (!image->in) throw BuildError("cannot open the file");
  image->in.seekg(0, std::ios::end);
  std::streamoff size = image->in.tellg();
  if (size < 0) throw BuildError("cannot read the file");
  image->size = static_cast<uint64_t>(size);
}

void LoadBlock(Image* image) {
  // The whole block must fit in the file. A marker found within kConfigBlockSize of the end is
  // rejected rather than read short.
  image->block = FindMarker(image->in, image->size);
  if (image->block + kConfigBlockSize > image->size) {
    throw BuildError("has its configuration block cut off by the end of the "
                     "file");
  }
  image->fields = ReadAt(image->in, image->block, kConfigBlockSize);
}

// The payload header's strings as far as they end inside it; `problem` says
// what is wrong with the header, if anything, as the stub would see it.
std::vector<std::string> SplitPayloadHeader(Image& image,
                                            std::string* problem) {
  // The header lies between its offset and the archive start, so its length is start - offset. For
  // example, offset 0x1000 and start 0x1200 give 512 bytes, which must lie in
  // 1..kMaxPayloadHeader.
  uint32_t offset = image.Word(kFieldPayloadHeader);
  uint32_t start = image.Word(kFieldArchiveStart);
  if (start <= offset || start - offset > kMaxPayloadHeader) {
    *problem = "the payload header's length (archive start " + Hex(start) +
               " minus its offset " + Hex(offset) + ") is not 1 to " +
               std::to_string(kMaxPayloadHeader) + " bytes";
    return {};
  }
  // Only the end needs checking against the file size, since the offset is already below the
  // start.
  if (start > image.size) {
    *problem = "the payload header reaches beyond the end of the file";
    return {};
  }
  std::string header = ReadAt(image.in, offset, start - offset);
  std::vector<std::string> strings;
  // Strings are taken in order until kAllStrings have been read. Once the required ones are in,
  // the optional set is taken only if all of it ends inside the header. Otherwise the rest is left
  // unread and nothing is reported.
  for (size_t at = 0; strings.size() < kAllStrings;) {
    if (strings.size() == kFirstStrings &&
        !HoldsStrings(header, at, kAllStrings - kFirstStrings))
      break;  // bytes the stub does not look at
    // A string without its NUL is a problem. The strings before it are still returned, so the
    // listing can show them.
    size_t nul = header.find('\0', at);
    if (nul == std::string::npos) {
      *problem = "the payload header ends inside its " +
                 std::string(kPayloadStrings[strings.size()].name) + " string";
      return strings;
    }
    strings.push_back(header.substr(at, nul - at));
    at = nul + 1;
  }
  // Limits are checked only on the strings found. The title counts only under SFX_CUSTOM_TITLE,
  // and a limit of 0 is never checked. When several strings are too long, problem ends up naming
  // the last of them.
  for (size_t i = 0; i < strings.size(); ++i) {
    size_t limit = StringLimit(i);
    bool used = i != kTitleString || image.Flag(SFX_CUSTOM_TITLE);
    if (limit && used && strings[i].size() > limit) {
      *problem = "the payload header's " + std::string(kPayloadStrings[i].name) +
                 " is " + std::to_string(strings[i].size()) +
                 " bytes long; the limit is " + std::to_string(limit);
    }
  }
  return strings;
}

// Each known bit is named in table order and then cleared, so whatever remains is unknown bits,
// printed in hex. Flags 0x210 yield " SFX_CUSTOM_TITLE SFX_AUTO_UNZIP". The leading space lets the
// names follow the hex value directly.
std::string FlagNames(uint32_t flags) {
  std::string names;
  for (const ConfigFlagInfo& flag : kConfigFlags) {
    if (flags & flag.bit) names += std::string(" ") + flag.name;
    flags &= ~flag.bit;
  }
  if (flags) names += " " + Hex(flags, 8) + " (no effect)";
  return names.empty() ? " (none)" : names;
}

void ListBlock(const Image& image, std::ostream& out) {
  // Labels are padded to 18 columns so the values line up; resize would cut a longer label.
  auto line = [&](const char* name, const std::string& value) {
    std::string label = name;
    label.resize(18, ' ');
    out << "  " << label << value << "\n";
  };
  out << "Configuration block at offset " << Hex(image.block) << ":\n";
  uint32_t crc = image.Word(kFieldImageCrc);
  // A zero CRC, payload header or end record means the stub skips that part, so zero is shown with
  // its meaning.
  line("image CRC", crc ? Hex(crc, 8) : "0 (no check)");
  line("archive start", Hex(image.Word(kFieldArchiveStart)));
  uint32_t header = image.Word(kFieldPayloadHeader);
  line("payload header", header ? Hex(header) : "0 (none)");
  uint64_t end = image.EndRecord();
  line("end record", end ? Hex(end) : "0 (no check)");
  line("total size", std::to_string(image.TotalSize()) + " bytes");
  uint32_t flags = image.Word(kFieldFlags);
  line("flags", Hex(flags, 8) + FlagNames(flags));
  line("complete mark", std::to_string(Get16(image.fields, kFieldCompleteMark)));
  line("entry point", Hex(image.Word(kFieldEntryPoint)));
}

void ListPayloadHeader(Image& image, std::ostream& out) {
  // Offset 0 means the build wrote no payload header, so there is nothing to split.
  if (image.Word(kFieldPayloadHeader) == 0) {
    out << "Payload header: none\n";
    return;
  }
  std::string problem;
  std::vector<std::string> strings = SplitPayloadHeader(image, &problem);
  out << "Payload header:\n";
  for (size_t i = 0; i < strings.size(); ++i) {
    std::string label = kPayloadStrings[i].name;
    label.resize(18, ' ');
    out << "  " << label << Escaped(strings[i]) << "\n";
  }
  if (!problem.empty()) out << "  (" << problem << ")\n";
}

// Only ZIP methods 0 and 8 have names; any other number is shown as it is.
std::string MethodName(uint16_t method) {
  if (method == 0) return "stored";
  if (method == 8) return "deflated";
  return "method " + std::to_string(method);
}

// Right-aligns text in width columns. A longer text is not cut and pushes the rest of the row
// right.
std::string Column(const std::string& text, size_t width) {
  return std::string(width > text.size() ? width - text.size() : 0, ' ') +
         text;
}

void ListEntries(Image& image, bool utf8Text, std::ostream& out) {
  // With SFX_SPANNED but without SFX_VOLUMES_EXE, the entries live in separate .ZIP volumes, so
  // this file is not walked.
  if (image.Flag(SFX_SPANNED) && !image.Flag(SFX_VOLUMES_EXE)) {
    out << "Entries: read from the .ZIP volumes of the spanned set, not from "
           "this file\n";
    return;
  }
  uint32_t start = image.Word(kFieldArchiveStart);
  // The walk follows local headers from the archive start, in the order the stub extracts them,
  // not the central directory's order.
  ArchiveWalk walk = WalkLocalHeaders(image.in, start, image.size);
  out << "Entries, in the order the self-extractor extracts them:\n"
      << "        size  compressed  method    encrypted     name\n";
  std::string sealed;  // the entries whose data need the password
  for (const WalkedEntry& entry : walk.entries) {
    // Folders carry no data to check, so they are not listed as sealed.
    if (entry.encrypted() && !entry.IsFolder()) {
      sealed += "    " + Escaped(entry.name, utf8Text) + "\n";
    }
    // The extra field follows the fixed local header and the name, so its offset is entry.offset +
    // kLocalHeaderSize + the name's length.
    std::string extra = ReadAt(image.in, entry.offset + kLocalHeaderSize + entry.name.size(),
                               entry.extraSize);
    // An AES entry shows the method inside.
    AesField aes;
    // An AES entry's local method is kWinZipAesMethod. Its real compression method is taken from
    // the AES extra field when one is found; otherwise the local method is shown.
    bool isAes = entry.encrypted() && entry.method == kWinZipAesMethod &&
                 FindAesField(extra, &aes);
    std::string method = MethodName(isAes ? aes.method : entry.method);
    // 8 and 12 columns match the widths of the "method" and "encrypted" headings.
    method.resize(8, ' ');
    std::string scheme = EncryptionName(entry.flags, entry.method, extra);
    scheme.resize(12, ' ');
    out << "  " << Column(std::to_string(entry.uncompressedSize), 10) << "  "
        << Column(std::to_string(entry.compressedSize), 10) << "  " << method
        << "  " << scheme << "  " << Escaped(entry.name, utf8Text) << "\n";
  }
  out << "  " << walk.entries.size() << " entries; ";
  if (walk.reachedEndRecord) {
    out << "the walk ends at the end record at offset " << Hex(walk.end)
        << "\n";
  } else {
    out << "the walk stops: " << walk.stop << "\n";
  }
  if (!sealed.empty()) {
    out << "  Not looked into: without the password the data of these encrypted "
           "entries (the Deflate stream's end, the size they unzip to, the "
           "CRC-32) are checked only as the self-extractor unzips them:\n"
        << sealed;
  }
}

// Signing writes into the PE headers, which the image CRC covers unless the
// file was built with --crc-skip-headers.
std::string SigningHint(const Image& image, const std::string& prefix) {
  // No hint is given when the headers are outside the CRC, since signing them cannot change it.
  // None is given either when the prefix is too short to hold a DOS header.
  if (image.Flag(SFX_CRC_SKIP_HEADERS) || prefix.size() < kDosHeaderSize) return "";
  // The certificate table entry lies kCertificateTableField bytes past the NT headers' start. Its
  // second word is the size, which becomes nonzero once a signature is attached. The entry must
  // lie inside the CRC prefix to be read.
  uint64_t field = uint64_t{Get32(prefix, kPeOffsetField)} + kCertificateTableField;
  if (field + 8 > prefix.size() || Get32(prefix, field + 4) == 0) return "";
  return "; the file was changed after it was built, probably by signing it: "
         "build with --crc-skip-headers to make a file that can be signed";
}

void CheckImageCrc(Image& image, Verdict* verdict) {
  uint32_t expected = image.Word(kFieldImageCrc);
  if (expected == 0) {
    verdict->notes.push_back("no image CRC is recorded: the image is not "
                             "checked at start-up");
    return;
  }
  // The CRC covers the file from offset 0 up to the archive start. That length must lie inside the
  // file and past the block's marker.
  uint32_t length = image.Word(kFieldArchiveStart);
  uint64_t field = image.block + kFieldImageCrc;
  if (length > image.size || image.block + kConfigMarkerLength > length) {
    verdict->problems.push_back("the image CRC cannot be checked: the archive "
                                "start " + Hex(length) + " does not lie "
                                "after the block and inside the file");
    return;
  }
  std::string prefix = ReadAt(image.in, 0, length);
  // The CRC field's four bytes are zeroed before hashing, since the stored value cannot cover
  // itself. Bytes at or past length are never touched.
  for (uint64_t at = field; at < field + 4 && at < length; ++at) prefix[at] = 0;
  uint64_t start = 0;
  if (image.Flag(SFX_CRC_SKIP_HEADERS)) {
    // With SFX_CRC_SKIP_HEADERS the CRC starts at the PE offset plus kNtHeadersSize. A prefix
    // shorter than a DOS header sets start to length, which the next test rejects.
    start = length >= kDosHeaderSize
                ? uint64_t{Get32(prefix, kPeOffsetField)} + kNtHeadersSize
                : length;
    if (start >= length) {
      verdict->problems.push_back("the PE headers do not end before the "
                                  "archive start, where the image CRC begins");
      return;
    }
  }
  // crc32_z with 0 as its seed is zlib's plain CRC-32 of the bytes from start to length.
  uint32_t crc = static_cast<uint32_t>(
      crc32_z(0, reinterpret_cast<const Bytef*>(prefix.data()) + start,
              length - start));
  if (crc != expected) {
    verdict->problems.push_back("the image CRC is " + Hex(crc, 8) +
                                ", the block records " + Hex(expected, 8) +
                                " (the stub says \"header corrupt\")" +
                                SigningHint(image, prefix));
  }
}

void CheckEntryPoint(Image& image, Verdict* verdict) {
  uint32_t expected = image.Word(kFieldEntryPoint);
  // The NT headers' offset comes from the DOS header, and the whole NT headers must fit in the
  // file. Otherwise, or when the file is shorter than a DOS header, the check reports no PE
  // headers.
  if (image.size >= kDosHeaderSize) {
    uint64_t nt = Get32(ReadAt(image.in, 0, kDosHeaderSize), kPeOffsetField);
    if (nt + kNtHeadersSize <= image.size) {
      uint32_t actual = Get32(ReadAt(image.in, nt, kNtHeadersSize), kEntryPointField);
      // A match records nothing.
      if (actual == expected) return;
      verdict->problems.push_back("the PE header's entry point is " +
                                  Hex(actual) + ", the block records " +
                                  Hex(expected));
      return;
    }
  }
  verdict->problems.push_back("the file has no PE headers to compare the "
                              "entry point with");
}

void CheckEndRecordOffset(Image& image, Verdict* verdict) {
  uint64_t end = image.EndRecord();
  if (end == 0) {
    verdict->notes.push_back("no end-record offset is recorded: the end "
                             "record is not checked at start-up");
    return;
  }
  // The four bytes at the recorded offset must be the end-record signature. An offset within 4
  // bytes of the file's end fails without any read.
  if (end + 4 > image.size ||
      Get32(ReadAt(image.in, end, 4), 0) != kEndRecordSignature) {
    verdict->problems.push_back("there is no end record at the recorded "
                                "offset " + Hex(end) + " (the stub says the "
                                "file is damaged or truncated)");
  }
}

// The stub finds the end record where its walk ends, so a signature or
// other bytes after it do not matter. The entries the stub's walk meets.
std::vector<WalkedEntry> CheckEmbeddedArchive(Image& image,
                                              const std::string& destination,
                                              Verdict* verdict) {
  uint32_t start = image.Word(kFieldArchiveStart);
  // If the walk stops short, the end record is searched for in the file, so CheckArchive still
  // gets a range. A BuildError from either step becomes a problem and skips the size and offset
  // comparisons, but the walked entries are still returned.
  ArchiveWalk walk = WalkLocalHeaders(image.in, start, image.size);
  try {
    uint64_t endRecord =
        walk.reachedEndRecord ? walk.end : FindEndRecord(image.in, image.size);
    CheckArchive(image.in, {start, endRecord}, LocalFields::kAsStubReadsThem,
                 destination);
  } catch (const BuildError& error) {
    verdict->problems.push_back(error.what());
    return walk.entries;
  }
  uint64_t total = 0;
  // Every walked entry's uncompressed size is summed and compared with the block's 64-bit total.
  for (const WalkedEntry& entry : walk.entries) total += entry.uncompressedSize;
  if (total != image.TotalSize()) {
    verdict->problems.push_back("the block records a total size of " +
                                std::to_string(image.TotalSize()) +
                                " bytes, the entries hold " +
                                std::to_string(total));
  }
  uint64_t end = image.EndRecord();
  // Only a nonzero recorded offset is compared; 0 means the stub was told not to check the end
  // record.
  if (end != 0 && walk.end != end) {
    verdict->problems.push_back("the block records the end record at " +
                                Hex(end) + ", the archive's is at " +
                                Hex(walk.end));
  }
  return walk.entries;
}

// The header's command must name a file entry of the embedded archive.
void CheckOpenCommand(const std::string& command, const std::vector<WalkedEntry>& entries,
                      Verdict* verdict) {
  // An empty command opens nothing, so there is nothing to check. WhyNotOpenable gives an empty
  // reason when the command names an openable entry.
  if (command.empty()) return;
  std::string why = WhyNotOpenable(command, entries);
  if (!why.empty()) {
    verdict->problems.push_back("the open command " + Escaped(command) +
                                " cannot be opened after unzipping: " + why);
  }
}

}  // namespace

void ListSelfExtractor(const std::string& path, std::ostream& out,
                       bool utf8Text) {
  ForFile(path, [&] {
    // The block is loaded before anything is printed, so a missing or cut-off block throws before
    // any output.
    Image image;
    OpenImage(path, &image);
    LoadBlock(&image);
    ListBlock(image, out);
    ListPayloadHeader(image, out);
    ListEntries(image, utf8Text, out);
  });
}

Verdict VerifySelfExtractor(const std::string& path) {
  return ForFile(path, [&] {
    Verdict verdict;
    Image image;
    OpenImage(path, &image);
    // Only LoadBlock's errors become a problem. A file that cannot be opened throws instead, since
    // there is nothing to judge.
    try {
      LoadBlock(&image);
    } catch (const BuildError& error) {
      verdict.problems.push_back(std::string("the file ") + error.what());
      return verdict;
    }
    // An incomplete mark is recorded, but the checks go on so that every other problem is reported
    // too.
    if (Get16(image.fields, kFieldCompleteMark) == 0) {
      verdict.problems.push_back("the block is marked incomplete (the stub "
                                 "refuses to run)");
    }
    CheckImageCrc(image, &verdict);
    std::vector<std::string> strings;
    if (image.Word(kFieldPayloadHeader) != 0) {
      std::string problem;
      strings = SplitPayloadHeader(image, &problem);
      if (!problem.empty()) verdict.problems.push_back(problem);
    }
    // The default folder is passed to the archive check as the destination. With no payload
    // header, or no strings split from it, the destination is empty.
    std::string destination = strings.empty() ? "" : strings[kDefaultFolderString];
    CheckEntryPoint(image, &verdict);
    // A spanned flag together with a nonzero end-record low word means the whole archive is in
    // this file. That is reported, and no archive checks follow.
    if (image.Flag(SFX_SPANNED) && image.Word(kFieldEndRecord) != 0) {
      verdict.problems.push_back("the block marks a spanned set, yet the file "
                                 "holds its whole archive: the stub would ask "
                                 "for disk 1 (spanned sets are built with "
                                 "--span)");
      return verdict;
    }
    // A proper spanned set still gets the CRC, header and entry-point checks, but stops before the
    // end-record and archive checks.
    if (image.Flag(SFX_SPANNED)) {
      verdict.notes.push_back("a spanned set: its archive lies on the volumes, "
                              "so the end record and the archive are not "
                              "checked");
      return verdict;
    }
    CheckEndRecordOffset(image, &verdict);
    std::vector<WalkedEntry> entries = CheckEmbeddedArchive(image, destination, &verdict);
    // The open command is checked only when the header held enough strings to include it, and only
    // against the entries the walk met.
    if (strings.size() > kOpenCommandString) {
      CheckOpenCommand(strings[kOpenCommandString], entries, &verdict);
    }
    return verdict;
  });
}
