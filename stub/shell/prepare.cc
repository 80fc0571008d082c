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

void PrepareSession() {
  BuildRecordSignatures();
  BuildCrcTable();
  OpenImage();
  uint32_t imageCrc = ConfigWord(kFieldImageCrc);
  // The block's own first bytes are the marker, so that the program holds no
  // second copy of it for the search to find first.
  if (imageCrc) CheckImageCrc(g_session.archiveFile, ConfigWord(kFieldArchiveStart),
                              imageCrc, g_config->bytes + kFieldMarker);
  g_session.spanned = ConfigFlag(SFX_SPANNED);
  g_session.exeVolumes = ConfigFlag(SFX_VOLUMES_EXE);
  AllocateStreamBuffers();
  LoadMessageTable();
  if (g_session.spanned) RequestDisk(1, 1);
  ReadPayloadHeader(ImageOnFirstDisk);
  if (!g_session.spanned && ConfigWord(kFieldEndRecord))
    CheckEndRecord(g_session.archiveFile, g_session.signatures[kEndRecord]);
}
