// UTF-8 and UTF-16: the forms of a name stored with bit 11 and of the run's
// paths on the NT family, where they reach the file system through the wide
// calls. Plain functions on texts, shared by the engine and the Win32 layer.
#pragma once

#include <stdint.h>

const uint32_t kMalformedUtf8 = 0xFFFFFFFF;

// The character whose UTF-8 form starts at text, its byte count in *length; a
// byte that starts no well-formed sequence (overlong forms and surrogates
// included, so that no '.' or '/' can hide in a longer form) is
// kMalformedUtf8, of length 1.
uint32_t DecodeUtf8(const uint8_t* text, int* length);
// NUL-terminated UTF-8 into UTF-16 with surrogate pairs beyond U+FFFF,
// writing at most size units with the NUL and never cutting a pair; a
// malformed byte becomes '_'. The number of units before the NUL.
int Utf8ToUtf16(const char* utf8, uint16_t* wide, int size);
// The UTF-16 units of a UTF-8 text: what Windows counts a path's length in.
int Utf16Length(const char* utf8);
