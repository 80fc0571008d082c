// The payload header: five NUL-terminated strings that the builder places
// between the program and the archive (default folder, a reserved string,
// startup message, title, information text), read once at start-up.
#pragma once

#include "base/sfx_format.h"
#include "platform/platform.h"

// Fills the destination folder, the startup message, the custom title, the
// information text and, when the header holds them, the command opened after
// a run, its parameters and the extra About text from the header, read from the file that imageFile gives
// once the header's place has passed its checks (for a spanned set it asks
// for disk 1 again). With no header (offset 0) nothing is read or changed,
// and imageFile is not called. A header that cannot be read, or that does not
// fit the buffers (over kPayloadHeaderMaxSize bytes, archive start not after
// the header, a string longer than its buffer, a fifth string that does not
// end inside the header) is refused with ReportHeaderCorrupt, before any
// buffer is changed.
void ReadPayloadHeader(FileHandle (*imageFile)());
// Frees the startup message once it has been answered; leaves it null.
void FreeStartupMessage();
