// The files a run has written, so that a name the conversion to the ANSI code
// page changed never lands on one of them: two stored names that became one
// (two names of Chinese characters both __.txt on a Western system), or a changed name equal to another
// entry's name, would otherwise leave one file holding the other's data.
#pragma once

// Forgets every file recorded; each run starts afresh.
void ForgetWrittenFiles();
// Records the session's target path, which RefuseNameClash has let through,
// as written by this run, and whether the entry's name was changed.
void RecordWrittenFile();
// Ends the run with a message naming the stored and the changed name when the
// session's file entry would land on a file this run wrote and either name
// was changed. Once the record is full (more files than a ZIP file without
// Zip64 entries holds), every changed name is refused.
void RefuseNameClash();
