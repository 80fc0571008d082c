/*
 * Host allocation through calloc, which zero-fills, and free, which accepts null.
 */
#include "platform/memory.h"

#include <stdlib.h>

void* AllocateZeroed(uint32_t size) { return calloc(size, 1); }

void FreeMemory(void* block) { free(block); }
