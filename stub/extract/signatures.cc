// The record signatures. The program's own bytes must not hold any of the
// seven whole, or the stub itself would look like (part of) an archive to the
// tools that scan a file for records; so only their three-byte tails are kept
// here, and the leading 'P' is put in front at run time. The array is not
// const and lives in a unit of its own so that the compiler cannot fold the
// signatures back into constants. The leading NUL keeps a stray 'P' just
// before the array from completing the first tail.
#include <string.h>

#include "extract/session.h"
#include "extract/walker.h"

char g_signatureTails[] =
    "\0K\x07\x08\0K00\0K\x05\x06\0K\x01\x02\0K\x03\x04\0K\x06\x06\0K\x06\x07";

void BuildRecordSignatures() {
  static const uint8_t kTailOrder[kRecordKinds] = {
      kSpanningMark, kTemporaryMark, kEndRecord,     kCentralHeader,
      kLocalHeader,  kZip64EndRecord, kZip64Locator};
  for (int i = 0; i < kRecordKinds; i++) {
    uint8_t* signature = g_process.signatures[kTailOrder[i]];
    signature[0] = 0x50;
    memcpy(signature + 1, g_signatureTails + 1 + 4 * i, 3);
  }
}
