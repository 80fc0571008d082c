#include "extract/streams.h"

#include <string.h>

#include "decode/crc32.h"
#include "decode/inflate.h"
#include "decode/zip_crypto.h"
#include "extract/progress.h"
#include "extract/session.h"
#include "extract/volumes.h"
#include "payload/catalogue.h"
#include "platform/memory.h"
#include "platform/platform.h"
#include "base/format_text.h"
#include "base/abort.h"
#include "base/process_state.h"
#include "base/report.h"

void AllocateStreamBuffers() {
  bool window = AllocateSlideWindow();
  g_process.inputStorage = (uint8_t*)AllocateZeroed(kStreamBufferAllocation);
  g_process.outputStorage = (uint8_t*)AllocateZeroed(kOutputAllocation);
  g_process.readAheadStorage = (uint8_t*)AllocateZeroed(kReadAheadSize);
  if (!window || !g_process.inputStorage || !g_process.outputStorage ||
      !g_process.readAheadStorage)
    ReportHeaderCorrupt();
}

int FetchByte(uint16_t* slot) {
  InputBuffer& input = g_session.input;
  if (input.count == 0 && RefillInput() == 0) return 0;
  *slot = *input.readPosition++;
  input.count--;
  return 8;
}

// Reads the next chunk, left in the read-ahead when it lies there whole and
// else read into the storage; *data points at it. In a spanned set a volume
// may end in the middle of an entry's data: the bytes it gave are used, and
// the rest comes from the next volume, from its offset 0.
static uint32_t ReadChunk(uint32_t wanted, uint8_t** data) {
  const ProcessState& p = g_process;
  int32_t got = ReadArchiveInPlace(p.inputStorage, wanted, data);
  if (got != kFileError && (uint32_t)got == wanted) return wanted;
  // A disk prompt or an error box comes next: the file holds every block
  // accounted for before it shows.
  WriteWaitingBlocks();
  if (!p.spanned || got == kFileError) ReportReadError(kReadErrorData);
  RequestDisk((uint16_t)(g_process.currentDisk + 1), p.exeVolumes);
  if (got > 0) return (uint32_t)got;  // in the storage: a short read is copied
  *data = p.inputStorage;
  got = ReadArchive(p.inputStorage, wanted);
  if (got == kFileError) ReportReadError(kReadErrorData);
  // A new volume with nothing on it ends the entry's data here, so that later
  // calls keep reporting the end instead of asking for disk after disk.
  if (got == 0) g_session.entry.compressedSize = 0;
  return (uint32_t)got;
}

uint32_t RefillInput() {
  ExtractionSession& s = g_session;
  uint64_t remaining = s.entry.compressedSize;
  uint32_t got = 0;
  uint8_t* data = g_process.inputStorage;
  if (remaining != 0) {
    got = ReadChunk(remaining < kBlockSize ? (uint32_t)remaining : kBlockSize, &data);
    s.entry.compressedSize -= got;
    if (s.aesStrength)
      WinZipAesDecrypt(&s.aes, data, got);
    else if (s.entryEncrypted)
      DecryptBuffer(&s.keys, data, got);
  }
  s.input.readPosition = data;
  s.input.count = got;
  return got;
}

bool ReadEntryTrailer(uint8_t* buffer, uint32_t size) {
  uint64_t& remaining = g_session.entry.compressedSize;
  for (remaining = size; remaining != 0;) {
    uint8_t* data = g_process.inputStorage;
    uint32_t got = ReadChunk((uint32_t)remaining, &data);
    if (got == 0) return false;
    memcpy(buffer + size - (uint32_t)remaining, data, got);
    remaining -= got;
  }
  return true;
}

[[noreturn]] static void ReportWriteError() {
  ReportFormattedMessage(kExitWriteFailed, kMsgWriteError, g_session.outputPath);
}

static bool WriteAll(const uint8_t* data, uint32_t size) {
  int32_t written = WriteBytes(g_session.outputFile, data, size);
  return written != kFileError && (uint32_t)written == size;
}

// A write of many blocks that fails is done again block by block from where
// it began, so that the file keeps every block the disk takes and the error
// comes with the first block it refuses, as with one write per block.
static void ReplayBlocks(const uint8_t* data, uint32_t size) {
  if (!SeekExactlyWide(g_session.outputFile, g_session.output.fileSize))
    ReportWriteError();
  for (uint32_t done = 0; done < size; done += kBlockSize) {
    uint32_t piece = size - done < kBlockSize ? size - done : kBlockSize;
    if (!WriteAll(data + done, piece)) ReportWriteError();
  }
}

