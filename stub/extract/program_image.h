// The program's own image file as the archive file, which start-up reads
// and checks before any run.
#pragma once

#include "platform/platform.h"

// Opens the program image as the archive file; header-corrupt error on failure.
void OpenImage();
// The archive file, for a spanned set after asking for disk 1 again: where
// the payload header is read from.
FileHandle ImageOnFirstDisk();
