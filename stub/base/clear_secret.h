// Wiping keys and passwords. A plain memset of memory that is not read again
// may be left out by the compiler; writes through a volatile pointer are not.
#pragma once

#include <stddef.h>
#include <stdint.h>

inline void ClearSecret(void* secret, size_t size) {
  volatile uint8_t* p = (volatile uint8_t*)secret;
  while (size--) *p++ = 0;
}