void WriteWaitingBlocks() {
  OutputBlock& output = g_session.output;
  uint32_t waiting = output.waiting;
  if (waiting == 0) return;
  const uint8_t* data = output.waitingData;
  if (!WriteAll(data, waiting)) ReplayBlocks(data, waiting);
  output.fileSize += waiting;
  output.waiting = 0;
  uint8_t* storage = g_process.outputStorage;
  if (data != storage) {
    output.waitingData = data + waiting;
    return;
  }
  memmove(storage, storage + waiting, output.count);
  output.writePosition = storage + output.count;
}

// The meter moves once per 64 KB written, counted in whole blocks. The file
// is brought up to date first, so that a write error shows before the move
// that would follow the block it refused. A visible meter paints only a new
// percentage or, at the entry's first move, its file's name; a move that
// would paint nothing is not made, and its write waits for the next.
static void AdvanceProgress(uint32_t count) {
  ExtractionSession& s = g_session;
  s.bytesWritten += count;
  if (s.bytesWritten < s.lastProgressMark + 0x10000) return;
  s.lastProgressMark = s.bytesWritten;
  bool visible = IsMeterVisible();
  int32_t percent = (int32_t)CurrentProgressPercent();
  if (visible && percent == s.meterPercent) return;
  WriteWaitingBlocks();
  if (visible) {
    SetMeterPosition((unsigned)percent);
    s.meterPercent = percent;
  }
  RefreshMeter();
}

// Checksums the block, adds it to those waiting (writing them when the
// storage has no room for another block) and runs the busy loop. A confirmed
// abort ends the run with the block in the file.
static void TakeOutputBlock() {
  OutputBlock& output = g_session.output;
  const uint8_t* block = output.waitingData + output.waiting;
  g_session.runningCrc = UpdateCrc(g_session.runningCrc, block, output.count);
  output.waiting += output.count;
  output.count = 0;
  if (output.waiting + kBlockSize > kWriteBatchSize) WriteWaitingBlocks();
  if (PumpMessages()) {
    WriteWaitingBlocks();
    AbortQuietly();
  }
}

void StartOutput() {
  g_session.meterPercent = -1;
  OutputBlock& output = g_session.output;
  output.count = output.waiting = output.fileSize = 0;
  output.waitingData = output.writePosition = g_process.outputStorage;
}

void FlushOutputBlock() {
  AdvanceProgress(g_session.output.count);
  TakeOutputBlock();
}

void FlushFinalBlock() {
  if (g_session.output.count != 0) TakeOutputBlock();
  WriteWaitingBlocks();
}

// The decoder's source: the entry's data, chunk by chunk. The decoder keeps
// its own place in the chunk.
static uint32_t RefillDecoderInput(void*, const uint8_t** data) {
  uint32_t got = RefillInput();
  *data = g_session.input.readPosition;
  return got;
}

void TakeOutputBytes(const uint8_t* data, uint32_t length) {
  OutputBlock& output = g_session.output;
  while (length > 0) {
    uint32_t piece = kBlockSize - output.count;
    if (piece > length) piece = length;
    memcpy(output.writePosition, data, piece);
    output.writePosition += piece;
    output.count += piece;
    if (output.count == kBlockSize) FlushOutputBlock();
    data += piece;
    length -= piece;
  }
}

// The decoder's sink. A full window (32 KB, whole blocks) is accounted for
// where it lies, block by block as if copied, and written before the window
// goes back; the storage's waiting blocks go first. A stream's last, partial
// window is copied, so that a small file is still one write.
static void TakeDecodedBytes(void*, const uint8_t* data, uint32_t length) {
  OutputBlock& output = g_session.output;
  if (output.count == 0 && length >= kWriteBatchSize / 2) {
    WriteWaitingBlocks();
    output.waitingData = data;
    for (; length >= kBlockSize; data += kBlockSize, length -= kBlockSize) {
      output.count = kBlockSize;
      FlushOutputBlock();
    }
    WriteWaitingBlocks();
    output.waitingData = output.writePosition = g_process.outputStorage;
  }
  TakeOutputBytes(data, length);
}

int InflateEntryData() {
  return InflateStream(RefillDecoderInput, 0, TakeDecodedBytes, 0);
}

void ReadEntryName(uint32_t length) {
  if (!ReadArchiveExactly(g_session.entryName, length))
    ReportReadError(kReadErrorName);
  g_session.entryName[length] = 0;
}

// A UTF-8 run's boxes show UTF-8 texts: the program's path is converted.
void ReportReadError(int code) {
  const char* path = g_process.programPath;
  char converted[kTargetPathSize];
  if (g_utf8Names && AnsiToUtf8(path, converted, kTargetPathSize)) path = converted;
  FormatText(g_process.messageBuffer, kMessageBufferSize, MessageText(kMsgReadError),
             path);
  int used = (int)strlen(g_process.messageBuffer);
  FormatText(g_process.messageBuffer + used, kMessageBufferSize - used, " <%d>", code);
  ReportError(kExitDamagedArchive, g_process.messageBuffer);
}

