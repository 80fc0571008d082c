// Destination paths: from an entry's stored name to the file or folder
// written below the destination folder, and the folders on the way.
#pragma once

// Ends the run with a clear message when the session's entry name would
// leave the destination folder or name a device: a name empty after its one
// leading separator or still absolute, a ".." component, a drive letter or
// any colon, or a reserved device name (CON, PRN, AUX, NUL, CONIN$, CONOUT$,
// CLOCK$, COM and LPT with a digit 0-9 or a superscript 1-3, with or without
// an extension, trailing blanks or dots) as any component.
void RefuseUnsafeEntryName();
bool IsUnsafeEntryName(const char* name);
// Rewrites the session's entry name into the file entry's target path.
// Refuses (ReportError) a name that would leave the destination folder or
// a target path that does not fit.
bool ComposeTargetPath();
// Creates every missing folder of the entry name; ends the run on failure.
bool CreatePathFolders();
// True to write the entry, false to skip it; Cancel aborts with kAbortByUser.
bool ConfirmOverwrite();
// Drops what CreatePathFolders learnt about existing folders and drives; each
// run starts afresh.
void ForgetKnownFolders();

// Appends '\' unless the text ends with '/' or '\' (bounded by size).
void AppendSeparator(char* text, int size);
// The text after the last separator (the first character never counts).
const char* FinalComponent(const char* path);
// True when the drive of the path's first letter exists.
bool IsValidDrive(const char* path);
