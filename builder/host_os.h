// What the builder needs of the system it runs on, implemented once for
// POSIX systems (host_os_posix.cc) and once for Windows (host_os_windows.cc),
// chosen at link time. Texts and paths cross this seam as UTF-8, whatever
// the system's own encoding of names.
#pragma once

#include <stdint.h>
#include <time.h>

#include <filesystem>
#include <string>
#include <vector>

// The program's arguments as UTF-8 (on Windows from the wide command line,
// since argv holds them in the ANSI code page, with every character outside
// it already lost).
std::vector<std::string> ProgramArguments(int argc, char** argv);

// Makes the console show the UTF-8 text the program writes (Windows); a
// redirected output gets the same bytes.
void PrepareConsole();

// The running program's own file; argv0 where the system cannot tell.
std::filesystem::path OwnProgram(const char* argv0);

// A path named by UTF-8 text, and a path's UTF-8 text. std::filesystem's
// narrow strings are in the ANSI code page on Windows; these are not.
// PathOf gives the LongPathForm.
std::filesystem::path PathOf(const std::string& utf8);
std::string TextOf(const std::filesystem::path& path);

// The path as the system's file calls take it at any length: on Windows,
// where they stop at MAX_PATH, a path whose full form reaches 248
// characters comes as that full form with "\\?\" before it
// (GetFullPathNameW's, "." and ".." resolved), a shorter one as it is, so
// that messages show it as typed; elsewhere every path as it is.
std::filesystem::path LongPathForm(const std::filesystem::path& path);

// The names a folder holds, "." and ".." left out, in no set order; false
// with the system's reason when the folder cannot be read.
bool ReadFolderNames(const std::filesystem::path& folder,
                     std::vector<std::filesystem::path>* names, std::string* why);

enum class PathKind { kMissing, kFile, kFolder, kLink, kFifo, kDevice, kOther };

// What a folder walk needs to know of a path itself: a link (a symbolic
// link, or on Windows any reparse point) is reported as one, not followed.
struct PathFacts {
  PathKind kind;
  uint64_t size;       // files only
  time_t modified;
  uint32_t unixMode;   // type and permission bits, as unzip on Unix keeps them
};

// True with the path's facts (kind kMissing when nothing is there); false
// with the system's reason when the path cannot be examined.
bool InspectPath(const std::filesystem::path& path, PathFacts* facts,
                 std::string* why);

// The local calendar time of a moment, in the system's time zone (on
// Windows the system's setting, whatever TZ says).
void LocalTimeOf(time_t when, struct tm* local);

// Reads one line typed at the terminal (the console on Windows) after the
// prompt, with echo off; the echo is restored whatever happens, an
// interrupt included.
enum class HiddenRead { kRead, kNothingTyped, kNoTerminal };
HiddenRead ReadHiddenLine(const char* prompt, std::string* line);

// Whether standard output shows UTF-8 text as text (a terminal whose
// character set is UTF-8; the console on Windows, after PrepareConsole).
bool OutputTakesUtf8();

// Bytes from the system's cryptographic random source; throws BuildError
// when it gives none.
std::string SystemRandomBytes(size_t count);

// Calls `undo` when an interrupt ends the program (Ctrl-C, a termination
// signal, the console closing), then lets it end as it would have. `undo`
// may run at any moment: it may only read fixed buffers and call
// RemovePathNow.
void OnInterrupt(void (*undo)());
// Removes a file, or a folder with all it holds down to kMaxRemovalDepth
// levels, at once and without allocating: safe inside `undo`. Links are
// removed, never followed.
const int kMaxRemovalDepth = 8;  // deeper than any temporary the builder makes
void RemovePathNow(const std::filesystem::path::value_type* path);

// Runs a program, looked up on the search path, with these arguments (the
// program's name first), each passed as it is, with no shell between; waits
// for it. Its exit code, with what it wrote to its output and error; -1
// with the system's reason in *output when it could not be started.
int RunProgram(const std::vector<std::string>& arguments, std::string* output);

// Text from a Windows code page to UTF-8 and back, all of it or nothing:
// false when a byte or a character has no counterpart there (POSIX: iconv's
// tables; Windows: the system's own).
bool ConvertFromCodePage(const std::string& text, unsigned codePage,
                         std::string* utf8);
bool ConvertToCodePage(const std::string& utf8, unsigned codePage,
                       std::string* text);

// The character upper-cased by the Unicode simple case mapping, as Windows
// compares names (POSIX: the C library in C.UTF-8; Windows: the system's
// invariant mapping); ASCII alone where the mapping is not at hand.
uint32_t SimpleUpperCase(uint32_t code);
