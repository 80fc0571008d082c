// ExtractionSession: the state of one extraction run, and the records it is
// made of. What outlives a run (the archive file, the stream buffers' storage,
// the signatures) is in the process record (base/process_state.h).
#pragma once

#include <stdint.h>

#include "base/byte_order.h"
#include "base/process_state.h"
#include "base/zip_format.h"
#include "decode/winzip_aes.h"
#include "decode/zip_crypto.h"
#include "extract/archive_reader.h"
#include "platform/platform.h"

// The records as the walker reads them: after their signatures.
const int kEntryHeaderSize = kZipLocalHeaderSize - kZipSignatureSize;
const int kCentralRecordSize = kZipCentralHeaderSize - kZipSignatureSize;
const int kEndRecordBodySize = kZipEndRecordSize - kZipSignatureSize;
const int kZip64SizesSize = 16;      // both sizes of a ZIP64 extra field
const int kZip64DescriptorSize = 24; // a data descriptor with 8-byte sizes
const int kZip64LocatorBodySize = 16;
// The 16-bit field at a record offset of base/zip_format.h, in a record read
// after its signature.
inline uint16_t RecordField16(const uint8_t* body, int field) {
  return ReadLittle16(body + field - kZipSignatureSize);
}
inline uint32_t RecordField32(const uint8_t* body, int field) {
  return ReadLittle32(body + field - kZipSignatureSize);
}
const int kNameBufferSize = 264;
// A target path: the destination folder (260 characters, up to three bytes
// each in UTF-8), a separator and a stored name (200 bytes), with room to
// spare.
const int kTargetPathSize = 1040;
const int kMaxEntryNameLength = 200;
const uint32_t kBlockSize = 2048;    // InputBuffer chunk and OutputBlock size
// The buffers are allocated with 20 bytes beyond what is used (the window of
// decode/inflate.cc with 8, 32776), the sizes the program has always
// allocated; nothing reads or writes the spare bytes.
const uint32_t kAllocationSpare = 20;
const uint32_t kStreamBufferAllocation = kBlockSize + kAllocationSpare;  // 2068
// The output storage holds up to 32 blocks for one write.
const uint32_t kWriteBatchSize = 0x10000;
const uint32_t kOutputAllocation = kWriteBatchSize + kAllocationSpare;

// The local file header after its signature, decoded from its 26 bytes.
struct EntryHeader {
  uint16_t versionNeeded;
  uint16_t flags;            // kEncryptedEntryFlag, kDescriptorFlag, kUtf8NameFlag
  uint16_t method;           // a CompressionMethod (base/sfx_format.h); AES: the method inside
  uint16_t dosTime;
  uint16_t dosDate;
  uint32_t crc32;
  uint64_t compressedSize;   // counted down as the entry's data are read
  uint64_t uncompressedSize;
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
  uint64_t fileSize;         // bytes of the entry written to the file
};

// What one run owns, all of it: ResetSession gives it a fresh value before
// each run, so a field added here starts every run cleared.
struct RunState {
  int runActive;
  FileHandle outputFile;     // 0 when no entry is being written
  EntryHeader entry;
  int entryHasDescriptor;
  // The local header has ZIP64 sizes; its descriptor then holds them, as
  // declared before the data were counted down.
  int entryZip64;
  uint64_t zip64CompressedSize;
  ZipDecryptor keys;         // an encrypted entry's, set by its header
  // A WinZip AES entry's: strength 1 to 3 (0 for any other entry), vendor
  // version (AE-1 or AE-2) and stream, set by its extra field and its salt.
  int aesStrength;
  int aesVersion;
  WinZipAes aes;
  // An AES entry of this run has passed its authentication code: the
  // password is right, and a later check value that fails means the entry
  // was encrypted with another one.
  int passwordProven;
  // The entry's file goes if the run ends before this is cleared: an AES
  // entry's until its code matches, a damaged entry's.
  int removeUnproven;
  char entryName[kNameBufferSize];    // in the run's form (utf8_names.h)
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
  uint64_t bytesWritten;
  uint64_t lastProgressMark;
  int32_t meterPercent;      // the entry's last meter move, -1 before its first
  // What the run already knows to exist (extract/paths.cc): the drive last
  // found valid (upper case, 0 for none) and the folders of the last entry
  // placed.
  char knownDrive;
  char knownFolders[kTargetPathSize];
  // Where this run wrote the entry that the header's command names; empty
  // until it has written it whole, so that only what the run wrote is opened.
  char commandPath[kTargetPathSize];
};

// The run's state, and after it what is carried from one run into the next.
struct ExtractionSession : RunState {
  // EntryEncrypted: start-up sets it from SFX_PASSWORD_PROMPT, and the
  // password question before each run reads it.
  int entryEncrypted;
  // The name messages show; the meter and the status line show the last one
  // until the run names the next.
  char outputPath[kTargetPathSize];
};

extern ExtractionSession g_session;

// Gives the session's RunState a fresh value, before each run; what is
// carried from run to run and the process record, with the buffers'
// storage, stay as they are.
void ResetSession();
