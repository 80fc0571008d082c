#include "extract/archive_reader.h"

#include <string.h>

#include "base/process_state.h"
#include "extract/session.h"

void DropReadAhead() { g_session.readAhead.available = 0; }

// Fills the buffer with the next bytes of the file. A failed read is undone
// (the file goes back to where it was), so that the caller's own read can
// meet the error exactly where a read of its size would.
static bool FillReadAhead() {
  ReadAhead& ahead = g_session.readAhead;
  FileHandle file = g_process.archiveFile;
  int32_t from = SeekFile(file, 0, kSeekCurrent);
  int32_t got = ReadBytes(file, g_process.readAheadStorage, kReadAheadSize);
  if (got == kFileError) {
    int32_t at = SeekFile(file, 0, kSeekCurrent);
    if (from != kFileError && at != kFileError)
      SeekFile(file, (int32_t)((uint32_t)from - (uint32_t)at), kSeekCurrent);
    return false;
  }
  ahead.next = g_process.readAheadStorage;
  ahead.available = (uint32_t)got;
  return true;
}

// Hands out count bytes (at most those available) and returns where they lie.
static uint8_t* ConsumeReadAhead(uint32_t count) {
  ReadAhead& ahead = g_session.readAhead;
  uint8_t* at = ahead.next;
  ahead.next += count;
  ahead.available -= count;
  return at;
}

static uint32_t TakeReadAhead(uint8_t* buffer, uint32_t count) {
  uint32_t available = g_session.readAhead.available;
  uint32_t taken = count < available ? count : available;
  if (taken != 0) memcpy(buffer, ConsumeReadAhead(taken), taken);
  return taken;
}

int32_t ReadArchive(void* buffer, uint32_t count) {
  uint8_t* out = (uint8_t*)buffer;
  uint32_t done = TakeReadAhead(out, count);
  if (done == count) return (int32_t)count;
  // What is left of a large read goes straight from the file, as does a
  // read whose read-ahead failed.
  if (count - done >= kReadAheadSize || !FillReadAhead()) {
    int32_t got = ReadBytes(g_process.archiveFile, out + done, count - done);
    return got == kFileError ? kFileError : (int32_t)(done + (uint32_t)got);
  }
  return (int32_t)(done + TakeReadAhead(out + done, count - done));
}

int32_t ReadArchiveInPlace(uint8_t* buffer, uint32_t count, uint8_t** data) {
  ReadAhead& ahead = g_session.readAhead;
  if (ahead.available == 0 && count < kReadAheadSize) FillReadAhead();
  if (count <= ahead.available) {
    *data = ConsumeReadAhead(count);
    return (int32_t)count;
  }
  *data = buffer;
  return ReadArchive(buffer, count);
}

bool ReadArchiveExactly(void* buffer, uint32_t count) {
  int32_t got = ReadArchive(buffer, count);
  return got != kFileError && (uint32_t)got == count;
}

// Passes over what the read-ahead holds of count bytes; returns how many of
// them are left to pass over in the file itself.
static uint64_t SkipReadAhead(uint64_t count) {
  ReadAhead& ahead = g_session.readAhead;
  if (count <= ahead.available) {
    ConsumeReadAhead((uint32_t)count);
    return 0;
  }
  uint64_t rest = count - ahead.available;
  ahead.available = 0;
  return rest;
}

// A forward move never lands before the start: only a failing file (or a
// distance beyond 2^63) ends it.
bool SkipArchive(uint64_t count) {
  uint64_t rest = SkipReadAhead(count);
  return rest == 0 || ((int64_t)rest >= 0 && SeekFileWide(g_process.archiveFile,
                                                          (int64_t)rest,
                                                          kSeekCurrent) != kFileError);
}

bool SkipArchiveWithinFile(uint64_t count, uint64_t* moved) {
  uint64_t rest = SkipReadAhead(count);
  *moved = count - rest;
  if (rest == 0) return true;
  FileHandle file = g_process.archiveFile;
  int32_t at = SeekFile(file, 0, kSeekCurrent);
  int32_t end = SeekFile(file, 0, kSeekEnd);
  if (at == kFileError || end == kFileError) return false;
  uint32_t left = (uint32_t)end > (uint32_t)at ? (uint32_t)end - (uint32_t)at : 0;
  if (rest > left) rest = left;
  uint32_t to = (uint32_t)at + (uint32_t)rest;
  if (to > (uint32_t)INT32_MAX || SeekFile(file, (int32_t)to, kSeekBegin) != (int32_t)to)
    return false;
  *moved += rest;
  return true;
}
