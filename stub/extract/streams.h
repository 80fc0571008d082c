// Entry data streams: the InputBuffer filled from the archive (continued on
// the next volume of a spanned set, decrypted in place), the OutputBlock
// written to the output file in blocks of 2048 bytes, and the archive reads
// the walker shares.
#pragma once

#include <stdint.h>

// Read error codes reported with message 36.
enum ReadErrorCode {
  kReadErrorName = 1, kReadErrorData = 2, kReadErrorHeaderNextVolume = 3,
  kReadErrorHeader = 4, kReadErrorCentral = 6, kReadErrorEnd = 7,
  kReadErrorSignatureNextVolume = 8, kReadErrorSignature = 9,
  kReadErrorEncryptionHeader = 14
};

// The SlideWindow (32776 bytes), InputBuffer storage (2068 bytes) and
// output storage (kOutputAllocation), all zero-filled; header-corrupt error when any is missing.
void AllocateStreamBuffers();

// 8 with the entry's next byte in *slot, or 0 (slot untouched) at the end.
// The stream's byte-at-a-time form, kept with its contract; the stored copy
// and the decoder take whole runs of the InputBuffer instead.
int FetchByte(uint16_t* slot);
// Reads the entry's next chunk (at most 2048 bytes, never beyond its
// compressed size), decrypting it (an AES entry's bytes also go into its
// authentication code); the bytes now held, 0 at the end.
uint32_t RefillInput();
// Reads the size bytes that follow an entry's data (an AES entry's
// authentication code) as its data are read, on the next volume where one
// ends, but not decrypted. False when a new volume holds nothing.
bool ReadEntryTrailer(uint8_t* buffer, uint32_t size);
// Empties the OutputBlock and the blocks waiting, at an entry's start.
void StartOutput();
// Puts bytes into the OutputBlock, flushing it each time it fills.
void TakeOutputBytes(const uint8_t* data, uint32_t length);
// Accounts (progress, meter, CRC, busy loop) for the full OutputBlock and
// queues it for writing.
void FlushOutputBlock();
// Writes the blocks waiting; message 35 when the disk refuses one.
void WriteWaitingBlocks();
// Inflates the entry's data into the output file: the decoder's result.
int InflateEntryData();
// Accounts for the last, partial block of an entry (not counted as
// progress) and writes all that waits.
void FlushFinalBlock();
// Reads n (0..200) bytes of name into the session's entry name.
void ReadEntryName(uint32_t length);
// Reports message 36 with the program path and the code. Does not return.
[[noreturn]] void ReportReadError(int code);
