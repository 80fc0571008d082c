// The file layer on POSIX, for the host tools and tests. Windows paths are
// mapped onto the host: '\' becomes '/', and a drive path "X:\..." lies below
// <g_hostDriveRoot>/X, whose .windows-label file holds the volume label (the
// convention Wine uses for drives mapped to folders).
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "platform/code_page_1252.h"
#include "platform/host_platform.h"
#include "platform/platform.h"
#include "platform/utf8.h"

bool g_utf8Names;
char g_hostDriveRoot[kHostPathSize];
HostFaults g_hostFaults;

static void HostPath(const char* path, char* hostPath) {
  hostPath[0] = 0;
  if (path[0] && path[1] == ':') {
    snprintf(hostPath, kHostPathSize, "%.1000s/%c", g_hostDriveRoot, path[0] & ~0x20);
    path += 2;
  }
  // By characters: the second byte of a double-byte one may be 0x5C.
  size_t used = strlen(hostPath);
  for (const char* next; *path && used < kHostPathSize - 2; path = next) {
    next = NextCharacter(path);
    if (*path == '\\') {
      hostPath[used++] = '/';
      continue;
    }
    while (path < next) hostPath[used++] = *path++;
  }
  hostPath[used] = 0;
}

static FileHandle OpenHost(const char* path, int flags) {
  char hostPath[kHostPathSize];
  HostPath(path, hostPath);
  int fd = open(hostPath, flags, 0644);
  return fd < 0 ? (FileHandle)kFileError : fd;
}

FileHandle OpenForReading(const char* path) { return OpenHost(path, O_RDONLY); }

FileHandle OpenForSharedReading(const char* path) {
  return OpenHost(path, O_RDONLY);
}

FileHandle CreateTruncated(const char* path) {
  return OpenHost(path, O_WRONLY | O_CREAT | O_TRUNC);
}

FileHandle CreateNew(const char* path, bool* exists) {
  FileHandle file = OpenHost(path, O_WRONLY | O_CREAT | O_EXCL);
  *exists = file == kFileError && errno == EEXIST;
  return file;
}

// Win32 moves at most INT32_MAX bytes in one call and reports the count as
// a signed 32-bit value; so does this layer.
int32_t ReadBytes(FileHandle file, void* buffer, uint32_t count) {
  if (count > (uint32_t)INT32_MAX) return kFileError;
  if (g_hostFaults.unreadableOffset > 0) {
    // As a bad sector: the whole read fails, and the file stays where it was.
    off_t at = lseek(file, 0, SEEK_CUR);
    if (at >= 0 && at <= g_hostFaults.unreadableOffset &&
        g_hostFaults.unreadableOffset < at + (int64_t)count)
      return kFileError;
  }
  uint32_t done = 0;
  while (done < count) {
    ssize_t got = read(file, (char*)buffer + done, count - done);
    if (got < 0) return kFileError;
    if (got == 0) break;
    done += (uint32_t)got;
  }
  return (int32_t)done;
}

int32_t WriteBytes(FileHandle file, const void* buffer, uint32_t count) {
  if (count > (uint32_t)INT32_MAX) return kFileError;
  if (g_hostFaults.fileSizeLimit > 0) {
    // As NTFS on a full disk: a write that does not fit writes nothing.
    off_t at = lseek(file, 0, SEEK_CUR);
    if (at < 0 || at + (int64_t)count > g_hostFaults.fileSizeLimit) return kFileError;
  }
  uint32_t done = 0;
  while (done < count) {
    ssize_t put = write(file, (const char*)buffer + done, count - done);
    if (put <= 0) return kFileError;
    done += (uint32_t)put;
  }
  return (int32_t)done;
}

// As _llseek over SetFilePointer without a high word: the distance is a
// signed 32-bit value, and a position before the start or one that needs
// more than 32 bits fails and leaves the file where it was. A position of
// 2 GB or more comes back as a negative LONG.
int32_t SeekFile(FileHandle file, int32_t offset, SeekOrigin origin) {
  int64_t base = 0;
  if (origin != kSeekBegin) {
    off_t from = lseek(file, 0, origin == kSeekCurrent ? SEEK_CUR : SEEK_END);
    if (from < 0) return kFileError;
    base = from;
  }
  int64_t target = base + offset;
  if (target < 0 || target > (int64_t)UINT32_MAX) return kFileError;
  if (lseek(file, (off_t)target, SEEK_SET) < 0) return kFileError;
  return (int32_t)(uint32_t)target;
}

