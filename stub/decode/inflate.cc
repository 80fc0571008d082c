#include "decode/inflate.h"

#include <stdlib.h>
#include <string.h>
#include <zlib.h>

#include "base/report.h"
#include "platform/memory.h"

const uint32_t kSlideWindowSize = 32768;
// Eight bytes beyond the window, the size the program has always allocated;
// nothing reads or writes them.
const uint32_t kSlideWindowAllocation = 32776;
static_assert(kSlideWindowSize == 1u << MAX_WBITS, "zlib's window for raw Deflate");

static uint8_t* g_slideWindow;

// One zlib state for the life of the process: inflateBack starts every
// stream afresh, so an aborted stream leaks nothing and no stream pays for a
// fresh allocation.
static z_stream g_inflater;
static bool g_inflaterReady;

// The state knows its window: it ends with it.
static void EndDecoder() {
  if (g_inflaterReady) inflateBackEnd(&g_inflater);
  g_inflaterReady = false;
}

bool AllocateSlideWindow() {
  EndDecoder();
  g_slideWindow = (uint8_t*)AllocateZeroed(kSlideWindowAllocation);
  return g_slideWindow != 0;
}

void FreeSlideWindow() {
  EndDecoder();
  FreeMemory(g_slideWindow);
  g_slideWindow = 0;
}

// A fixed text, not from the catalogue: decode/ sits below it, and the
// catalogue itself is inflated here, so a failure may come before there is
// one to take a text from.
static void ReportNoMemory() { ReportError(kExitCannotRun, "not enough memory"); }

// zlib's memory comes from the program's own allocator.
static voidpf AllocateForZlib(voidpf, uInt items, uInt size) {
  return AllocateZeroed(items * size);
}
static void FreeForZlib(voidpf, voidpf block) { FreeMemory(block); }

// zlib decodes straight into the SlideWindow (no copy of its own) and hands
// each full window over.
static void StartDecoder() {
  if (g_inflaterReady) return;
  memset(&g_inflater, 0, sizeof g_inflater);
  g_inflater.zalloc = AllocateForZlib;
  g_inflater.zfree = FreeForZlib;
  if (inflateBackInit(&g_inflater, MAX_WBITS, g_slideWindow) != Z_OK) ReportNoMemory();
  g_inflaterReady = true;
}

// The caller's source and sink with their descriptors, in zlib's shapes.
struct StreamEnds {
  InflateInput input;
  void* inputDescriptor;
  InflateOutput output;
  void* outputDescriptor;
  uint32_t heldLength;  // a last, partial window, handed over only at the end
};

static unsigned PullInput(void* descriptor, z_const unsigned char** data) {
  StreamEnds* ends = (StreamEnds*)descriptor;
  const uint8_t* bytes = 0;
  uint32_t count = ends->input(ends->inputDescriptor, &bytes);
  *data = (z_const unsigned char*)bytes;
  return count;
}

// zlib hands over a partial window only as it leaves, also after a failure;
// that one waits for the stream's end.
static int PushOutput(void* descriptor, unsigned char* data, unsigned length) {
  StreamEnds* ends = (StreamEnds*)descriptor;
  if (length < kSlideWindowSize)
    ends->heldLength = length;
  else
    ends->output(ends->outputDescriptor, data, length);
  return 0;
}

int InflateStream(InflateInput input, void* inputDescriptor,
                  InflateOutput output, void* outputDescriptor) {
  StartDecoder();
  StreamEnds ends = {input, inputDescriptor, output, outputDescriptor, 0};
  g_inflater.next_in = Z_NULL;
  g_inflater.avail_in = 0;
  int status = inflateBack(&g_inflater, PullInput, &ends, PushOutput, &ends);
  if (status == Z_MEM_ERROR) ReportNoMemory();
  if (status != Z_STREAM_END) return 1;
  if (g_inflater.avail_in != 0) return 1;  // bytes after the stream's end
  if (ends.heldLength) output(outputDescriptor, g_slideWindow, ends.heldLength);
  return 0;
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
