/*
 * Allocation from the process heap with HEAP_ZERO_MEMORY; release skips a null block before
 * HeapFree.
 */
#include "platform/memory.h"

#include <windows.h>

void* AllocateZeroed(uint32_t size) {
  return HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, size);
}

void FreeMemory(void* block) {
  if (block) HeapFree(GetProcessHeap(), 0, block);
}
