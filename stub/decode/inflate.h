// The Deflate adapter: zlib's raw inflate between the InputBuffer (and its
// refill) and the OutputBlock, through the 32 KB SlideWindow.
#pragma once

#include <stdint.h>

const uint32_t kSlideWindowSize = 32768;
const uint32_t kSlideWindowAllocation = 32776;

// MemoryMode: the sink only collects bytes in a caller's buffer.
extern int g_memoryMode;

// Decodes one raw Deflate stream from the current byte source into the
// current sink: 0 when the final block has ended and everything was handed
// over, non-zero on invalid data or exhausted input. Out of memory is
// reported ("not enough memory") and aborts.
int InflateStream();
// Hands the first n bytes of the SlideWindow to the sink in OutputBlock
// pieces, flushing each full block.
void FlushWindow(uint32_t n);
// Decodes a compressed resource into a zero-filled buffer in MemoryMode;
// bytes beyond the capacity are dropped. The decoder's result.
int InflateToMemory(const uint8_t* stream, uint32_t streamLength,
                    uint8_t* buffer, uint32_t capacity);
