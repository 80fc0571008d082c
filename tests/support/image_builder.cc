/*
 * Assembles synthetic program images and manages them as the program's own file for the start-up
 * tests. BuildImage lays out PE headers, filler code, the configuration block and the payload
 * header, records their offsets in the block, and when asked computes the image CRC over that
 * prefix and writes it both into the returned block and into the prefix bytes. ImageTest copies
 * the built block into block_, which EngineTest::SetUp made the engine's configuration, then
 * writes the image to the program path and reopens it; every rewrite or patch closes the archive
 * file first.
 */
#include "tests/support/image_builder.h"

#include <string.h>
#include <zlib.h>

#include <fstream>

#include "extract/program_image.h"
#include "extract/session.h"
#include "payload/payload_header.h"
#include "platform/ui_scripted.h"
#include "tests/support/pe_headers.h"
#include "base/process_state.h"

// Writes value little-endian over four existing bytes at offset at; the string must already reach
// at + 4.
static void Put32At(std::string* bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; i++) (*bytes)[at + i] = (char)(value >> (8 * i));
}

static std::string PeHeaders() {
  // Sized to kSyntheticCrcSkipStart, 0x80 + 248 = 376 bytes, so the headers and the zeros after
  // them end where the CRC skip begins.
  std::string headers(kSyntheticCrcSkipStart, '\0');
  WritePeHeaders(&headers, kSyntheticNtHeaders, kSyntheticEntryPoint);
  return headers;
}

static std::string CodeBytes() {
  // Fills the 64 bytes from 376 up to the block at 440 with a varying, non-zero pattern (0x90,
  // 0x97, 0x9E, ...).
  std::string code(kSyntheticBlockOffset - kSyntheticCrcSkipStart, '\0');
  for (size_t i = 0; i < code.size(); i++) code[i] = (char)(0x90 + i * 7);
  return code;
}

// Takes prefix by value: the CRC field is zeroed in this copy only, and only as far as the prefix
// reaches, so a short prefix is not written past its end.
uint32_t PrefixCrc(std::string prefix, size_t blockOffset, size_t start) {
  for (size_t at = blockOffset + kFieldImageCrc;
       at < blockOffset + kFieldImageCrc + 4 && at < prefix.size(); at++)
    prefix[at] = 0;
  return (uint32_t)crc32(0, (const Bytef*)prefix.data() + start,
                         (uInt)(prefix.size() - start));
}

SyntheticImage BuildImage(const ImageRecipe& recipe) {
  SyntheticImage image;
  ConfigBlock& block = image.block;
  memset(&block, 0, sizeof block);
  memcpy(block.bytes, SFX_CONFIG_MARKER, kConfigMarkerLength);
  // The payload header sits right after the block and the archive right after the header; an empty
  // header makes archiveStart equal headerOffset.
  size_t headerOffset = kSyntheticBlockOffset + kConfigBlockSize;
  size_t archiveStart = headerOffset + recipe.payloadHeader.size();
  // rfind takes the last end signature in the archive; its offset is converted to a file offset by
  // adding archiveStart.
  size_t endRecord = recipe.archive.rfind("PK\x05\x06");
  SetConfigWord(&block, kFieldArchiveStart, (uint32_t)archiveStart);
  if (!recipe.payloadHeader.empty())
    SetConfigWord(&block, kFieldPayloadHeader, (uint32_t)headerOffset);
  if (endRecord != std::string::npos)
    SetConfigWord(&block, kFieldEndRecord, (uint32_t)(archiveStart + endRecord));
  SetConfigWord(&block, kFieldFlags, recipe.flags);
  block.bytes[kFieldCompleteMark] = 1;
  SetConfigWord(&block, kFieldEntryPoint, kSyntheticEntryPoint);

  std::string prefix = PeHeaders() + CodeBytes() +
                       std::string((const char*)block.bytes, kConfigBlockSize) +
                       recipe.payloadHeader;
  if (recipe.recordCrc) {
    // With SFX_CRC_SKIP_HEADERS the first 376 header bytes stay out of the CRC; the archive bytes
    // added after the prefix are never in it.
    size_t start = (recipe.flags & SFX_CRC_SKIP_HEADERS) ? kSyntheticCrcSkipStart : 0;
    uint32_t crc = PrefixCrc(prefix, kSyntheticBlockOffset, start);
    SetConfigWord(&block, kFieldImageCrc, crc);
    // The CRC goes into both the returned block and the prefix, so the block matches the bytes as
    // they lie in the file.
    Put32At(&prefix, kSyntheticBlockOffset + kFieldImageCrc, crc);
  }
  image.bytes = prefix + recipe.archive;
  return image;
}

void ImageTest::SetUp() {
  EngineTest::SetUp();
  ClearStartupState();
}

// Resets every text that start-up fills, so each case of a table starts from empty ones.
void ImageTest::ClearStartupState() {
  FreeStartupMessage();
  memset(g_process.destinationFolder, 0, sizeof g_process.destinationFolder);
  memset(g_process.customTitle, 0, sizeof g_process.customTitle);
  memset(g_process.infoText, 0, sizeof g_process.infoText);
  memset(g_process.postCommand, 0, sizeof g_process.postCommand);
  memset(g_process.postParameters, 0, sizeof g_process.postParameters);
  memset(g_process.aboutText, 0, sizeof g_process.aboutText);
  g_process.unattended = 0;
  ResetScriptedUi();
}

void ImageTest::TearDown() {
  // The startup message is freed before the base teardown closes the archive and deletes the
  // folder.
  FreeStartupMessage();
  EngineTest::TearDown();
}

void ImageTest::UseSyntheticImage(const ImageRecipe& recipe) {
  image_ = BuildImage(recipe);
  // block_ is what g_process.config points at, so this copy hands the image's block to the engine.
  block_ = image_.block;
  // The same path as ImagePath(), under the test's temp folder.
  CopyText(g_process.programPath, (temp_ + "/image.exe").c_str(), kPathBufferSize);
  RewriteImage(image_.bytes);
}

// The archive file is closed while the image changes: on Windows it is
// open with writes denied.
static void CloseArchiveFile() {
  if (g_process.archiveFile) CloseFile(g_process.archiveFile);
  g_process.archiveFile = 0;
}

void ImageTest::RewriteImage(const std::string& bytes) {
  CloseArchiveFile();
  WriteWholeFile(g_process.programPath, bytes);
  OpenImage();
}

void ImageTest::PatchImage(size_t at, char value) {
  CloseArchiveFile();
  std::fstream file(g_process.programPath,
                    std::ios::binary | std::ios::in | std::ios::out);
  file.seekp((std::streamoff)at);
  file.put(value);
  file.close();
  OpenImage();
}
