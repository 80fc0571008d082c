// What the self-extractor will extract from an archive, and whether that is
// exactly what the archive's central directory lists.
//
// The self-extractor never reads the central directory: from the archive
// start it reads 4-byte record signatures in file order, takes every local
// header it meets as an entry (its sizes, method and flags as the local header
// gives them), passes over the entry's data and, with general-purpose bit 3,
// 16 more bytes, and stops at the end record. Other tools (unzip -l, 7-Zip)
// list the central directory. An archive whose two views differ shows one set
// of files and extracts another, so the builder refuses it, and --verify
// reports it.
#pragma once

#include <stdint.h>

#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "base/zip_format.h"

// One local header as the self-extractor's walk meets it.
struct WalkedEntry {
  uint64_t offset;  // of the local header, in the stream
  std::string name;
  uint16_t flags;
  uint16_t method;
  uint16_t dosTime;
  uint16_t dosDate;
  uint32_t crc;
  uint64_t compressedSize;  // encryption header included
  uint64_t uncompressedSize;
  uint16_t extraSize;
  bool zip64;               // ZIP64 sizes, and 8-byte sizes in the descriptor
  bool zip64Refused;        // a ZIP64 field short or unlike the header

  bool encrypted() const { return flags & kEncryptedEntryFlag; }
  bool HasDescriptor() const { return flags & kDescriptorFlag; }
  bool IsFolder() const;  // the name ends in '/' or '\'
};

struct ArchiveWalk {
  std::vector<WalkedEntry> entries;  // in walk order
  uint64_t end;                      // where the walk stopped
  bool reachedEndRecord;           // else `stop` says why it stopped
  std::string stop;
};

// Walks the records from `start` the way the self-extractor does, reading
// nothing beyond `limit`, and stops at the end record, at bytes that are no
// record or at a record cut off by `limit`. Local sizes are taken as they
// stand, from the ZIP64 extra field where it is; a ZIP64 field the stub
// refuses stops the walk. Throws BuildError only on read failure.
ArchiveWalk WalkLocalHeaders(std::istream& archive, uint64_t start,
                             uint64_t limit);

enum class LocalFields {
  // An archive as a tool wrote it: under bit 3 a streaming writer left the
  // local CRC-32 and sizes 0 or partly set; the builder fills them in.
  kAsWritten,
  // A finished self-extractor: the local fields are what the stub will use.
  kAsStubReadsThem,
};

// Where an archive lies in its stream: the walk's first record and the end
// record (for an archive as a tool wrote it, FindEndRecord's; in a finished
// file, where the walk ends, which may be followed by a signature).
struct ArchivePlace {
  uint64_t start;
  uint64_t endRecord;
};

// Cross-checks the archive in `archive`, whose offsets count from the
// stream's beginning: it must hold entries, and every name must be one the
// self-extractor can write below `destination` (WhyNotExtractable, names
// that clash on Windows, symbolic links; all such entries are named at
// once); every central record must match the local header at its offset
// (name, flags, method, time, date, CRC-32 and sizes, the last three not
// under bit 3 with kAsWritten), the walk must meet
// exactly the listed local headers, each once, with no bytes between entries
// or before the central directory, and every entry must be one the
// self-extractor can pass over exactly: an encrypted file has its 12-byte
// encryption header, a file with data uses method 0 or 8, and the data of an
// unencrypted file match its CRC-32, a Deflate stream ending exactly at the
// compressed size (the stub reads on from where the stream ends) and giving
// the listed size; an encrypted stored file's sizes differ by exactly its
// encryption's header (and AES's code). Throws BuildError naming the entry and the mismatch, or
// saying what is wrong with the directory. The entries in walk order.
std::vector<WalkedEntry> CheckArchive(std::istream& archive, const ArchivePlace& place,
                                      LocalFields fields, const std::string& destination);

// Lists to `warnings` (when not null) the names of `entries` that Windows
// 95, 98 and Me write changed, since there the self-extractor stops rather
// than let one changed name land on a file it wrote. (Names that are one
// file on Windows are refused by CheckArchive.)
void WarnOfNamesChangedOn9x(const std::vector<WalkedEntry>& entries,
                            std::ostream* warnings);
