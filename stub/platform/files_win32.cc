// The file layer on Win32: the calls the program is specified in terms of.
#include <windows.h>

#include "platform/platform.h"
#include "platform/utf8.h"
#include "platform/wide_calls_win32.h"

static_assert(kBoxYesNoCancel == MB_YESNOCANCEL && kBoxIconError == MB_ICONERROR &&
                  kBoxTaskModal == MB_TASKMODAL && kAnswerNo == IDNO,
              "box styles and answers are the Win32 values");

FileHandle OpenForReading(const char* path) {
  return _lopen(path, OF_READ | OF_SHARE_DENY_WRITE);
}

FileHandle OpenForSharedReading(const char* path) {
  return _lopen(path, OF_READ | OF_SHARE_DENY_NONE);
}

bool g_utf8Names;
WideCalls g_wideCalls;

LPCWSTR WideText(const char* utf8, WCHAR* wide) {
  Utf8ToUtf16(utf8, (uint16_t*)wide, kWideTextSize);
  return wide;
}

// The calls in WideCalls order, each library's after the library's name
// (in lower case); the three libraries are loaded with the program.
static const char kWideCallNames[] =
    "kernel32\0CreateFileW\0CreateDirectoryW\0GetFileAttributesW\0DeleteFileW\0"
    "RemoveDirectoryW\0"
    "user32\0CharUpperW\0MessageBoxW\0SetDlgItemTextW\0gdi32\0ExtTextOutW\0";

bool LookUpCalls(const char* names, void* calls) {
  void** slot = (void**)calls;
  HMODULE library = 0;
  for (const char* name = names; *name; name += lstrlenA(name) + 1) {
    if (name[0] >= 'a')
      library = GetModuleHandleA(name);
    else if (!(*slot++ = (void*)GetProcAddress(library, name)))
      return false;
  }
  return true;
}

bool PrepareWideNames() { return LookUpCalls(kWideCallNames, &g_wideCalls); }

// The access and sharing _lcreat asks for; a Win32 HFILE is the HANDLE, and
// INVALID_HANDLE_VALUE is kFileError. CreateFileA and CreateFileW differ in
// the name's type only.
static FileHandle CreatePathFile(const char* path, DWORD disposition) {
  typedef HANDLE(WINAPI * CreateFunction)(const void*, DWORD, DWORD,
                                          LPSECURITY_ATTRIBUTES, DWORD, DWORD, HANDLE);
  CreateFunction create = (CreateFunction)(void*)CreateFileA;
  const void* name = path;
  WCHAR wide[kWideTextSize];
  if (g_utf8Names) {
    create = (CreateFunction)(void*)g_wideCalls.createFile;
    name = WideText(path, wide);
  }
  return (FileHandle)(INT_PTR)create(name, GENERIC_READ | GENERIC_WRITE,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE, 0,
                                     disposition, FILE_ATTRIBUTE_NORMAL, 0);
}

FileHandle CreateTruncated(const char* path) {
  return g_utf8Names ? CreatePathFile(path, CREATE_ALWAYS) : _lcreat(path, 0);
}

// Not every system says ERROR_FILE_EXISTS for a folder of that name, so any
// other failure takes a second look.
FileHandle CreateNew(const char* path, bool* exists) {
  FileHandle file = CreatePathFile(path, CREATE_NEW);
  if (file != kFileError) return file;
  DWORD error = GetLastError();
  *exists = error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ||
            PathExists(path);
  return kFileError;
}

int32_t ReadBytes(FileHandle file, void* buffer, uint32_t count) {
  return (int32_t)_lread(file, buffer, count);
}

int32_t WriteBytes(FileHandle file, const void* buffer, uint32_t count) {
  return (int32_t)_lwrite(file, (LPCCH)buffer, count);
}

int32_t SeekFile(FileHandle file, int32_t offset, SeekOrigin origin) {
  return (int32_t)_llseek(file, offset, origin);
}

// Looked up rather than imported: the import table holds the calls the
// program is specified in terms of. Every system has both.
static FARPROC KernelFunction(const char* name) {
  return GetProcAddress(GetModuleHandleA("kernel32.dll"), name);
}

// A low part of 0xFFFFFFFF is a failure only when the system says so.
int64_t SeekFileWide(FileHandle file, int64_t offset, SeekOrigin origin) {
  typedef DWORD(WINAPI * SetPointerFunction)(HANDLE, LONG, PLONG, DWORD);
  typedef void(WINAPI * SetErrorFunction)(DWORD);
  SetPointerFunction setPointer =
      (SetPointerFunction)(void*)KernelFunction("SetFilePointer");
  SetErrorFunction setError = (SetErrorFunction)(void*)KernelFunction("SetLastError");
  if (!setPointer || !setError) return kFileError;
  LONG high = (LONG)(offset >> 32);
  setError(NO_ERROR);
  DWORD low = setPointer((HANDLE)(INT_PTR)file, (LONG)offset, &high, origin);
  if (low == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR) return kFileError;
  return (int64_t)((uint64_t)(uint32_t)high << 32 | low);
}

