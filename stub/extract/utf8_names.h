// Entry names into the form that every name check and every file call of a
// run works on: UTF-8 on the NT family, whose wide calls take every name
// whole, else the system's ANSI code page (names stored in UTF-8, general
// purpose bit 11, converted).
#pragma once

#include <stdint.h>

const uint16_t kUtf8NameFlag = 0x800;

// Converts NUL-terminated UTF-8 into the ANSI code page, writing at most size
// bytes with the NUL and never cutting a character. A character the code page
// cannot hold exactly becomes '_', and so does each byte of a malformed
// sequence (overlong forms and surrogates included, so that no '.' or '/' can
// hide in a longer form). True when anything was replaced so.
bool ConvertUtf8ToAnsi(const char* utf8, char* ansi, int size);
// Converts the session's entry name in place (the result is never longer),
// keeping the name as stored in storedName and noting in entryNameChanged
// whether anything was replaced.
void ConvertEntryNameToAnsi();
// Puts the session's entry name, just read, into the run's form, noting in
// entryNameChanged whether anything was replaced: for a UTF-8 run a UTF-8
// name has each malformed byte replaced by '_' and any other name is
// converted from the ANSI code page; for an ANSI run a UTF-8 name is
// converted (ConvertEntryNameToAnsi).
void PrepareEntryName(bool storedInUtf8);
// The session's stored UTF-8 name for a message: each character the run's
// texts hold as itself (all of them in a UTF-8 run), any other as <U+hhhh>, a
// malformed byte as <0xhh>.
void DescribeStoredName(char* text, int size);
