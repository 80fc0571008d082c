// Process-wide state of the Windows program that start-up prepares and the
// user interface reads. Windows-only: the portable engine never sees it.
#pragma once

#include <windows.h>
#include <shlobj.h>

extern HINSTANCE g_instance;
// A substitute dialog font for the Thai, Japanese, Chinese and Korean ANSI
// code pages; in use only when the flag is set and the font was created.
extern int g_cjkFontInUse;
extern HFONT g_cjkFont;
extern HCURSOR g_waitCursor;
extern HCURSOR g_arrowCursor;
// Set on systems of version 4 or later (the folder browser needs them).
extern int g_osSupported;

// The shell's folder browser, looked up at start-up; each may be null.
typedef LPITEMIDLIST(WINAPI* BrowseForFolderFunction)(LPBROWSEINFOA);
typedef HRESULT(WINAPI* GetMallocFunction)(LPMALLOC*);
typedef BOOL(WINAPI* PathFromIdListFunction)(LPCITEMIDLIST, LPSTR);
extern HMODULE g_shellLibrary;
extern BrowseForFolderFunction g_browseForFolder;
extern GetMallocFunction g_getShellMalloc;
extern PathFromIdListFunction g_pathFromIdList;
// Any other function of the shell library, by name; null when missing.
void* ShellFunction(const char* name);

// True when the CJK font is to be used.
bool CjkFontActive();
