// planted_dll: a stand-in for a DLL that someone left in a downloads folder
// under a system DLL's name. When any process loads it, it leaves a file
// beside itself named after it with ".loaded" appended
// (shcore.dll -> shcore.dll.loaded), so that a test can see it was loaded.
// It exports nothing: the point is that its code runs on load.
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
  if (reason != DLL_PROCESS_ATTACH) return TRUE;
  char path[MAX_PATH + 16];
  DWORD length = GetModuleFileNameA(module, path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return TRUE;
  lstrcatA(path, ".loaded");
  HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  return TRUE;
}
