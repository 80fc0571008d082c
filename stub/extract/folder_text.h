// Folder texts as the user or the environment gives them: which ones the
// program refuses, and the trailing backslash it drops. Characters are
// stepped with NextCharacter, so a double-byte character of the system's
// ANSI code page is never split.
#pragma once

// True when the text must be refused as a folder: a double-byte character
// in it has '/' or '\' as its first or second byte. A null or empty text,
// and any text on a single-byte code page, is accepted (false).
bool FolderHasUnsupportedChars(const char* text);

// Cuts a final single-byte '\' when the text is longer than 2 characters and
// the character before it is neither '\' nor ':' ("C:\TEMP\" becomes
// "C:\TEMP"; "C:\" and "\\" stay as they are). Otherwise leaves it alone.
void TrimTrailingBackslash(char* text);
