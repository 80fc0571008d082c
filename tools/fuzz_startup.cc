// libFuzzer target: each input is a whole program image, found to be one by
// the configuration block's marker. It goes through the start-up checks
// (PrepareSession: image CRC, payload header, end record, a spanned set's
// disk 1; then the entry point) and, once prepared, an extraction run.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "extract/session_end.h"
#include "extract/walker.h"
#include "payload/catalogue.h"
#include "payload/config_block.h"
#include "payload/config_marker_search.h"
#include "payload/integrity.h"
#include "payload/payload_header.h"
#include "shell/prepare.h"
#include "tools/fuzz_harness.h"
#include "base/abort.h"
#include "base/process_state.h"

static ConfigBlock g_block;

// The block as the builder filled it in, where its marker first lies.
static bool CopyConfigBlock(const uint8_t* data, size_t size) {
  size_t at = FindConfigBlock(data, size);
  if (at == kNoConfigMarker) return false;
  memcpy(g_block.bytes, data + at, kConfigBlockSize);
  return true;
}

static void StartAndExtract() {
  PrepareSession();
  CheckEntryPoint();  // the stub refuses a mismatch; here the run goes on
  UseOutputFolder();
  RunExtraction();
}

// What start-up allocates, released as at shutdown.
static void ShutDown() {
  CloseSession();
  FreeMessageTable();
  FreeStartupMessage();
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  StartFuzzProcess();
  g_process.config = &g_block;
  return 0;
}

// Start-up reads the prefix before the archive start into a buffer of its
// length: a start far past the end fails as one just past it does, after an
// allocation of up to 4 GB that only slows the fuzzer down.
static bool ArchiveStartNearTheEnd(size_t size) {
  return ConfigWord(kFieldArchiveStart) <= size + 0x10000;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Not an image: not kept in the corpus.
  if (!CopyConfigBlock(data, size) || !ArchiveStartNearTheEnd(size)) return -1;
  WriteProgramImage(nullptr, 0, data, size);
  BeginRun();
  RunGuarded(StartAndExtract);
  ShutDown();
  EndRun();
  return 0;
}
