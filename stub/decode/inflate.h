// The Deflate adapter: zlib's inflateBack, which decodes raw Deflate straight
// into the 32 KB SlideWindow, between a byte source and a sink that the
// caller hands in with their descriptors.
#pragma once

#include <stdint.h>

// The byte source: points *data at the next input bytes and returns their
// count; 0 when there are no more.
typedef uint32_t (*InflateInput)(void* descriptor, const uint8_t** data);
// The sink: takes the next decoded bytes, a batch of up to one window
// (possibly none at the end).
typedef void (*InflateOutput)(void* descriptor, const uint8_t* data,
                              uint32_t length);

// The SlideWindow, zero-filled, held from start-up to shutdown: false when
// it cannot be had.
bool AllocateSlideWindow();
void FreeSlideWindow();

// Decodes one raw Deflate stream from the source into the sink: 0 when the
// final block has ended with the last input the source gave and everything
// was handed over, non-zero on invalid data, exhausted input or input left
// after the final block. Only whole windows reach the sink before a
// failure. Out of memory is reported ("not enough memory") and aborts.
int InflateStream(InflateInput input, void* inputDescriptor,
                  InflateOutput output, void* outputDescriptor);
// Decodes a compressed resource into a zero-filled buffer; bytes beyond the
// capacity are dropped. The decoder's result.
int InflateToMemory(const uint8_t* stream, uint32_t streamLength,
                    uint8_t* buffer, uint32_t capacity);
