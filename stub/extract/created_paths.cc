#include "extract/created_paths.h"

#include <string.h>

#include "base/process_state.h"
#include "platform/memory.h"
#include "platform/platform.h"

const char kFileKind = 'F';
const char kFolderKind = 'D';

// A path takes at least 4 bytes of the record: room for every fingerprint.
const uint32_t kMaxCreated = kCreatedRecordSize / 4;

static char* g_created;
static uint32_t g_createdUsed;
static bool g_createdOverflow;
// The fingerprint of each path recorded, in the same order.
static uint32_t* g_fingerprints;
static uint32_t g_createdCount;
// The last path recorded is the file the run is writing.
static bool g_lastIsOpenFile;

bool StartRecordingCreated() {
  if (!g_created) g_created = (char*)AllocateZeroed(kCreatedRecordSize);
  if (!g_fingerprints) g_fingerprints = (uint32_t*)AllocateZeroed(kMaxCreated * 4);
  if (!g_fingerprints) g_created = 0;  // the program ends soon: nothing is freed
  return g_created != 0;
}

void RecordCreated(const char* path, bool folder, uint32_t fingerprint) {
  g_lastIsOpenFile = false;
  if (!g_created) return;
  uint32_t length = (uint32_t)strlen(path) + 2;
  if (kCreatedRecordSize - g_createdUsed < length) {
    g_createdOverflow = true;
    return;
  }
  g_created[g_createdUsed] = folder ? kFolderKind : kFileKind;
  memcpy(g_created + g_createdUsed + 1, path, length - 1);
  g_createdUsed += length;
  g_fingerprints[g_createdCount++] = fingerprint;
  g_lastIsOpenFile = !folder;
}

void NoteFileWritten(FileHandle file) {
  if (g_lastIsOpenFile) g_fingerprints[g_createdCount - 1] = FileFingerprint(file);
  g_lastIsOpenFile = false;
}

// Last recorded first: every file, then (on the second call) every folder,
// which comes after the folders it lies in. Only what is still what the run
// made goes; the first folder found changed (a link in its place) is
// copied to changed.
static void RemoveKind(char kind, char* changed, int size) {
  uint32_t end = g_createdUsed;
  for (uint32_t index = g_createdCount; end > 0; index--) {
    uint32_t start = end - 1;
    while (start > 0 && g_created[start - 1] != 0) start--;
    const char* path = g_created + start + 1;
    bool folder = kind == kFolderKind;
    if (g_created[start] == kind &&
        RemoveIfUnchanged(path, folder, g_fingerprints[index - 1]) == kChanged && folder &&
        !changed[0])
      CopyText(changed, path, size);
    end = start;
  }
}

bool RemoveCreated(char* changed, int size) {
  changed[0] = 0;
  if (!g_created) return true;
  // The paths are in the encoding the run used.
  g_utf8Names = g_process.wideNames != 0;
  RemoveKind(kFileKind, changed, size);
  RemoveKind(kFolderKind, changed, size);
  g_utf8Names = false;
  bool complete = !g_createdOverflow;
  g_createdUsed = g_createdCount = 0;
  g_createdOverflow = g_lastIsOpenFile = false;
  return complete;
}
