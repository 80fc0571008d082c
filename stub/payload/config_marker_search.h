// Host side only (the builder, the tools, the tests): finding the
// configuration block in a whole image by its marker. The stub knows where
// its own block lies.
#pragma once

#include <stddef.h>

#include <string_view>

#include "base/sfx_format.h"

const size_t kNoConfigMarker = std::string_view::npos;

// The offset of the first marker in bytes[from, size), or kNoConfigMarker.
inline size_t FindConfigMarker(const void* bytes, size_t size, size_t from = 0) {
  std::string_view image(static_cast<const char*>(bytes), size);
  return image.find(std::string_view(SFX_CONFIG_MARKER, kConfigMarkerLength),
                    from);
}

// The offset of the first marker when a whole block follows it, or
// kNoConfigMarker.
inline size_t FindConfigBlock(const void* bytes, size_t size) {
  size_t at = FindConfigMarker(bytes, size);
  if (at == kNoConfigMarker || size - at < (size_t)kConfigBlockSize)
    return kNoConfigMarker;
  return at;
}
