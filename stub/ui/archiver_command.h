// The command that hands the program's own file to the full archiver,
// composed from the archiver's registered open command. Portable, so that
// the composition is tested on the host.
#pragma once

// Room for a first word of 260 characters, a blank, a program path of 260
// characters in double quotes, and the NUL.
const int kArchiverCommandSize = 260 + 1 + 262 + 1;

// Writes "<program> \"<file>\"" into command (size bytes). <program> is the
// registry value's first word: up to its first blank (the whole value when
// it has none) or, when the value begins with a double quote, up to and
// including the closing quote, so that a quoted path with blanks stays whole
// and quoted. Whatever follows it (the document placeholder) is dropped.
// With zipVolume the last three characters of file become "zip": a spanned
// set's volumes are ZIP files named like the program.
// Returns false, leaving nothing to run, when the value names no program
// (empty, a leading blank, a quote never closed or closed at once) or the
// command would not fit.
bool ComposeArchiverCommand(const char* registryValue, const char* file,
                            bool zipVolume, char* command, int size);
