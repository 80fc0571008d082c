// ExtractionSession: the state of one extraction run, and the records it is
// made of. What outlives a run (the archive file, the stream buffers' storage,
// the signatures) is in the process record (base/process_state.h).
#pragma once

#include <stdint.h>

#include "base/process_state.h"
#include "decode/zip_crypto.h"
#include "extract/archive_reader.h"
#include "platform/platform.h"

const int kEntryHeaderSize = 26;     // local file header after its signature
const int kCentralRecordSize = 42;   // central directory header likewise
const int kEndRecordBodySize = 18;   // end of central directory record likewise
const int kNameBufferSize = 264;
// A target path: the destination folder (260 characters, up to three bytes
// each in UTF-8), a separator and a stored name (200 bytes), with room to
// spare.
const int kTargetPathSize = 1040;
const int kMaxEntryNameLength = 200;
const uint32_t kBlockSize = 2048;    // InputBuffer chunk and OutputBlock size
const uint32_t kStreamBufferAllocation = 2068;
// The output storage holds up to 32 blocks for one write.
const uint32_t kWriteBatchSize = 0x10000;
const uint32_t kOutputAllocation = kWriteBatchSize + 20;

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
// or in runs. Its storage is g_process.inputStorage.
struct InputBuffer {
  const uint8_t* readPosition;
  uint32_t count;            // bytes at readPosition not yet handed out
};

// Decoded bytes collected in blocks of kBlockSize in g_process.outputStorage.
// Blocks already accounted for (progress, CRC, busy loop) wait there for one
// write of many; the block being filled follows them, so the write position
// is always storage + waiting + count. The decoder's whole blocks are
// accounted for where they lie, in its window: waitingData then points there.
struct OutputBlock {
  const uint8_t* waitingData;
  uint8_t* writePosition;
  uint32_t count;
  uint32_t waiting;          // bytes of whole blocks not yet written
  uint32_t fileSize;         // bytes of the entry written to the file
};

struct ExtractionSession {
  int runActive;
  FileHandle outputFile;     // 0 when no entry is being written
  EntryHeader entry;
  int entryHasDescriptor;
  ZipDecryptor keys;         // an encrypted entry's, set by its header
  char entryName[kNameBufferSize];    // as stored, in the ANSI code page
  // A UTF-8 name as stored, and whether its conversion replaced anything.
  char storedName[kNameBufferSize];
  int entryNameChanged;
  char targetPath[kTargetPathSize];   // where the entry goes
  // The destination folder in UTF-8, for a UTF-8 run (g_utf8Names).
  char destination[kTargetPathSize];
  uint32_t runningCrc;
  ReadAhead readAhead;
  InputBuffer input;
  OutputBlock output;
  uint32_t filesExtracted;
  uint32_t bytesWritten;
  uint32_t lastProgressMark;
  int32_t meterPercent;      // the entry's last meter move, -1 before its first
  // Carried from one run into the next, so they come last (ResetSession).
  // EntryEncrypted: start-up sets it from SFX_PASSWORD_PROMPT, and the
  // password question before each run reads it.
  int entryEncrypted;
  // The name messages show; the meter and the status line show the last one
  // until the run names the next.
  char outputPath[kTargetPathSize];
};

extern ExtractionSession g_session;

// Clears the session's fields up to those carried from run to run, before
// each run. The process record, with the buffers' storage, stays as it is.
void ResetSession();
// The typed password, or null before the user has given one. It outlives
// the runs.
extern char* g_password;
