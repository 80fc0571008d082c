/*
 * Holds the one extraction session and decodes a local header body into its fields. ResetSession
 * clears only the per-run part before each run.
 */
#include "extract/session.h"

#include "payload/config_block.h"

ExtractionSession g_session;

void DecodeEntryHeader(const uint8_t raw[kEntryHeaderSize], EntryHeader* header) {
  header->versionNeeded = RecordField16(raw, kLocalVersionNeeded);
  header->flags = RecordField16(raw, kLocalFlags);
  header->method = RecordField16(raw, kLocalMethod);
  header->dosTime = RecordField16(raw, kLocalTime);
  header->dosDate = RecordField16(raw, kLocalDate);
  header->crc32 = RecordField32(raw, kLocalCrc);
  header->compressedSize = RecordField32(raw, kLocalCompressedSize);
  header->uncompressedSize = RecordField32(raw, kLocalUncompressedSize);
  header->nameLength = RecordField16(raw, kLocalNameSize);
  header->extraLength = RecordField16(raw, kLocalExtraSize);
}

// The cast assigns only the RunState base, so entryEncrypted and outputPath keep their values from
// run to run.
void ResetSession() { static_cast<RunState&>(g_session) = RunState(); }
