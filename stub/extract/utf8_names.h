// Entry names into the form that every name check and every file call of a
// run works on: UTF-8 on the NT family, whose wide calls take every name
// whole, else the system's ANSI code page (names stored in UTF-8, general
// purpose bit 11, converted).
#pragma once

#include <stdint.h>

#include "base/zip_format.h"  // kUtf8NameFlag

// Converts NUL-terminated UTF-8 into the run's form (g_utf8Names): the
// ANSI code page, where a character the code page cannot hold exactly
// becomes '_', or UTF-8 as it stands. Each byte of a malformed sequence
// (overlong forms and surrogates included, so that no '.' or '/' can hide in
// a longer form) becomes '_' in both. Writes at most size bytes with the NUL,
// never cutting a character; true when anything was replaced.
bool ConvertUtf8ToRunForm(const char* utf8, char* converted, int size);
// Puts the session's entry name, just read, into the run's form, keeping the
// name as stored in storedName and noting in entryNameChanged whether
// anything was replaced: a UTF-8 name is converted (ConvertUtf8ToRunForm),
// any other is in the ANSI code page and converted to UTF-8 for a UTF-8 run.
void PrepareEntryName(bool storedInUtf8);
// The session's stored UTF-8 name for a message: each character the run's
// texts hold as itself (all of them in a UTF-8 run), any other as <U+hhhh>, a
// malformed byte as <0xhh>.
void DescribeStoredName(char* text, int size);
