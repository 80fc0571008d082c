// MainDialog: the program's only top-level window.
#pragma once

#include <windows.h>

// Control ids of the main dialog template.
enum MainDialogControl {
  kIntroductionText = 101,
  kOverwriteBox = 102,
  kRunAfterText = 103,
  kHelpButton = 104,
  kFolderLabel = 105,
  kFolderField = 106,
  kStatusLine = 109,
  kRunAfterBox = 111,
  kAboutButton = 112,
  kArchiverButton = 113,
  kBrowseButton = 115,
  kMeter = 201
};

// The main window once initialised (owner of every later box), else null.
extern HWND g_mainWindow;
// True while the meter, not the status line, shows a run's progress.
extern int g_meterVisible;

INT_PTR CALLBACK MainDialogProc(HWND dialog, UINT message, WPARAM wParam,
                                LPARAM lParam);

// Moves a window to the centre of the screen (and to the top) without
// activating it.
void CentreWindow(HWND window);
// MessageBoxA with the program's caption, owned by the main window.
int ShowMessageBox(const char* text, unsigned style);
// Sends a control (when it exists) a new font, redrawn at once.
void SetItemFont(HWND dialog, int id, HFONT font);
