// Folder selection: the default destination folder, the folder browser, and
// (from extract/folder_text.h) the folder texts that are refused.
#pragma once

#include <windows.h>

#include "extract/folder_text.h"

// Proposes a default destination folder: the first of TMP, TEMP and the
// Windows folder's TEMP folder (created when missing) that is set, fits in
// 260 characters and passes FolderHasUnsupportedChars, without its trailing
// backslash. destination holds kPathBufferSize bytes; it is written only
// when the result is true.
bool FindDefaultFolder(char* destination);

// The Browse command: lets the user pick a file-system folder with the
// shell's browser, owned by dialog, and puts it into the dialog's folder
// field, from which Unzip takes the destination folder of its run.
// Cancelling changes nothing. Needs the three shell functions of start-up.
void ChooseFolder(HWND dialog);
