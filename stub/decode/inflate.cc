#include "decode/inflate.h"

#include <string.h>
#include <zlib.h>

#include "extract/session.h"
#include "extract/streams.h"
#include "base/report.h"
#include "platform/memory.h"

int g_memoryMode;
static uint8_t* g_memorySinkEnd;

// One zlib state for the life of the process, reset for every stream, so an
// aborted stream leaks nothing and no stream pays for a fresh allocation.
static z_stream g_inflater;
static bool g_inflaterReady;

static void ReportNoMemory() { ReportError("not enough memory"); }

// zlib's memory comes from the program's own allocator.
static voidpf AllocateForZlib(voidpf, uInt items, uInt size) {
  return AllocateZeroed(items * size);
}
static void FreeForZlib(voidpf, voidpf block) { FreeMemory(block); }

static void StartStream() {
  if (g_inflaterReady) {
    inflateReset(&g_inflater);
    return;
  }
  memset(&g_inflater, 0, sizeof g_inflater);
  g_inflater.zalloc = AllocateForZlib;
  g_inflater.zfree = FreeForZlib;
  if (inflateInit2(&g_inflater, -MAX_WBITS) != Z_OK) ReportNoMemory();
  g_inflaterReady = true;
}

// How many of the piece's bytes the sink can take: all of them, except at the
// end of a memory-mode caller's buffer.
static uint32_t SinkRoom(uint32_t piece) {
  if (!g_memoryMode) return piece;
  uint32_t room = (uint32_t)(g_memorySinkEnd - g_session.output.writePosition);
  return room < piece ? room : piece;
}

void FlushWindow(uint32_t n) {
  OutputBlock& output = g_session.output;
  const uint8_t* p = g_slideWindow;
  while (n > 0) {
    uint32_t piece = kBlockSize - output.count;
    if (piece > n) piece = n;
    uint32_t copied = SinkRoom(piece);
    memcpy(output.writePosition, p, copied);
    output.writePosition += copied;
    output.count += piece;
    if (output.count == kBlockSize) FlushOutputBlock();
    p += piece;
    n -= piece;
  }
}

// More input for the decoder; a resource in memory has no more than it was
// given.
static uint32_t RefillDecoderInput() {
  return g_memoryMode ? 0 : RefillInput();
}

int InflateStream() {
  InputBuffer& input = g_session.input;
  StartStream();
  uint32_t windowPosition = 0;
  for (;;) {
    g_inflater.next_in = (Bytef*)input.readPosition;
    g_inflater.avail_in = input.count;
    g_inflater.next_out = g_slideWindow + windowPosition;
    g_inflater.avail_out = kSlideWindowSize - windowPosition;
    int status = inflate(&g_inflater, Z_NO_FLUSH);
    input.readPosition = g_inflater.next_in;
    input.count = g_inflater.avail_in;
    windowPosition = kSlideWindowSize - g_inflater.avail_out;
    if (status == Z_MEM_ERROR) ReportNoMemory();
    bool windowFull = windowPosition == kSlideWindowSize;
    if (windowFull) {
      FlushWindow(kSlideWindowSize);
      windowPosition = 0;
    }
    if (status == Z_STREAM_END) {
      FlushWindow(windowPosition);
      return 0;
    }
    if (status != Z_OK && status != Z_BUF_ERROR) return 1;  // invalid data
    // With room left in the window the decoder stopped for want of input.
    if (!windowFull && input.count == 0 && RefillDecoderInput() == 0) return 1;
  }
}

int InflateToMemory(const uint8_t* stream, uint32_t streamLength,
                    uint8_t* buffer, uint32_t capacity) {
  InputBuffer& input = g_session.input;
  OutputBlock& output = g_session.output;
  input.readPosition = stream;
  input.count = streamLength;
  output.writePosition = buffer;
  output.count = 0;
  g_memorySinkEnd = buffer + capacity;
  g_memoryMode = 1;
  int result = InflateStream();
  g_memoryMode = 0;
  input.readPosition = 0;
  input.count = 0;
  output.writePosition = 0;
  output.count = 0;
  return result;
}
