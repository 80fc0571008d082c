// The Windows program's own process record: what start-up prepares and what
// the main dialog keeps while it runs. Windows-only: the portable engine never
// sees it.
#pragma once

#include <windows.h>
#include <shlobj.h>

// The shell's folder browser, looked up at start-up; each may be null.
typedef LPITEMIDLIST(WINAPI* BrowseForFolderFunction)(LPBROWSEINFOA);
typedef HRESULT(WINAPI* GetMallocFunction)(LPMALLOC*);
typedef BOOL(WINAPI* PathFromIdListFunction)(LPCITEMIDLIST, LPSTR);

const int kPostCommandSize = 257;

struct Win32Process {
  // Filled by start-up, before the main dialog.
  HINSTANCE instance;
  // A substitute dialog font for the Thai, Japanese, Chinese and Korean ANSI
  // code pages; in use only when the flag is set and the font was created.
  int cjkFontInUse;
  HFONT cjkFont;
  HCURSOR waitCursor;
  HCURSOR arrowCursor;
  // Set on systems of version 4 or later (the folder browser needs them).
  int osSupported;
  HMODULE shellLibrary;
  BrowseForFolderFunction browseForFolder;
  GetMallocFunction getShellMalloc;
  PathFromIdListFunction pathFromIdList;

  // Kept by the main dialog.
  HWND mainWindow;    // once initialised (owner of every later box), else null
  HWND meterWindow;   // the main dialog's meter, kept: a run moves it often
  int meterVisible;   // the meter, not the status line, shows a run's progress
  int timerPending;   // the delayed meter's timer is set
  // The command run after a successful unzip and its parameters: nothing
  // fills them, so the run-after box stays hidden.
  char postCommand[kPostCommandSize];
  char postParameters[kPostCommandSize];
  // The abort question is up; a Yes to it waits for the run to take it up.
  bool abortAsking;
  bool abortAnswered;
  // Unzip (its password question and its run) or Browse is under way.
  bool commandBusy;
};
extern Win32Process g_win32;

// Any function of the shell library, by name; null when missing.
void* ShellFunction(const char* name);

// True when the CJK font is to be used.
bool CjkFontActive();