int64_t SeekFileWide(FileHandle file, int64_t offset, SeekOrigin origin) {
  int whence = origin == kSeekBegin ? SEEK_SET
               : origin == kSeekCurrent ? SEEK_CUR : SEEK_END;
  off_t at = lseek(file, (off_t)offset, whence);
  return at < 0 ? kFileError : (int64_t)at;
}

void CloseFile(FileHandle file) { close(file); }

static bool IsRealDay(int year, int month, int day) {
  static const int kDaysInMonth[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12 || day < 1) return false;
  bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
  return day <= kDaysInMonth[month - 1] + (month == 2 && leap);
}

// mktime would carry February 30 on into March; Windows refuses it.
bool HostTimeOfDosTime(uint16_t dosDate, uint16_t dosTime, time_t* time) {
  struct tm local = {};
  local.tm_year = 80 + (dosDate >> 9);
  local.tm_mon = ((dosDate >> 5) & 0x0F) - 1;
  local.tm_mday = dosDate & 0x1F;
  local.tm_hour = dosTime >> 11;
  local.tm_min = (dosTime >> 5) & 0x3F;
  local.tm_sec = (dosTime & 0x1F) * 2;
  local.tm_isdst = -1;
  if (!IsRealDay(1900 + local.tm_year, local.tm_mon + 1, local.tm_mday) ||
      local.tm_hour > 23 || local.tm_min > 59 || local.tm_sec > 59)
    return false;
  *time = mktime(&local);
  return true;
}

void SetFileDosTime(FileHandle file, uint16_t dosDate, uint16_t dosTime) {
  struct timespec times[2] = {};
  if (!HostTimeOfDosTime(dosDate, dosTime, &times[0].tv_sec)) return;
  times[1] = times[0];
  futimens(file, times);
}

bool PathExists(const char* path, bool* isFolder) {
  char hostPath[kHostPathSize];
  HostPath(path, hostPath);
  struct stat info;
  if (stat(hostPath, &info) != 0) return false;
  if (isFolder) *isFolder = S_ISDIR(info.st_mode);
  return true;
}

bool CreateFolder(const char* path) {
  char hostPath[kHostPathSize];
  HostPath(path, hostPath);
  return mkdir(hostPath, 0755) == 0;
}

bool RemoveFile(const char* path) {
  char hostPath[kHostPathSize];
  HostPath(path, hostPath);
  return unlink(hostPath) == 0;
}

bool RemoveFolder(const char* path) {
  char hostPath[kHostPathSize];
  HostPath(path, hostPath);
  return rmdir(hostPath) == 0;
}

bool CreatePrivateFolder(const char* path) {
  char hostPath[kHostPathSize];
  HostPath(path, hostPath);
  return mkdir(hostPath, 0700) == 0;
}

// FNV-1a over the fields that make a file itself.
static uint32_t Fingerprint(const struct stat& info, bool folder) {
  uint64_t fields[4] = {(uint64_t)info.st_dev, (uint64_t)info.st_ino,
                        folder ? 0 : (uint64_t)info.st_size,
                        folder ? 0 : (uint64_t)info.st_mtim.tv_sec * 1000000000u +
                                         (uint64_t)info.st_mtim.tv_nsec};
  uint32_t hash = 2166136261u;
  const uint8_t* bytes = (const uint8_t*)fields;
  for (size_t i = 0; i < sizeof fields; i++) hash = (hash ^ bytes[i]) * 16777619u;
  return hash | 1;
}

uint32_t FileFingerprint(FileHandle file) {
  struct stat info;
  return fstat(file, &info) == 0 ? Fingerprint(info, false) : 0;
}

// Nothing on the host keeps a folder from being moved: only the check.
bool HoldFolder(const char* path, uint32_t* fingerprint) {
  char hostPath[kHostPathSize];
  HostPath(path, hostPath);
  struct stat info;
  if (lstat(hostPath, &info) != 0 || !S_ISDIR(info.st_mode)) return false;
  *fingerprint = Fingerprint(info, true);
  return true;
}

void ReleaseFolders() {}

RemoveResult RemoveIfUnchanged(const char* path, bool folder, uint32_t fingerprint) {
  char hostPath[kHostPathSize];
  HostPath(path, hostPath);
  struct stat info;
  if (lstat(hostPath, &info) != 0) return kNotRemoved;
  if (fingerprint && (S_ISLNK(info.st_mode) || Fingerprint(info, folder) != fingerprint))
    return kChanged;
  return (folder ? rmdir(hostPath) : unlink(hostPath)) == 0 ? kRemoved : kNotRemoved;
}

