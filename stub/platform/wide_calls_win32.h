// The system's wide-character calls, looked up by name (PrepareWideNames) so
// that the import table stays what it is and the program still loads where
// they are missing. Used by UTF-8 runs only (g_utf8Names): on the NT family,
// which has every one. Windows-only.
#pragma once

#include <windows.h>

struct WideCalls {
  HANDLE(WINAPI* createFile)(LPCWSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD,
                             DWORD, HANDLE);
  BOOL(WINAPI* createDirectory)(LPCWSTR, LPSECURITY_ATTRIBUTES);
  DWORD(WINAPI* getFileAttributes)(LPCWSTR);
  BOOL(WINAPI* deleteFile)(LPCWSTR);
  BOOL(WINAPI* removeDirectory)(LPCWSTR);
  LPWSTR(WINAPI* charUpper)(LPWSTR);
  int(WINAPI* messageBox)(HWND, LPCWSTR, LPCWSTR, UINT);
  BOOL(WINAPI* setDlgItemText)(HWND, int, LPCWSTR);
  BOOL(WINAPI* extTextOut)(HDC, int, int, UINT, const RECT*, LPCWSTR, UINT,
                           const INT*);
};
extern WideCalls g_wideCalls;

// Looks up calls by name into the function pointers at calls, in the
// order of names: NUL-separated, each library's calls after the library's
// name in lower case (a library loaded already). False at the first call
// missing; the calls before it are filled in.
bool LookUpCalls(const char* names, void* calls);

// Room for a UTF-16 path of a run (kTargetPathSize bytes of UTF-8 never need
// more units) or a box's text.
const int kWideTextSize = 1040;
// The UTF-8 text in UTF-16, in wide (kWideTextSize units).
LPCWSTR WideText(const char* utf8, WCHAR* wide);
// A text in the ANSI code page in UTF-16, in wide (size units).
LPCWSTR AnsiWideText(const char* ansi, WCHAR* wide, int size);
// UTF-16 into UTF-8 (size bytes at least 1); false when it does not fit.
bool WideToUtf8(const WCHAR* wide, char* utf8, int size);
