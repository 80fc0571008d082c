#include "decode/inflate.h"

#include <stdlib.h>
#include <string.h>
#include <zlib.h>

#include "base/report.h"
#include "platform/memory.h"

const uint32_t kSlideWindowSize = 32768;
const uint32_t kSlideWindowAllocation = 32776;

static uint8_t* g_slideWindow;

// One zlib state for the life of the process, reset for every stream, so an
// aborted stream leaks nothing and no stream pays for a fresh allocation.
static z_stream g_inflater;
static bool g_inflaterReady;

bool AllocateSlideWindow() {
  g_slideWindow = (uint8_t*)AllocateZeroed(kSlideWindowAllocation);
  return g_slideWindow != 0;
}

void FreeSlideWindow() {
  FreeMemory(g_slideWindow);
  g_slideWindow = 0;
}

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

int InflateStream(InflateInput input, void* inputDescriptor,
                  InflateOutput output, void* outputDescriptor) {
  StartStream();
  g_inflater.avail_in = 0;
  uint32_t windowPosition = 0;
  for (;;) {
    g_inflater.next_out = g_slideWindow + windowPosition;
    g_inflater.avail_out = kSlideWindowSize - windowPosition;
    int status = inflate(&g_inflater, Z_NO_FLUSH);
    windowPosition = kSlideWindowSize - g_inflater.avail_out;
    if (status == Z_MEM_ERROR) ReportNoMemory();
    bool windowFull = windowPosition == kSlideWindowSize;
    if (windowFull) {
      output(outputDescriptor, g_slideWindow, kSlideWindowSize);
      windowPosition = 0;
    }
    if (status == Z_STREAM_END) {
      output(outputDescriptor, g_slideWindow, windowPosition);
      return 0;
    }
    if (status != Z_OK && status != Z_BUF_ERROR) return 1;  // invalid data
    // With room left in the window the decoder stopped for want of input.
    if (!windowFull && g_inflater.avail_in == 0) {
      const uint8_t* data;
      g_inflater.avail_in = input(inputDescriptor, &data);
      g_inflater.next_in = (Bytef*)data;
      if (g_inflater.avail_in == 0) return 1;
    }
  }
}

// A resource in memory: the whole stream at the first call, then nothing.
struct MemorySource {
  const uint8_t* stream;
  uint32_t length;
};

static uint32_t TakeWholeStream(void* descriptor, const uint8_t** data) {
  MemorySource* source = (MemorySource*)descriptor;
  uint32_t length = source->length;
  *data = source->stream;
  source->length = 0;
  return length;
}

// A caller's buffer, filled up to its end.
struct MemorySink {
  uint8_t* position;
  uint8_t* end;
};

static void CollectInMemory(void* descriptor, const uint8_t* data,
                            uint32_t length) {
  MemorySink* sink = (MemorySink*)descriptor;
  uint32_t room = (uint32_t)(sink->end - sink->position);
  if (length > room) length = room;
  memcpy(sink->position, data, length);
  sink->position += length;
}

int InflateToMemory(const uint8_t* stream, uint32_t streamLength,
                    uint8_t* buffer, uint32_t capacity) {
  MemorySource source = {stream, streamLength};
  MemorySink sink = {buffer, buffer + capacity};
  return InflateStream(TakeWholeStream, &source, CollectInMemory, &sink);
}
