// The command that hands the program's own file to the full archiver,
// composed from the archiver's registered open command. Portable, so that
// the composition is tested on the host.
#pragma once

// Room for a program path of 260 characters in double quotes, a blank, a
// file path of 260 characters in double quotes, and the NUL.
const int kArchiverCommandSize = 262 + 1 + 262 + 1;

// Writes "<program> \"<file>\"" into command (size bytes). <program> is the
// path at the start of the registry value: when the value begins with a
// double quote, up to the closing quote; otherwise up to the end of the
// first ".exe" that a blank or the end follows, or, without one, up to the
// first blank (the whole value when it has none). It is quoted in the
// command when it was quoted or holds a blank, so that WinExec never tries
// a shorter path. Whatever follows it (the document placeholder) is dropped.
// With zipVolume the last three characters of file become "zip": a spanned
// set's volumes are ZIP files named like the program.
// Returns false, leaving nothing to run, when the value names no program by
// a full path (from a drive's root "C:\" or a UNC root "\\"; a bare name
// would be looked for in the program's own folder first), when a quote is
// never closed, or when the command would not fit.
bool ComposeArchiverCommand(const char* registryValue, const char* file,
                            bool zipVolume, char* command, int size);