void CloseFile(FileHandle file) { _lclose(file); }

void SetFileDosTime(FileHandle file, uint16_t dosDate, uint16_t dosTime) {
  FILETIME local, universal;
  // A day the month does not have fails the conversion and leaves nothing
  // to set.
  if (DosDateTimeToFileTime(dosDate, dosTime, &local) &&
      LocalFileTimeToFileTime(&local, &universal))
    SetFileTime((HANDLE)(INT_PTR)file, &universal, &universal, &universal);
}

bool PathExists(const char* path, bool* isFolder) {
  if (g_utf8Names) {
    WCHAR wide[kWideTextSize];
    DWORD attributes = g_wideCalls.getFileAttributes(WideText(path, wide));
    if (attributes == INVALID_FILE_ATTRIBUTES) return false;
    if (isFolder) *isFolder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    return true;
  }
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA(path, &found);
  if (search == INVALID_HANDLE_VALUE) return false;
  FindClose(search);
  if (isFolder) *isFolder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  return true;
}

bool CreateFolder(const char* path) {
  WCHAR wide[kWideTextSize];
  return (g_utf8Names ? g_wideCalls.createDirectory(WideText(path, wide), 0)
                      : CreateDirectoryA(path, 0)) != 0;
}

// The ANSI call is looked up by name, so that the import table stays as it
// was; both calls take the name alone.
static bool RemovePath(const char* path, void* wideCall, const char* ansiName) {
  typedef BOOL(WINAPI * RemoveFunction)(const void*);
  if (g_utf8Names) {
    WCHAR wide[kWideTextSize];
    return ((RemoveFunction)wideCall)(WideText(path, wide)) != 0;
  }
  RemoveFunction remove = (RemoveFunction)(void*)GetProcAddress(
      GetModuleHandleA("kernel32.dll"), ansiName);
  return remove && remove(path);
}

bool RemoveFile(const char* path) {
  return RemovePath(path, (void*)g_wideCalls.deleteFile, "DeleteFileA");
}

bool RemoveFolder(const char* path) {
  return RemovePath(path, (void*)g_wideCalls.removeDirectory, "RemoveDirectoryA");
}

unsigned DriveType(const char* root) { return GetDriveTypeA(root); }

bool ReadVolumeLabel(const char* root, char* label, uint32_t size) {
  return GetVolumeInformationA(root, label, size, 0, 0, 0, 0, 0) != 0;
}

void ConvertOemToAnsi(char* text, uint32_t length) {
  OemToCharBuffA(text, text, length);
}

int CharacterToAnsi(uint16_t character, char ansi[2]) {
  WCHAR wide = character, back = 0;
  BOOL defaulted = FALSE;
  int length = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, &wide, 1,
                                   ansi, 2, "_", &defaulted);
  // Windows 95, 98 and NT 4 refuse the flag: they convert without it, and the
  // way back below catches what a best fit changed.
  if (length == 0)
    length = WideCharToMultiByte(CP_ACP, 0, &wide, 1, ansi, 2, "_", &defaulted);
  if (length <= 0 || defaulted ||
      MultiByteToWideChar(CP_ACP, 0, ansi, length, &back, 1) != 1 || back != wide) {
    ansi[0] = '_';
    return 1;
  }
  return length;
}

// UTF-8 through the system into size (at least 1) bytes: wide names are
// used from Windows NT 4 on, which has CP_UTF8.
static bool WideToUtf8(const WCHAR* wide, char* utf8, int size) {
  int length = WideCharToMultiByte(CP_UTF8, 0, wide, -1, utf8, size, 0, 0);
  if (length == 0) utf8[0] = 0;
  return length != 0;
}

bool AnsiToUtf8(const char* ansi, char* utf8, int size) {
  WCHAR wide[kWideTextSize];
  return MultiByteToWideChar(CP_ACP, 0, ansi, -1, wide, kWideTextSize) != 0 &&
         WideToUtf8(wide, utf8, size);
}

// No code page has a lead byte below 0x80: names are mostly ASCII, and a
// call for each of their bytes would show in runs of many small files.
const char* NextCharacter(const char* text) {
  if ((unsigned char)*text < 0x80) return *text ? text + 1 : text;
  if (!g_utf8Names) return CharNextA(text);
  int length;
  DecodeUtf8((const uint8_t*)text, &length);
  return text + length;
}

// CharUpperA is looked up: the program imports nothing it can do without.
void FoldNameCase(char* path, int size) {
  if (g_utf8Names) {
    WCHAR wide[kWideTextSize];
    g_wideCalls.charUpper((LPWSTR)WideText(path, wide));
    WideToUtf8(wide, path, size);
    return;
  }
  typedef LPSTR(WINAPI * UpperFunction)(LPSTR);
  UpperFunction upper = (UpperFunction)(void*)GetProcAddress(
      GetModuleHandleA("user32"), "CharUpperA");
  if (upper) upper(path);
}
