#include "extract/session.h"

#include <stddef.h>
#include <string.h>

#include "payload/config_block.h"

ExtractionSession g_session;
char* g_password;

void DecodeEntryHeader(const uint8_t raw[kEntryHeaderSize], EntryHeader* header) {
  header->versionNeeded = ReadLittle16(raw + 0);
  header->flags = ReadLittle16(raw + 2);
  header->method = ReadLittle16(raw + 4);
  header->dosTime = ReadLittle16(raw + 6);
  header->dosDate = ReadLittle16(raw + 8);
  header->crc32 = ReadLittle32(raw + 10);
  header->compressedSize = ReadLittle32(raw + 14);
  header->uncompressedSize = ReadLittle32(raw + 18);
  header->nameLength = ReadLittle16(raw + 22);
  header->extraLength = ReadLittle16(raw + 24);
}

void ResetSession() {
  memset(&g_session, 0, offsetof(ExtractionSession, entryEncrypted));
}
