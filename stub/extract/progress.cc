#include "extract/progress.h"

#include "extract/session.h"
#include "payload/config_block.h"

// Done work (or no work at all) is 100 %. Below that, for totals below 64 TB,
// the quotient is exact in a double and at least 1/total away from the next
// integer, so truncating it gives the true whole percentage without 64-bit
// division code.
unsigned ProgressPercent(uint64_t bytes, uint64_t total) {
  if (bytes >= total) return 100;
  // Both below 2^63: converted as signed, which the x87 does in one step.
  return (unsigned)(int)((double)(int64_t)bytes * 100.0 / (double)(int64_t)total);
}

unsigned CurrentProgressPercent() {
  return ProgressPercent(g_session.bytesWritten, ConfigTotalSize());
}
