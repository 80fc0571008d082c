// The operating-system contract of the portable engine.
//
// Everything the engine needs from the system goes through these calls: the
// handful of file, folder and volume operations, and the user-interface calls
// that an extraction run makes (message boxes, the busy loop, the status line,
// the meter, the cursor). The stub implements them with Win32 calls: the
// file side in platform/files_win32.cc, the user-interface side over its
// dialog in ui/ui_win32.cc. The host tools and tests link
// platform/files_posix.cc and the scripted platform/ui_scripted.cc instead.
// The choice is made at link time.
#pragma once

#include <stdint.h>

// The encoding of a run's paths and texts. Set, on the NT family only, for
// the length of a run: the paths given to CreateTruncated, CreateNew,
// PathExists, CreateFolder, RemoveFile and FoldNameCase, the texts of
// ShowMessageBox and the steps of NextCharacter are UTF-8, and every name
// reaches the file system whole through the wide calls. Clear, they are in the ANSI code page,
// as are the paths given to the other calls at all times.
extern bool g_utf8Names;
// Looks up the wide calls; true when the system has every one, so that runs
// may set g_utf8Names (on the NT family only).
bool PrepareWideNames();
// A text in the ANSI code page into UTF-8, in at most size bytes with the
// NUL; false when it had to be cut (never within a character).
bool AnsiToUtf8(const char* ansi, char* utf8, int size);

// A file handle as _lopen gives it. 0 marks "not open" in the program's
// records; kFileError is the failure value of every call below. Counts and
// positions have Win32's widths on every system, so that the host build
// fails where the stub would.
typedef int FileHandle;
const int32_t kFileError = -1;

enum SeekOrigin { kSeekBegin = 0, kSeekCurrent = 1, kSeekEnd = 2 };

// _lopen(OF_READ | OF_SHARE_DENY_WRITE): the program image and volume files.
FileHandle OpenForReading(const char* path);
// _lopen(OF_READ | OF_SHARE_DENY_NONE): a second look at a file already open.
FileHandle OpenForSharedReading(const char* path);
// _lcreat with normal attributes: creates or truncates.
FileHandle CreateTruncated(const char* path);
// CreateFileA(CREATE_NEW), as a handle the calls below take: a new, empty
// file, or kFileError with *exists telling whether something of that name
// (a file or a folder) is in the way. One call where a look for the name
// followed by _lcreat would take two.
FileHandle CreateNew(const char* path, bool* exists);
// _lread / _lwrite: the number of bytes moved, or kFileError.
int32_t ReadBytes(FileHandle file, void* buffer, uint32_t count);
int32_t WriteBytes(FileHandle file, const void* buffer, uint32_t count);
// _llseek: moves by a signed 32-bit distance, so an offset of 2 GB or more
// moves backwards. The new position (a 32-bit position, as LONG), or
// kFileError for a position before the start or beyond 32 bits, which leaves
// the file where it was.
int32_t SeekFile(FileHandle file, int32_t offset, SeekOrigin origin);
// SetFilePointer with its high part: moves by a signed 64-bit distance (two
// LONGs on Win32). The new position, or kFileError for one before the start,
// which leaves the file where it was. For the places where a position can
// pass 2 GB: the archive's pass-overs and end record, the output's rewrite.
int64_t SeekFileWide(FileHandle file, int64_t offset, SeekOrigin origin);
void CloseFile(FileHandle file);
// True only when all count bytes arrived.
inline bool ReadExactly(FileHandle file, void* buffer, uint32_t count) {
  int32_t got = ReadBytes(file, buffer, count);
  return got != kFileError && (uint32_t)got == count;
}
// Seeks from the beginning; true only when the file lands on the offset. An
// offset of 2 GB or more never passes: from the beginning it is a negative
// distance.
inline bool SeekExactly(FileHandle file, uint32_t offset) {
  if (offset > (uint32_t)INT32_MAX) return false;
  return SeekFile(file, (int32_t)offset, kSeekBegin) == (int32_t)offset;
}
// As SeekExactly, for any offset below 2^63.
inline bool SeekExactlyWide(FileHandle file, uint64_t offset) {
  return (int64_t)offset >= 0 &&
         SeekFileWide(file, (int64_t)offset, kSeekBegin) == (int64_t)offset;
}
// Sets creation, access and write time from an MS-DOS local date and time.
// A date that names no real day (February 30) changes nothing: the file
// keeps the times the system gave it.
void SetFileDosTime(FileHandle file, uint16_t dosDate, uint16_t dosTime);

