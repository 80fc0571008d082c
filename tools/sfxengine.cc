// sfxengine [--password-file FILE] IMAGE DESTDIR: runs the extraction engine
// natively on a self-extracting image, after the start-up preparation and
// checks the program makes, as an unattended run with "Overwrite files
// without prompting" ticked would; like the program, it refuses an image
// whose complete mark is 0. The password, when given, is the file's
// first line, as if typed into the password dialog. Prints the text of every
// box the program would show (the success line included); exit status 0 on
// success, 2 after an abort or when the image cannot be prepared. Names are
// written whole, as on the NT family; DESTDIR is taken as the program takes a
// folder, in the ANSI code page (1252 on the host).
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "extract/session.h"
#include "extract/session_end.h"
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

// The first line without its line end, at most as long as the dialog takes.
static bool ReadPassword(const char* path) {
  char line[kMaxPasswordLength + 3];
  FILE* file = fopen(path, "rb");
  if (!file) return false;
  bool read = fgets(line, sizeof line, file) != nullptr;
  fclose(file);
  if (!read) return false;
  line[strcspn(line, "\r\n")] = 0;
  line[kMaxPasswordLength] = 0;
  g_process.password = strdup(line);
  return line[0] != 0;
}

int main(int argc, char** argv) {
  if (argc == 5 && strcmp(argv[1], "--password-file") == 0) {
    if (!ReadPassword(argv[2])) {
      fprintf(stderr, "sfxengine: %s: no password read\n", argv[2]);
      return 2;
    }
    argv += 2;
    argc -= 2;
  }
  if (argc != 3) {
    fprintf(stderr, "usage: sfxengine [--password-file FILE] IMAGE DESTDIR\n");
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
  if (ConfigHalfWord(kFieldCompleteMark) == 0) {
    ShowMessageBox(MessageText(kMsgIncompleteImage), kBoxIconError);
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
