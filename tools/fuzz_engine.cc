// libFuzzer target: each input is an embedded archive, the bytes after the
// program prefix. It is written as an image whose configuration block points
// at it and extracted with RunExtraction, as the Unzip command would; then
// once more as the one .ZIP volume of a spanned set, read from its offset 0,
// where the prefix is passed over four bytes at a time as no record.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include "decode/crc32.h"
#include "extract/program_image.h"
#include "extract/session.h"
#include "extract/streams.h"
#include "extract/walker.h"
#include "payload/config_block.h"
#include "base/abort.h"
#include "shell/prepare.h"
#include "tools/fuzz_harness.h"

static ConfigBlock g_block;
static const uint8_t kPrefix[64] = {'M', 'Z'};

static void SetField(int field, uint32_t value) {
  for (int i = 0; i < 4; i++) g_block.bytes[field + i] = (uint8_t)(value >> (8 * i));
}

static void ExtractFromImage() {
  OpenImage();
  RunExtraction();
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  StartFuzzProcess();
  g_process.config = &g_block;
  SetField(kFieldArchiveStart, sizeof kPrefix);
  // The program's start-up, once: the archive's runs then share it.
  if (RunGuarded(PrepareProcess) != 0) exit(1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  WriteProgramImage(kPrefix, sizeof kPrefix, data, size);
  SetField(kFieldTotalSize, (uint32_t)size);  // any total will do for the meter
  for (int spanned = 0; spanned <= 1; spanned++) {
    BeginRun();
    g_process.spanned = spanned;
    g_process.exeVolumes = 0;
    RunGuarded(ExtractFromImage);
    EndRun();
  }
  return 0;
}
