// Ending a session: the files it holds open and the memory it took.
#pragma once

// Closes the entry's output file, if one is open.
void CloseOutputFile();
// Frees the stream buffers, closes the archive and output files and clears
// the password.
void CloseSession();
