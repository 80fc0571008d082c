#include "extract/created_paths.h"

#include <string.h>

#include "base/process_state.h"
#include "platform/memory.h"
#include "platform/platform.h"

const char kFileKind = 'F';
const char kFolderKind = 'D';

static char* g_created;
static uint32_t g_createdUsed;
static bool g_createdOverflow;

bool StartRecordingCreated() {
  if (!g_created) g_created = (char*)AllocateZeroed(kCreatedRecordSize);
  return g_created != 0;
}

void RecordCreated(const char* path, bool folder) {
  if (!g_created) return;
  uint32_t length = (uint32_t)strlen(path) + 2;
  if (kCreatedRecordSize - g_createdUsed < length) {
    g_createdOverflow = true;
    return;
  }
  g_created[g_createdUsed] = folder ? kFolderKind : kFileKind;
  memcpy(g_created + g_createdUsed + 1, path, length - 1);
  g_createdUsed += length;
}

// Last recorded first: every file, then (on the second call) every folder,
// which comes after the folders it lies in.
static void RemoveKind(char kind) {
  uint32_t end = g_createdUsed;
  while (end > 0) {
    uint32_t start = end - 1;
    while (start > 0 && g_created[start - 1] != 0) start--;
    const char* path = g_created + start + 1;
    if (g_created[start] == kind) {
      if (kind == kFileKind) RemoveFile(path); else RemoveFolder(path);
    }
    end = start;
  }
}

bool RemoveCreated() {
  if (!g_created) return true;
  // The paths are in the encoding the run used.
  g_utf8Names = g_process.wideNames != 0;
  RemoveKind(kFileKind);
  RemoveKind(kFolderKind);
  g_utf8Names = false;
  bool complete = !g_createdOverflow;
  g_createdUsed = 0;
  g_createdOverflow = false;
  return complete;
}
