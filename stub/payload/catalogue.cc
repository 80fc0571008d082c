#include "payload/catalogue.h"

#include <stdarg.h>

#include "decode/inflate.h"
#include "platform/memory.h"
#include "platform/platform.h"
#include "resources/compressed_resources.h"
#include "base/format_text.h"
#include "base/process_state.h"
#include "base/report.h"

namespace {

const uint8_t kGuard0 = 0xDE;
const uint8_t kGuard1 = 0xAD;

}  // namespace

void LoadMessageTable() {
  // Owned from the start, so that shutdown frees it after a failed check too.
  g_process.catalogue = static_cast<uint8_t*>(AllocateZeroed(kCatalogueBlockSize));
  if (!g_process.catalogue) ReportHeaderCorrupt();
  uint8_t* guard = g_process.catalogue + kGuardByteOffset;
  guard[0] = kGuard0;
  guard[1] = kGuard1;
  // The result is not examined: a short decode leaves zeros, which read as
  // empty texts; an overlong one shows in the guard bytes.
  InflateToMemory(kCatalogueStream, kCatalogueStreamLength, g_process.catalogue,
                  kCatalogueBlockSize);
  if (guard[0] != kGuard0 || guard[1] != kGuard1) ReportHeaderCorrupt();
  // Only the texts: the dialog template after them is binary.
  ConvertOemToAnsi(reinterpret_cast<char*>(g_process.catalogue),
                   kCatalogueOffsets[kMainDialogTemplate]);
}

const char* MessageText(int n) {
  return reinterpret_cast<const char*>(g_process.catalogue + kCatalogueOffsets[n]);
}

void ReportFormattedMessage(int n, ...) {
  va_list arguments;
  va_start(arguments, n);
  FormatTextList(g_process.messageBuffer, kMessageBufferSize, MessageText(n),
                 arguments);
  va_end(arguments);
  ReportError(g_process.messageBuffer);
}

void FreeMessageTable() {
  FreeMemory(g_process.catalogue);
  g_process.catalogue = 0;
}