// True when something of that name exists; *isFolder (when given) tells
// whether it is a folder.
bool PathExists(const char* path, bool* isFolder = 0);
bool CreateFolder(const char* path);
// DeleteFileA (DeleteFileW for a UTF-8 run): removes a file; false when it
// could not.
bool RemoveFile(const char* path);
// RemoveDirectoryA (RemoveDirectoryW for a UTF-8 run): removes an empty
// folder; false when it could not (one that holds anything stays).
bool RemoveFolder(const char* path);
// A new folder that only the current user and the system may reach, where
// the system has access lists (the NT family); else as CreateFolder.
bool CreatePrivateFolder(const char* path);
// Installer runs write below a folder other processes may reach: there the
// run never goes through a link (a reparse point), and its cleanup removes
// only what is still what the run made.
// What makes a file or folder itself, as a number: its identity on its
// volume and, for a file, its size and last write time. 0 where the system
// cannot tell; a file other than the one fingerprinted gives another value.
uint32_t FileFingerprint(FileHandle file);
// Opens the folder at path without following a link: true when it is a
// folder and no link, *fingerprint then its fingerprint. The folder stays
// open without delete sharing, so that it can be neither moved nor removed
// (nor replaced by a link) until ReleaseFolders.
bool HoldFolder(const char* path, uint32_t* fingerprint);
void ReleaseFolders();
enum RemoveResult { kRemoved, kChanged, kNotRemoved };
// Removes the file or the empty folder at path when it is still the one of
// the fingerprint (0: any), never through a link nor a link's target:
// kChanged when it is another, a link included, kNotRemoved when it cannot
// be removed (gone, in use, a folder that holds anything).
RemoveResult RemoveIfUnchanged(const char* path, bool folder, uint32_t fingerprint);
// GetDriveTypeA of a root such as "C:\": 0 unknown, 1 no root, 2 removable...
unsigned DriveType(const char* root);
// The volume label of a root folder, NUL-terminated; false when unreadable.
bool ReadVolumeLabel(const char* root, char* label, uint32_t size);
// OemToCharBuffA in place.
void ConvertOemToAnsi(char* text, uint32_t length);
// One UTF-16 character in the system's ANSI code page, never by best fit
// (U+FF0E FULLWIDTH FULL STOP must not become '.'): writes its one or two
// bytes and gives their count; a character the code page cannot hold exactly
// becomes '_'.
int CharacterToAnsi(uint16_t character, char ansi[2]);
// Upper-cases a path in place, within size bytes, as the file system compares
// names, so that two paths of the same file come out equal (CharUpperA, or
// CharUpperW for a UTF-8 run, on Win32).
void FoldNameCase(char* path, int size);
// CharNextA: the start of the character after the one at text, a double-byte
// character of the system's ANSI code page counting as one; at the NUL, text.
const char* NextCharacter(const char* text);

// Message box styles and answers: the Win32 values.
enum BoxStyle : unsigned {
  kBoxOk = 0x0, kBoxOkCancel = 0x1, kBoxAbortRetryIgnore = 0x2,
  kBoxYesNoCancel = 0x3, kBoxYesNo = 0x4,
  kBoxIconError = 0x10, kBoxIconQuestion = 0x20,
  kBoxDefaultButton2 = 0x100, kBoxTaskModal = 0x2000
};
enum BoxAnswer { kAnswerOk = 1, kAnswerCancel = 2, kAnswerAbort = 3,
                 kAnswerRetry = 4, kAnswerIgnore = 5, kAnswerYes = 6,
                 kAnswerNo = 7 };

// MessageBoxA with the caption "Tarvex Self-Extractor", owned by the main
// window once it exists.
int ShowMessageBox(const char* text, unsigned style);
// The busy loop: true when the user has just confirmed an abort.
bool PumpMessages();
// The "Unzipping NAME" status line for the entry being decoded.
void ShowFileStatus();
// Meter seam: whether the meter shows the progress; moving it, which paints
// it at once when the percentage or the file name it shows changes and not
// at all otherwise; and, after each move, painting at once what the run left
// pending in the window (the status line while the meter is hidden).
bool IsMeterVisible();
void SetMeterPosition(unsigned percent);
void RefreshMeter();
// The wait cursor during a run, the arrow after it.
void ShowBusyCursor(bool busy);
// Ends the process at once with the exit code: an abort outside any guard.
[[noreturn]] void EndProcessQuietly(int exitCode);
