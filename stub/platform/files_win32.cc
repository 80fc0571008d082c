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

// advapi32's, looked up by name: the import table stays as it is.
struct AccessCalls {
  BOOL(WINAPI* openProcessToken)(HANDLE, DWORD, PHANDLE);
  BOOL(WINAPI* getTokenInformation)(HANDLE, TOKEN_INFORMATION_CLASS, LPVOID, DWORD, PDWORD);
  BOOL(WINAPI* initializeAcl)(PACL, DWORD, DWORD);
  BOOL(WINAPI* addAccessAllowedAceEx)(PACL, DWORD, DWORD, DWORD, PSID);
  BOOL(WINAPI* initializeDescriptor)(PSECURITY_DESCRIPTOR, DWORD);
  BOOL(WINAPI* setDescriptorDacl)(PSECURITY_DESCRIPTOR, BOOL, PACL, BOOL);
  BOOL(WINAPI* setDescriptorControl)(PSECURITY_DESCRIPTOR, SECURITY_DESCRIPTOR_CONTROL,
                                     SECURITY_DESCRIPTOR_CONTROL);
};
static const char kAccessCallNames[] =
    "advapi32\0OpenProcessToken\0GetTokenInformation\0InitializeAcl\0"
    "AddAccessAllowedAceEx\0InitializeSecurityDescriptor\0SetSecurityDescriptorDacl\0"
    "SetSecurityDescriptorControl\0";

// Full access for the token's user and for the system (S-1-5-18), inherited
// by everything below, and nothing inherited from above.
struct PrivateAccess {
  union {
    TOKEN_USER user;
    uint8_t userBytes[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE];
  };
  uint8_t acl[256];
  SECURITY_DESCRIPTOR descriptor;
};

// GetCurrentProcess's pseudo handle, without importing the call.
static const HANDLE kCurrentProcess = (HANDLE)(LONG_PTR)-1;

static bool DescribePrivateAccess(PrivateAccess* access) {
  static SID system = {SID_REVISION, 1, {SECURITY_NT_AUTHORITY}, {SECURITY_LOCAL_SYSTEM_RID}};
  AccessCalls calls;
  HANDLE token;
  DWORD used;
  const DWORD inherit = OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE;
  PACL acl = (PACL)access->acl;
  if (!LookUpCalls(kAccessCallNames, &calls) ||
      !calls.openProcessToken(kCurrentProcess, TOKEN_QUERY, &token))
    return false;
  bool known = calls.getTokenInformation(token, TokenUser, access->userBytes,
                                         sizeof access->userBytes, &used);
  _lclose((HFILE)(INT_PTR)token);
  return known && calls.initializeAcl(acl, sizeof access->acl, ACL_REVISION) &&
         calls.addAccessAllowedAceEx(acl, ACL_REVISION, inherit, GENERIC_ALL,
                                     access->user.User.Sid) &&
         calls.addAccessAllowedAceEx(acl, ACL_REVISION, inherit, GENERIC_ALL, &system) &&
         calls.initializeDescriptor(&access->descriptor, SECURITY_DESCRIPTOR_REVISION) &&
         calls.setDescriptorDacl(&access->descriptor, TRUE, acl, FALSE) &&
         calls.setDescriptorControl(&access->descriptor, SE_DACL_PROTECTED, SE_DACL_PROTECTED);
}

bool CreatePrivateFolder(const char* path) {
  PrivateAccess access;
  if (!g_utf8Names || !DescribePrivateAccess(&access)) return CreateFolder(path);
  SECURITY_ATTRIBUTES attributes = {sizeof attributes, &access.descriptor, FALSE};
  WCHAR wide[kWideTextSize];
  return g_wideCalls.createDirectory(WideText(path, wide), &attributes) != 0;
}

// Looked up by name: the second comes with Windows Vista.
struct IdentityCalls {
  BOOL(WINAPI* getInformation)(HANDLE, LPBY_HANDLE_FILE_INFORMATION);
  BOOL(WINAPI* setInformation)(HANDLE, int, LPVOID, DWORD);
};
static IdentityCalls g_identityCalls;
static const char kIdentityCallNames[] =
    "kernel32\0GetFileInformationByHandle\0SetFileInformationByHandle\0";
const int kFileDispositionInfo = 4;  // SetFileInformationByHandle's class

