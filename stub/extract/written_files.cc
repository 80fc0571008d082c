#include "extract/written_files.h"

#include <string.h>

#include "decode/crc32.h"
#include "extract/session.h"
#include "extract/utf8_names.h"
#include "payload/catalogue.h"
#include "platform/platform.h"
#include "base/process_state.h"
#include "base/report.h"

// An open-addressed set of the written targets' keys: the CRC-32 of the path
// as the file system compares it, with bit 1 set so that no key is 0 (an
// empty slot) and bit 0 telling that the name was changed. Half full at
// most, it holds as many files as a ZIP file without Zip64 entries can.
const uint32_t kWrittenSlots = 1u << 17;
const uint32_t kMaxWrittenFiles = kWrittenSlots / 2;
const uint32_t kChangedBit = 1;

static uint32_t g_writtenSlots[kWrittenSlots];
static uint32_t g_writtenCount;
// The entry's key, from RefuseNameClash to RecordWrittenFile: folding the
// name's case is the costly part.
static uint32_t g_entryKey;

static uint32_t TargetKey() {
  char folded[kTargetPathSize];
  CopyText(folded, g_session.targetPath, kTargetPathSize);
  FoldNameCase(folded, kTargetPathSize);
  uint32_t crc = UpdateCrc(kCrcStart, (const uint8_t*)folded, strlen(folded));
  return (crc & ~kChangedBit) | 2;
}

// The key's slot, or the empty one where it would go.
static uint32_t* FindSlot(uint32_t key) {
  for (uint32_t i = key >> 2;; i++) {
    uint32_t* slot = &g_writtenSlots[i % kWrittenSlots];
    if (*slot == 0 || (*slot & ~kChangedBit) == key) return slot;
  }
}

void ForgetWrittenFiles() {
  if (g_writtenCount) memset(g_writtenSlots, 0, sizeof g_writtenSlots);
  g_writtenCount = 0;
}

void RecordWrittenFile() {
  if (g_writtenCount == kMaxWrittenFiles) return;
  uint32_t* slot = FindSlot(g_entryKey);
  if (*slot == 0) g_writtenCount++;
  *slot |= g_entryKey | (g_session.entryNameChanged ? kChangedBit : 0);
}

void RefuseNameClash() {
  const ExtractionSession& s = g_session;
  g_entryKey = TargetKey();
  uint32_t slot = *FindSlot(g_entryKey);
  bool full = g_writtenCount == kMaxWrittenFiles;
  if (!(slot ? s.entryNameChanged || (slot & kChangedBit) : full && s.entryNameChanged))
    return;
  char stored[kNameBufferSize];
  const char* shown = s.entryName;  // an unchanged name is as stored
  if (s.entryNameChanged) {
    DescribeStoredName(stored, kNameBufferSize);
    shown = stored;
  }
  ReportFormattedMessage(kExitNameRefused, kMsgNameClash, shown, s.entryName);
}
