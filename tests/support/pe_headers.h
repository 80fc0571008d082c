// The PE headers of the synthetic program images that the builder's and the
// engine's tests build: just the fields a loader looks at first, and those
// the builder and the start-up checks read.
#pragma once

#include <stdint.h>

#include <string>

// Writes MZ, e_lfanew = ntHeaders, a DOS stub text, and IMAGE_NT_HEADERS32 at
// ntHeaders (i386, one section, a time stamp, PE32 magic, the entry point)
// into `image`, which holds at least ntHeaders + kNtHeadersSize bytes. Other
// bytes stay as they are.
void WritePeHeaders(std::string* image, uint32_t ntHeaders, uint32_t entryPoint);
