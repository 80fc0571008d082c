// The payload header: five NUL-terminated strings that the builder places
// between the program and the archive (default folder, a reserved string,
// startup message, title, information text), read once at start-up.
#pragma once

#include "platform/platform.h"

const int kPayloadHeaderMaxSize = 1256;   // the work area it is read into
const int kCustomTitleSize = 65;
const int kInfoTextSize = 512;
const int kStartupMessageSize = 514;

// The title string when SFX_CUSTOM_TITLE is set, else empty.
extern char g_customTitle[kCustomTitleSize];
// The text "-info" shows.
extern char g_infoText[kInfoTextSize];
// Null, or a zero-filled block of kStartupMessageSize bytes holding the
// startup message.
extern char* g_startupMessage;

// Fills the destination folder, the startup message, the custom title and the
// information text from the header, read from the file that imageFile gives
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