static bool ReadIdentity(HANDLE file, BY_HANDLE_FILE_INFORMATION* info) {
  if (!g_identityCalls.getInformation) LookUpCalls(kIdentityCallNames, &g_identityCalls);
  return g_identityCalls.getInformation && g_identityCalls.getInformation(file, info);
}

// FNV-1a over the fields that make a file itself.
static uint32_t Fingerprint(const BY_HANDLE_FILE_INFORMATION& info, bool folder) {
  DWORD fields[7] = {info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
  if (!folder) {
    fields[3] = info.nFileSizeHigh;
    fields[4] = info.nFileSizeLow;
    fields[5] = info.ftLastWriteTime.dwHighDateTime;
    fields[6] = info.ftLastWriteTime.dwLowDateTime;
  }
  uint32_t hash = 2166136261u;
  const uint8_t* bytes = (const uint8_t*)fields;
  for (size_t i = 0; i < sizeof fields; i++) hash = (hash ^ bytes[i]) * 16777619u;
  return hash | 1;
}

uint32_t FileFingerprint(FileHandle file) {
  BY_HANDLE_FILE_INFORMATION info;
  return ReadIdentity((HANDLE)(INT_PTR)file, &info) ? Fingerprint(info, false) : 0;
}

// The path itself, a link included, never what a link leads to.
static HANDLE OpenUnfollowed(const char* path, DWORD access, DWORD sharing) {
  WCHAR wide[kWideTextSize];
  return g_wideCalls.createFile(WideText(path, wide), access, sharing, 0, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, 0);
}

// Beyond this many the folders are checked, not held.
const int kMaxHeldFolders = 2048;
static HANDLE g_heldFolders[kMaxHeldFolders];
static int g_heldCount;

// Windows 9x has no links, and opens no folders: only UTF-8 runs check.
bool HoldFolder(const char* path, uint32_t* fingerprint) {
  *fingerprint = 0;
  if (!g_utf8Names) return true;
  HANDLE folder = OpenUnfollowed(path, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE);
  if (folder == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info;
  const DWORD kinds = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
  bool real = ReadIdentity(folder, &info) && (info.dwFileAttributes & kinds) == FILE_ATTRIBUTE_DIRECTORY;
  if (real) *fingerprint = Fingerprint(info, true);
  if (real && g_heldCount < kMaxHeldFolders)
    g_heldFolders[g_heldCount++] = folder;
  else
    _lclose((HFILE)(INT_PTR)folder);
  return real;
}

void ReleaseFolders() {
  while (g_heldCount > 0) _lclose((HFILE)(INT_PTR)g_heldFolders[--g_heldCount]);
}

// Removed through the handle that was checked where the system allows it
// (Vista on), else by name just after the check. Windows 9x checks files
// only: it opens no folders, and has no links.
RemoveResult RemoveIfUnchanged(const char* path, bool folder, uint32_t fingerprint) {
  if (fingerprint) {
    HANDLE file = g_utf8Names ? OpenUnfollowed(path, DELETE | FILE_READ_ATTRIBUTES,
                                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE)
                              : CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                            0, OPEN_EXISTING, 0, 0);
    if (file == INVALID_HANDLE_VALUE) return kNotRemoved;
    BY_HANDLE_FILE_INFORMATION info;
    bool same = ReadIdentity(file, &info) &&
                !(info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
                Fingerprint(info, folder) == fingerprint;
    bool byHandle = g_utf8Names && g_identityCalls.setInformation;
    BOOLEAN remove = TRUE;
    bool removed = same && byHandle &&
                   g_identityCalls.setInformation(file, kFileDispositionInfo, &remove, sizeof remove);
    _lclose((HFILE)(INT_PTR)file);
    if (!same) return kChanged;
    if (byHandle) return removed ? kRemoved : kNotRemoved;
  }
  return (folder ? RemoveFolder(path) : RemoveFile(path)) ? kRemoved : kNotRemoved;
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
bool WideToUtf8(const WCHAR* wide, char* utf8, int size) {
  int length = WideCharToMultiByte(CP_UTF8, 0, wide, -1, utf8, size, 0, 0);
  if (length == 0) utf8[0] = 0;
  return length != 0;
}

LPCWSTR AnsiWideText(const char* ansi, WCHAR* wide, int size) {
  if (!MultiByteToWideChar(CP_ACP, 0, ansi, -1, wide, size)) wide[0] = 0;
  return wide;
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
