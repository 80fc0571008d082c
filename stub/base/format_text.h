// The program's own printf-style formatter, the same on every side, so the
// stub needs no C runtime for its messages.
#pragma once

#include <stdarg.h>

// Formats into buffer and always ends the text with a NUL inside size bytes
// (nothing is written when size is 0); what does not fit is cut off. Knows
// exactly the conversions the messages use: %s, %d, %u, %x and %lx with an
// optional zero-padded width (%08lx), and %%. An unknown conversion is copied
// as it stands.
void FormatText(char* buffer, int size, const char* format, ...);
// FormatText with the arguments already gathered.
void FormatTextList(char* buffer, int size, const char* format, va_list arguments);
