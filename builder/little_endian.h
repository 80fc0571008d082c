// Little-endian fields inside byte strings, through base/byte_order.h.
// Callers check bounds first.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>

#include "base/byte_order.h"

// Points `at` bytes into the string's storage. The writable overload uses &bytes[0], so Put16 and
// Put32 change the string in place, and the string must hold at least `at` plus the field's width.
inline const uint8_t* BytesAt(const std::string& bytes, size_t at) {
  return reinterpret_cast<const uint8_t*>(bytes.data()) + at;
}

inline uint8_t* BytesAt(std::string& bytes, size_t at) {
  return reinterpret_cast<uint8_t*>(&bytes[0]) + at;
}

inline uint16_t Get16(const std::string& bytes, size_t at) {
  return ReadLittle16(BytesAt(bytes, at));
}

inline uint32_t Get32(const std::string& bytes, size_t at) {
  return ReadLittle32(BytesAt(bytes, at));
}

inline void Put16(std::string& bytes, size_t at, uint16_t value) {
  WriteLittle16(BytesAt(bytes, at), value);
}

inline void Put32(std::string& bytes, size_t at, uint32_t value) {
  WriteLittle32(BytesAt(bytes, at), value);
}
