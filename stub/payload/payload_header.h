// The payload header: five NUL-terminated strings that the builder places
// between the program and the archive (default folder, a reserved string,
// startup message, title, information text), read once at start-up.
#pragma once

#include "payload/sfx_format.h"

// The title string when SFX_CUSTOM_TITLE is set, else empty.
extern char g_customTitle[kCustomTitleSize];
// The text "-info" shows.
extern char g_infoText[kInfoTextSize];
// Null, or a zero-filled block of kStartupMessageSize bytes holding the
// startup message.
extern char* g_startupMessage;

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
