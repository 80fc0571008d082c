// Destination paths: from an entry's stored name to the file or folder
// written below the destination folder, and the folders on the way.
//
// Names and paths are in the system's ANSI code page and are stepped
// character by character (NextCharacter): on a double-byte code page the
// second byte of a character may be 0x5C, the byte of '\', and is no
// separator.
#pragma once

// True for '/' or '\' at the start of a character.
inline bool IsSeparator(char c) { return c == '/' || c == '\\'; }
// The first separator at or after text (the start of a character), or the
// NUL when there is none.
const char* FindSeparator(const char* text);
// The name after its one leading separator, if it has one.
inline const char* SkipLeadingSeparator(const char* name) {
  return IsSeparator(*name) ? name + 1 : name;
}
// True when the stored name ends with a separator: a folder entry's.
bool NamesFolder(const char* name);

// Ends the run with a clear message when the session's entry name would
// leave the destination folder or name a device: a name empty after its one
// leading separator or still absolute, a ".." component, a drive letter or
// any colon, or a reserved device name (CON, PRN, AUX, NUL, CONIN$, CONOUT$,
// CLOCK$, COM and LPT with a digit 0-9 or a superscript 1-3, with or without
// an extension, trailing blanks or dots) as any component.
void RefuseUnsafeEntryName();
bool IsUnsafeEntryName(const char* name);
// Composes the session's target path from its entry name: the name below the
// destination folder, its one leading separator dropped. A file's target
// path has backslashes only and, when it does not fit MAX_PATH, is refused
// (ReportError); with no destination folder it is the name as it stands, in
// backslashes. A folder's keeps the name's separators.
void ComposeTargetPath();
// Creates every missing folder of the target path (for a file, all but its
// last component); ends the run on failure.
void CreatePathFolders();
// Drops what CreatePathFolders learnt about existing folders and drives; each
// run starts afresh.
void ForgetKnownFolders();

// Appends '\' unless the text ends with '/' or '\' (bounded by size).
void AppendSeparator(char* text, int size);
// The text after the last separator (the first character never counts).
const char* FinalComponent(const char* path);
// The start of the last character of the text; the NUL when it is empty.
const char* LastCharacter(const char* text);
