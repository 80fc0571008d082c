#include "payload/payload_header.h"

#include <stdint.h>
#include <string.h>

#include "payload/config_block.h"
#include "platform/memory.h"
#include "base/process_state.h"
#include "base/report.h"

// The default folder goes straight into the destination folder.
static_assert(kDefaultFolderSize == kPathBufferSize,
              "the default folder fills the destination folder buffer");

// Takes the string at *cursor, which must end before `end` and fit a buffer
// of `size` bytes; moves the cursor past its NUL.
static const char* TakeString(const char** cursor, const char* end, int size) {
  const char* text = *cursor;
  const char* nul = (const char*)memchr(text, 0, (size_t)(end - text));
  if (!nul || nul - text >= size) ReportHeaderCorrupt();
  *cursor = nul + 1;
  return text;
}

// The strings, each checked against the buffer that receives it; the
// reserved string and an unused title only need to end inside the block.
static void SplitHeader(const char* block, int length,
                        const char* strings[kPayloadStringCount]) {
  const int sizes[kPayloadStringCount] = {
      PayloadStringBufferSize(kDefaultFolderString), length,
      PayloadStringBufferSize(kStartupMessageString),
      ConfigFlag(SFX_CUSTOM_TITLE) ? PayloadStringBufferSize(kTitleString) : length,
      PayloadStringBufferSize(kInfoString)};
  static_assert(PayloadStringBufferSize(kReservedString) == 0,
                "the reserved string is read past");
  const char* cursor = block;
  for (int i = 0; i < kPayloadStringCount; i++)
    strings[i] = TakeString(&cursor, block + length, sizes[i]);
}

static void TakeStartupMessage(const char* text) {
  if (!text[0]) return;
  // Without the block there is simply no startup message.
  g_process.startupMessage = (char*)AllocateZeroed(kStartupMessageSize);
  if (g_process.startupMessage) CopyText(g_process.startupMessage, text, kStartupMessageSize);
}

void ReadPayloadHeader(FileHandle (*imageFile)()) {
  uint32_t offset = ConfigWord(kFieldPayloadHeader);
  if (offset == 0) return;
  uint32_t start = ConfigWord(kFieldArchiveStart);
  if (start <= offset || start - offset > (uint32_t)kPayloadHeaderMaxSize)
    ReportHeaderCorrupt();
  int length = (int)(start - offset);
  FileHandle image = imageFile();
  char block[kPayloadHeaderMaxSize];
  if (!SeekExactly(image, offset) || !ReadExactly(image, block, (uint32_t)length))
    ReportHeaderCorrupt();
  const char* strings[kPayloadStringCount];
  SplitHeader(block, length, strings);
  CopyText(g_process.destinationFolder, strings[kDefaultFolderString], kDefaultFolderSize);
  TakeStartupMessage(strings[kStartupMessageString]);
  if (ConfigFlag(SFX_CUSTOM_TITLE))
    CopyText(g_process.customTitle, strings[kTitleString], kCustomTitleSize);
  CopyText(g_process.infoText, strings[kInfoString], kInfoTextSize);
}

void FreeStartupMessage() {
  FreeMemory(g_process.startupMessage);
  g_process.startupMessage = 0;
}
