// Entry names stored in UTF-8 (general purpose bit 11), turned into the
// system's ANSI code page: the form that every name check and every file call
// of the program works on.
#pragma once

#include <stdint.h>

#include "base/zip_format.h"  // kUtf8NameFlag

// Converts NUL-terminated UTF-8 into the ANSI code page, writing at most size
// bytes with the NUL and never cutting a character. A character the code page
// cannot hold exactly becomes '_', and so does each byte of a malformed
// sequence (overlong forms and surrogates included, so that no '.' or '/' can
// hide in a longer form).
void ConvertUtf8ToAnsi(const char* utf8, char* ansi, int size);
// Converts the session's entry name in place; the result is never longer.
void ConvertEntryNameToAnsi();
