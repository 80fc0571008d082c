// ExtractionSession: the process-wide state of extraction runs, and the
// records it is made of. It outlives a run: a second run may follow a
// successful one while the dialog stays open.
#pragma once

#include <stdint.h>

#include "decode/zip_crypto.h"
#include "platform/platform.h"

const int kEntryHeaderSize = 26;     // local file header after its signature
const int kCentralRecordSize = 42;   // central directory header likewise
const int kEndRecordBodySize = 18;   // end of central directory record likewise
const int kNameBufferSize = 264;
// A target path: the destination folder (260), a separator and a stored name
// (200), with room to spare.
const int kTargetPathSize = 520;
const int kMaxEntryNameLength = 200;
const uint32_t kBlockSize = 2048;    // InputBuffer chunk and OutputBlock size
const uint32_t kStreamBufferAllocation = 2068;

// The local file header after its signature, decoded from its 26 bytes.
struct EntryHeader {
  uint16_t versionNeeded;
  uint16_t flags;            // bit 0 encrypted, bit 3 data descriptor follows
  uint16_t method;           // 0 stored, 8 Deflate
  uint16_t dosTime;
  uint16_t dosDate;
  uint32_t crc32;
  uint32_t compressedSize;   // counted down as the entry's data are read
  uint32_t uncompressedSize;
  uint16_t nameLength;
  uint16_t extraLength;
};
void DecodeEntryHeader(const uint8_t raw[kEntryHeaderSize], EntryHeader* header);

// The entry's next chunk of stored data, decrypted, handed out byte by byte
// or in runs.
struct InputBuffer {
  uint8_t* storage;
  const uint8_t* readPosition;
  uint32_t count;            // bytes at readPosition not yet handed out
};

// Decoded bytes collected in blocks of kBlockSize; the write position is
// always storage + count.
struct OutputBlock {
  uint8_t* storage;
  uint8_t* writePosition;
  uint32_t count;
};

enum RecordKind { kLocalHeader, kCentralHeader, kEndRecord, kSpanningMark,
                  kTemporaryMark, kRecordKinds };

struct ExtractionSession {
  int runActive;
  FileHandle archiveFile;    // 0 when closed
  FileHandle outputFile;     // 0 when no entry is being written
  int spanned;
  int exeVolumes;
  EntryHeader entry;
  int entryEncrypted;        // EntryEncrypted
  int entryHasDescriptor;
  ZipDecryptor keys;         // an encrypted entry's, set by its header
  char entryName[kNameBufferSize];    // as stored, in the ANSI code page
  char targetPath[kTargetPathSize];   // where the entry goes
  char outputPath[kNameBufferSize];   // the name messages show
  uint32_t runningCrc;
  InputBuffer input;
  OutputBlock output;
  uint32_t filesExtracted;
  uint32_t bytesWritten;
  uint32_t lastProgressMark;
  uint8_t signatures[kRecordKinds][4];
};

extern ExtractionSession g_session;

// The typed password, or null before the user has given one. It outlives
// the runs.
extern char* g_password;
