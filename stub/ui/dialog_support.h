// What the program's two dialogs (main and password) share: running one
// from its template, and placing and dressing its window.
#pragma once

#include <windows.h>

#include <stdint.h>

// Runs a modal dialog from a copy of its template (size bytes) in movable
// global memory, which the dialog manager needs aligned; the copy lives only
// as long as the dialog. The dialog's result, or 0 when no memory was had.
INT_PTR RunTemplateDialog(const void* dialogTemplate, uint32_t size,
                          HWND owner, DLGPROC procedure);

// At WM_INITDIALOG: gives the dialog the CJK font when it is in use, and
// moves it to the centre of the screen (and to the top) without activating
// it.
void PlaceDialog(HWND dialog);

// At WM_SETFONT: gives the control (when it exists) the CJK font when it is
// in use, redrawn at once.
void SetCjkItemFont(HWND dialog, int id);
