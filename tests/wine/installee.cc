// installee: a stand-in for the setup program an installer-mode
// self-extractor starts. Its arguments say what it does:
//   exit N          ends with exit code N
//   write NAME      writes NAME into the current folder, ends with 0
//   child RECORD    starts itself as "linger RECORD" and ends with 3010 at once
//   linger RECORD   after 3 s writes to RECORD whether its own file is still
//                   there ("present" or "gone"), ends with 0
//   rewrite FLAG    deletes kept.txt of the current folder and writes it
//                   anew, then waits up to 60 s for the file FLAG, whatever
//                   the test does meanwhile, and ends with 0
#include <windows.h>

#include <stdlib.h>
#include <string.h>

static int WriteText(const char* path, const char* text) {
  HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 1;
  DWORD written = 0;
  BOOL ok = WriteFile(file, text, lstrlenA(text), &written, nullptr);
  CloseHandle(file);
  return ok ? 0 : 1;
}

static int StartLingeringChild(const char* record) {
  char self[MAX_PATH];
  if (!GetModuleFileNameA(nullptr, self, MAX_PATH)) return 1;
  char line[3 * MAX_PATH];
  wsprintfA(line, "\"%s\" linger \"%s\"", self, record);
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION child = {};
  if (!CreateProcessA(self, line, nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &child))
    return 1;
  CloseHandle(child.hThread);
  CloseHandle(child.hProcess);
  return 3010;
}

static int Linger(const char* record) {
  Sleep(3000);
  char self[MAX_PATH];
  GetModuleFileNameA(nullptr, self, MAX_PATH);
  bool present = GetFileAttributesA(self) != INVALID_FILE_ATTRIBUTES;
  return WriteText(record, present ? "present" : "gone");
}

static int RewriteAndAwait(const char* flag) {
  if (!DeleteFileA("kept.txt") || WriteText("kept.txt", "written anew by the setup"))
    return 1;
  for (int i = 0; i < 600 && GetFileAttributesA(flag) == INVALID_FILE_ATTRIBUTES; i++)
    Sleep(100);
  return 0;
}

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  if (__argc != 3) return 1;
  const char* what = __argv[1];
  const char* value = __argv[2];
  if (strcmp(what, "exit") == 0) return atoi(value);
  if (strcmp(what, "write") == 0) return WriteText(value, "written by the setup");
  if (strcmp(what, "child") == 0) return StartLingeringChild(value);
  if (strcmp(what, "linger") == 0) return Linger(value);
  if (strcmp(what, "rewrite") == 0) return RewriteAndAwait(value);
  return 1;
}
