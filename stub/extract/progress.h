// The run's progress as a whole percentage, for the meter.
#pragma once

#include <stdint.h>

// bytes * 100 / total as a whole percentage truncated toward zero, without
// overflow; 100 once the bytes reach the total (and when the total is 0).
unsigned ProgressPercent(uint64_t bytes, uint64_t total);
// The run's bytes written against the archive's total uncompressed size.
unsigned CurrentProgressPercent();
