// The one way the engine gets memory: zero-filled blocks from the system's
// heap (HeapAlloc on Win32, so the stub needs no C runtime; calloc on the
// host).
#pragma once

#include <stdint.h>

// A block of size zero-filled bytes, or 0 when the system has none to give.
void* AllocateZeroed(uint32_t size);
// Gives a block back; 0 is allowed and does nothing.
void FreeMemory(void* block);
