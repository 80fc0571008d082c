// Little-endian fields in byte buffers: every ZIP, PE and configuration
// field the program, the builder and the tests read or write. Callers check
// bounds first.
#pragma once

#include <stdint.h>

inline uint16_t ReadLittle16(const uint8_t* p) {
  return (uint16_t)(p[0] | p[1] << 8);
}

inline uint32_t ReadLittle32(const uint8_t* p) {
  return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 |
         (uint32_t)p[3] << 24;
}

inline uint64_t ReadLittle64(const uint8_t* p) {
  return (uint64_t)ReadLittle32(p + 4) << 32 | ReadLittle32(p);
}

inline void WriteLittle16(uint8_t* p, uint16_t value) {
  p[0] = (uint8_t)value;
  p[1] = (uint8_t)(value >> 8);
}

inline void WriteLittle32(uint8_t* p, uint32_t value) {
  WriteLittle16(p, (uint16_t)value);
  WriteLittle16(p + 2, (uint16_t)(value >> 16));
}
