// The file layer on Win32: the calls the program is specified in terms of.
#include <windows.h>

#include "platform/platform.h"

static_assert(kBoxYesNoCancel == MB_YESNOCANCEL && kBoxIconError == MB_ICONERROR &&
                  kBoxTaskModal == MB_TASKMODAL && kAnswerNo == IDNO,
              "box styles and answers are the Win32 values");

FileHandle OpenForReading(const char* path) {
  return _lopen(path, OF_READ | OF_SHARE_DENY_WRITE);
}

FileHandle OpenForSharedReading(const char* path) {
  return _lopen(path, OF_READ | OF_SHARE_DENY_NONE);
}

FileHandle CreateTruncated(const char* path) { return _lcreat(path, 0); }

// The access and sharing _lcreat asks for; a Win32 HFILE is the HANDLE.
// Not every system says ERROR_FILE_EXISTS for a folder of that name, so any
// other failure takes a second look.
FileHandle CreateNew(const char* path, bool* exists) {
  HANDLE file = CreateFileA(path, GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, 0, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, 0);
  if (file != INVALID_HANDLE_VALUE) return (FileHandle)(INT_PTR)file;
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
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA(path, &found);
  if (search == INVALID_HANDLE_VALUE) return false;
  FindClose(search);
  if (isFolder) *isFolder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  return true;
}

bool CreateFolder(const char* path) { return CreateDirectoryA(path, 0) != 0; }

// Looked up by name, so that the import table stays as it was.
bool RemoveFile(const char* path) {
  typedef BOOL(WINAPI * DeleteFunction)(LPCSTR);
  DeleteFunction deleteFile = (DeleteFunction)(void*)GetProcAddress(
      GetModuleHandleA("kernel32.dll"), "DeleteFileA");
  return deleteFile && deleteFile(path);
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

// No code page has a lead byte below 0x80: names are mostly ASCII, and a
// call for each of their bytes would show in runs of many small files.
const char* NextCharacter(const char* text) {
  if ((unsigned char)*text >= 0x80) return CharNextA(text);
  return *text ? text + 1 : text;
}
