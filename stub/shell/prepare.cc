#include "shell/prepare.h"

#include "decode/crc32.h"
#include "extract/program_image.h"
#include "extract/session.h"
#include "extract/streams.h"
#include "extract/volumes.h"
#include "extract/walker.h"
#include "payload/catalogue.h"
#include "payload/config_block.h"
#include "payload/integrity.h"
#include "payload/payload_header.h"
#include "base/process_state.h"

void PrepareProcess() {
  BuildRecordSignatures();
  BuildCrcTable();
  AllocateStreamBuffers();
  LoadMessageTable();
}

void PrepareSession() {
  PrepareProcess();
  OpenImage();
  uint32_t imageCrc = ConfigWord(kFieldImageCrc);
  // The block's own first bytes are the marker, so that the program holds no
  // second copy of it for the search to find first.
  if (imageCrc) CheckImageCrc(g_process.archiveFile, ConfigWord(kFieldArchiveStart),
                              imageCrc, g_process.config->bytes + kFieldMarker);
  g_process.spanned = ConfigFlag(SFX_SPANNED);
  g_process.exeVolumes = ConfigFlag(SFX_VOLUMES_EXE);
  if (g_process.spanned) RequestDisk(1, 1);
  ReadPayloadHeader(ImageOnFirstDisk);
  if (!g_process.spanned && ConfigEndRecordOffset())
    CheckEndRecord(g_process.archiveFile, g_process.signatures[kEndRecord]);
}
