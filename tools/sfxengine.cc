// sfxengine IMAGE DESTDIR: runs the extraction engine natively on a
// self-extracting image, after the start-up preparation and checks the
// program makes, as an unattended run with "Overwrite files without
// prompting" ticked would. Prints the text of every box the program would
// show (the success line included); exit status 0 on success, 2 after an
// abort or when the image cannot be prepared. Names are written whole, as on
// the NT family; DESTDIR is taken as the program takes a folder, in the ANSI
// code page (1252 on the host).
#include <stdio.h>
#include <string.h>

#include "extract/session.h"
#include "extract/walker.h"
#include "payload/catalogue.h"
#include "payload/config_block.h"
#include "payload/config_marker_search.h"
#include "payload/integrity.h"
#include "payload/payload_header.h"
#include "platform/platform.h"
#include "base/format_text.h"
#include "platform/ui_scripted.h"
#include "base/abort.h"
#include "shell/prepare.h"
#include "base/process_state.h"

// The image's configuration block, found by its marker in the image's first
// megabyte. The buffer is static so that only the pages read are touched.
static bool ReadConfigBlock(const char* path, ConfigBlock* block) {
  static uint8_t bytes[1 << 20];
  FILE* file = fopen(path, "rb");
  if (!file) return false;
  size_t size = fread(bytes, 1, sizeof bytes, file);
  fclose(file);
  size_t at = FindConfigBlock(bytes, size);
  if (at == kNoConfigMarker) return false;
  memcpy(block->bytes, &bytes[at], kConfigBlockSize);
  return true;
}

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: sfxengine IMAGE DESTDIR\n");
    return 2;
  }
  static ConfigBlock block;
  if (!ReadConfigBlock(argv[1], &block)) {
    fprintf(stderr, "sfxengine: %s: no configuration block found\n", argv[1]);
    return 2;
  }
  g_process.config = &block;
  CopyText(g_process.programPath, argv[1], kPathBufferSize);
  g_process.overwriteFiles = 1;
  // The host names every character: names are written whole, as on the NT
  // family.
  g_process.wideNames = PrepareWideNames();
  g_ui.echo = true;

  if (RunGuarded(PrepareSession) != 0) return 2;
  if (!CheckEntryPoint()) {
    ShowMessageBox(MessageText(kMsgDamagedArchive), kBoxIconError);
    return 2;
  }
  // After the payload header, which may have proposed a folder of its own.
  CopyText(g_process.destinationFolder, argv[2], kPathBufferSize);

  ResetSession();
  if (RunExtraction() != 0) return 2;
  FormatText(g_process.messageBuffer, kMessageBufferSize, MessageText(kMsgFilesUnzipped),
             (int)g_session.filesExtracted);
  printf("%s\n", g_process.messageBuffer);
  CloseSession();
  FreeMessageTable();
  FreeStartupMessage();
  return 0;
}
