// The archive file as the walk reads it: records, names and data come out
// of one read-ahead buffer, so that a small entry costs no system call of its
// own. Each call answers as ReadBytes and SeekFile would on the file itself:
// the same bytes, the same short read where the file (or a volume) ends, and
// a read that fails on the file fails here.
#pragma once

#include <stdint.h>

#include "platform/platform.h"

// The buffer's size: one read of the file fills it.
const uint32_t kReadAheadSize = 0x8000;

struct ReadAhead {
  uint8_t* next;             // the next byte to hand out
  uint32_t available;        // bytes from next on, read from the file already
};

// Forgets what was read ahead; called whenever the archive file is opened
// anew or positioned.
void DropReadAhead();
// As ReadBytes on g_process.archiveFile.
int32_t ReadArchive(void* buffer, uint32_t count);
// As ReadArchive, but bytes that lie whole in the read-ahead stay there:
// *data points at them (the caller may change them in place), or at buffer.
int32_t ReadArchiveInPlace(uint8_t* buffer, uint32_t count, uint8_t** data);
// As ReadArchive, true only for all count bytes.
bool ReadArchiveExactly(void* buffer, uint32_t count);
// Moves count bytes on, beyond the file's end too (a read there comes up
// short); false when the file cannot be positioned there.
bool SkipArchive(uint64_t count);
// Moves at most count bytes on, and no further than the file's end (a volume
// of a spanned set, below 4 GB); *moved says how far. False when the file
// cannot be positioned.
bool SkipArchiveWithinFile(uint64_t count, uint64_t* moved);
