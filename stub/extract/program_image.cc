/*
 * Opens the running program's own file as the archive and hands that file back for reading the
 * payload header.
 */
#include "extract/program_image.h"

#include "extract/session.h"
#include "extract/volumes.h"
#include "payload/config_block.h"
#include "base/process_state.h"
#include "base/report.h"

void OpenImage() {
  FileHandle image = OpenForReading(g_process.programPath);
  if (image == kFileError) ReportHeaderCorrupt();
  g_process.archiveFile = image;
}

FileHandle ImageOnFirstDisk() {
  // A spanned set asks for disk 1 first.
  if (ConfigFlag(SFX_SPANNED)) RequestDisk(1, 1);
  return g_process.archiveFile;
}