unsigned DriveType(const char* root) {
  char drive[3] = {root[0], ':', 0};
  bool isFolder = false;
  return g_hostDriveRoot[0] && PathExists(drive, &isFolder) && isFolder ? 3 : 1;
}

bool ReadVolumeLabel(const char* root, char* label, uint32_t size) {
  char labelFile[kHostPathSize];
  snprintf(labelFile, sizeof labelFile, "%c:\\.windows-label", root[0]);
  FileHandle file = OpenForReading(labelFile);
  if (file == kFileError) return false;
  int32_t got = ReadBytes(file, label, size - 1);
  CloseFile(file);
  if (got < 0) return false;
  label[got] = 0;
  label[strcspn(label, "\r\n")] = 0;
  return true;
}

void ConvertOemToAnsi(char*, uint32_t) {}  // the host texts are ASCII

// The host names every character.
bool PrepareWideNames() { return true; }

// NUL-terminated UTF-16 into UTF-8, writing at most size bytes with the NUL,
// never cutting a character; a lone surrogate becomes '_'. (Win32 has
// WideCharToMultiByte.)
static void Utf16ToUtf8(const uint16_t* wide, char* utf8, int size) {
  int used = 0;
  for (; *wide; wide++) {
    uint32_t character = *wide;
    if (character >= 0xD800 && character <= 0xDBFF && wide[1] >= 0xDC00 &&
        wide[1] <= 0xDFFF) {
      character = 0x10000 + ((character - 0xD800) << 10) + (*++wide - 0xDC00);
    } else if (character >= 0xD800 && character <= 0xDFFF) {
      character = '_';
    }
    int following = character < 0x80 ? 0 : character < 0x800 ? 1
                  : character < 0x10000 ? 2 : 3;
    if (used + following + 1 >= size) break;
    static const uint8_t kLeads[] = {0, 0xC0, 0xE0, 0xF0};
    utf8[used++] = (char)(kLeads[following] | character >> (6 * following));
    for (int i = following - 1; i >= 0; i--)
      utf8[used++] = (char)(0x80 | ((character >> (6 * i)) & 0x3F));
  }
  if (size > 0) utf8[used] = 0;
}

// Code page 1252, as CharacterToAnsi.
bool AnsiToUtf8(const char* ansi, char* utf8, int size) {
  uint16_t wide[kHostPathSize];
  int units = 0;
  for (const unsigned char* p = (const unsigned char*)ansi; *p && units < kHostPathSize - 1; p++)
    wide[units++] = *p >= 0x80 && *p < 0xA0 ? kCp1252High[*p - 0x80] : *p;
  wide[units] = 0;
  Utf16ToUtf8(wide, utf8, size);
  return Utf16Length(utf8) == units;
}

int CharacterToAnsi(uint16_t character, char ansi[2]) {
  ansi[0] = '_';
  if (character < 0x80 || (character >= 0xA0 && character <= 0xFF)) {
    ansi[0] = (char)character;
  } else {
    for (int i = 0; i < 32; i++)
      if (kCp1252High[i] == character) ansi[0] = (char)(0x80 + i);
  }
  return 1;
}

// ASCII, and in the ANSI form the letters of code page 1252's upper half that
// have a capital 0x20 below them.
void FoldNameCase(char* path, int) {
  for (unsigned char* p = (unsigned char*)path; *p; p++)
    if ((*p >= 'a' && *p <= 'z') ||
        (!g_utf8Names && *p >= 0xE0 && *p <= 0xFE && *p != 0xF7))
      *p -= 0x20;
}

uint32_t g_hostCodePage;

// IsDBCSLeadByte of the code page.
static bool IsLeadByte(unsigned char c) {
  switch (g_hostCodePage) {
    case 932: return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
    case 936: case 949: case 950: return c >= 0x81 && c <= 0xFE;
  }
  return false;
}

// As CharNextA: a lead byte before the NUL is a character of its own.
const char* NextCharacter(const char* text) {
  if (!*text) return text;
  if (g_utf8Names) {
    int length;
    DecodeUtf8((const uint8_t*)text, &length);
    return text + length;
  }
  if (IsLeadByte((unsigned char)text[0]) && text[1])
    return text + 2;
  return text + 1;
}
