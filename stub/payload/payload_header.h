// The payload header: five NUL-terminated strings that the builder places
// between the program and the archive (default folder, a reserved string,
// startup message, title, information text), read once at start-up.
#pragma once

#include "base/sfx_format.h"

// Fills the destination folder, the startup message, the custom title and the
// information text from the header, through the open archive file (for a
// spanned set after asking for disk 1 again). With no header (offset 0)
// nothing is read or changed. A header that cannot be read, or that does not
// fit the buffers (over kPayloadHeaderMaxSize bytes, archive start not after
// the header, a string longer than its buffer, a fifth string that does not
// end inside the header) is refused with ReportHeaderCorrupt, before any
// buffer is changed. Needs the message catalogue (disk prompts).
void ReadPayloadHeader();
// Frees the startup message once it has been answered; leaves it null.
void FreeStartupMessage();
