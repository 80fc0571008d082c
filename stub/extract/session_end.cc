/*
 * Ends a session: frees the stream buffers and slide window, closes the archive and any open
 * output file, and wipes the password.
 */
#include "extract/session_end.h"

#include <string.h>

#include "decode/inflate.h"
#include "extract/created_paths.h"
#include "extract/session.h"
#include "platform/memory.h"
#include "platform/platform.h"
#include "base/clear_secret.h"
#include "base/process_state.h"

void CloseOutputFile() {
  if (!g_session.outputFile) return;
  NoteFileWritten(g_session.outputFile);
  CloseFile(g_session.outputFile);
  // Zeroing the handle makes a second call return at once.
  g_session.outputFile = 0;
}

void CloseSession() {
  ProcessState& p = g_process;
  FreeSlideWindow();
  FreeMemory(p.inputStorage);
  FreeMemory(p.outputStorage);
  FreeMemory(p.readAheadStorage);
  p.inputStorage = p.outputStorage = p.readAheadStorage = 0;
  if (p.archiveFile) CloseFile(p.archiveFile);
  p.archiveFile = 0;
  CloseOutputFile();
  // The password is cleared in place, over its strlen bytes.
  if (g_process.password) ClearSecret(g_process.password, strlen(g_process.password));
}
