// The builder's system seam on Windows: every name goes through the wide
// functions, so that each reaches the archive exactly, as UTF-8, whatever
// the ANSI code page holds.
#include <windows.h>
#include <bcrypt.h>
#include <shellapi.h>

#include <stdio.h>

#include "builder/build_error.h"
#include "builder/host_os.h"

namespace fs = std::filesystem;

namespace {

std::string Utf8Of(const wchar_t* wide, int length) {
  int size = WideCharToMultiByte(CP_UTF8, 0, wide, length, nullptr, 0,
                                 nullptr, nullptr);
  std::string text(size > 0 ? size : 0, '\0');
  if (size > 0) {
    WideCharToMultiByte(CP_UTF8, 0, wide, length, &text[0], size, nullptr,
                        nullptr);
  }
  return text;
}

std::string SystemReason(DWORD code) {
  wchar_t* text = nullptr;
  DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
          FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string reason = length ? Utf8Of(text, static_cast<int>(length))
                              : "error " + std::to_string(code);
  LocalFree(text);
  while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' ||
                             reason.back() == '.')) {
    reason.pop_back();
  }
  return reason;
}

// FILETIME counts 100 ns steps from 1601; time_t seconds from 1970.
const int64_t kStepsTo1970 = 116444736000000000ll;

time_t TimeOf(const FILETIME& when) {
  uint64_t steps = uint64_t{when.dwHighDateTime} << 32 | when.dwLowDateTime;
  return static_cast<time_t>((steps - kStepsTo1970) / 10000000);
}

}  // namespace

std::vector<std::string> ProgramArguments(int, char**) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> arguments;
  for (int i = 1; wide && i < count; ++i) {
    arguments.push_back(Utf8Of(wide[i], static_cast<int>(wcslen(wide[i]))));
  }
  LocalFree(wide);
  return arguments;
}

void PrepareConsole() { SetConsoleOutputCP(CP_UTF8); }

fs::path OwnProgram(const char*) {
  std::wstring path(32768, L'\0');
  DWORD length = GetModuleFileNameW(nullptr, &path[0],
                                    static_cast<DWORD>(path.size()));
  path.resize(length);
  return fs::path(path);
}

namespace {

// Folders take 12 characters less than MAX_PATH, room for a file's 8.3 name.
const size_t kLongestPlainFolder = MAX_PATH - 12;

}  // namespace

// Without "\\?\" the wide calls stop at MAX_PATH, and some runtime calls
// then fall back to the current folder.
fs::path LongPathForm(const fs::path& path) {
  const std::wstring& given = path.native();
  if (given.rfind(L"\\\\?\\", 0) == 0) return path;
  DWORD size = GetFullPathNameW(given.c_str(), 0, nullptr, nullptr);
  std::wstring full(size, L'\0');
  full.resize(size ? GetFullPathNameW(given.c_str(), size, &full[0], nullptr) : 0);
  if (full.size() < kLongestPlainFolder) return path;
  bool drive = full.size() >= 3 && full[1] == L':' && full[2] == L'\\';
  bool share = full.rfind(L"\\\\", 0) == 0 && full.rfind(L"\\\\.\\", 0) != 0;
  if (drive) return fs::path(L"\\\\?\\" + full);
  if (share) return fs::path(L"\\\\?\\UNC\\" + full.substr(2));
  return path;  // a device, or nothing the system can name
}

fs::path PathOf(const std::string& utf8) { return LongPathForm(fs::u8path(utf8)); }

bool ReadFolderNames(const fs::path& folder, std::vector<fs::path>* names,
                     std::string* why) {
  std::wstring pattern = LongPathForm(folder / L"*").native();
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found,
                                   FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) {
    *why = SystemReason(GetLastError());
    return false;
  }
  do {
    std::wstring name = found.cFileName;
    if (name != L"." && name != L"..") names->push_back(fs::path(name));
  } while (FindNextFileW(search, &found));
  DWORD code = GetLastError();
  FindClose(search);
  if (code != ERROR_NO_MORE_FILES) {
    *why = SystemReason(code);
    return false;
  }
  return true;
}

std::string TextOf(const fs::path& path) { return path.u8string(); }

bool InspectPath(const fs::path& path, PathFacts* facts, std::string* why) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  *facts = PathFacts{};
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) {
    DWORD code = GetLastError();
    if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) {
      return true;  // kMissing
    }
    *why = SystemReason(code);
    return false;
  }
  DWORD attributes = data.dwFileAttributes;
  bool folder = attributes & FILE_ATTRIBUTE_DIRECTORY;
  // Links, junctions and every other reparse point: what they lead to is
  // not inside the folder being archived.
  facts->kind = attributes & FILE_ATTRIBUTE_REPARSE_POINT ? PathKind::kLink
                : folder ? PathKind::kFolder : PathKind::kFile;
  if (facts->kind == PathKind::kFile) {
    facts->size = uint64_t{data.nFileSizeHigh} << 32 | data.nFileSizeLow;
  }
  facts->modified = TimeOf(data.ftLastWriteTime);
  // What unzip on Unix makes of it: the usual modes, read-only kept.
  uint32_t write = attributes & FILE_ATTRIBUTE_READONLY ? 0 : 0200;
  facts->unixMode = folder ? 0040000 | 0555 | write : 0100000 | 0444 | write;
  return true;
}

// The C runtime's localtime_s reads TZ, which Cygwin and MSYS2 shells set
// to names it misreads (TZ=Asia/Tokyo as UTC); the system's own zone and
// its daylight-saving rules are what Windows shows.
void LocalTimeOf(time_t when, struct tm* local) {
  *local = tm{};
  int64_t steps = static_cast<int64_t>(when) * 10000000 + kStepsTo1970;
  if (steps < 0) steps = 0;
  FILETIME utc = {static_cast<DWORD>(steps), static_cast<DWORD>(steps >> 32)};
  SYSTEMTIME universal, zoned;
  if (!FileTimeToSystemTime(&utc, &universal) ||
      !SystemTimeToTzSpecificLocalTime(nullptr, &universal, &zoned)) {
    return;  // year 1900: pinned to 1980 like any time before it
  }
  local->tm_year = zoned.wYear - 1900;
  local->tm_mon = zoned.wMonth - 1;
  local->tm_mday = zoned.wDay;
  local->tm_hour = zoned.wHour;
  local->tm_min = zoned.wMinute;
  local->tm_sec = zoned.wSecond;
  local->tm_wday = zoned.wDayOfWeek;
}

namespace {

// What an interrupt undoes: the caller's files, and the console's echo while
// a hidden line is read.
struct Interrupted {
  void (*undo)() = nullptr;
  HANDLE console = INVALID_HANDLE_VALUE;
  DWORD consoleMode = 0;
  HANDLE worker = nullptr;  // the thread that installed the handler
};
Interrupted g_interrupted;

// Beyond the handle values a builder's few open handles take.
const uintptr_t kHandleValueLimit = 0x10000;

// Windows deletes no file that is open without FILE_SHARE_DELETE, as the
// standard streams open theirs: the stopped worker's files are closed.
void CloseOpenFiles() {
  for (uintptr_t value = 4; value < kHandleValueLimit; value += 4) {
    HANDLE handle = reinterpret_cast<HANDLE>(value);
    if (GetFileType(handle) == FILE_TYPE_DISK) CloseHandle(handle);
  }
}

// Runs on a thread of its own while the worker goes on: the worker is
// stopped first, so that it writes nothing more, and the process ends here,
// with the code Ctrl-C gives, running no exit code that could wait for a
// lock the stopped worker holds.
BOOL WINAPI UndoOnInterrupt(DWORD) {
  if (g_interrupted.worker) {
    SuspendThread(g_interrupted.worker);
    CONTEXT context = {};
    context.ContextFlags = CONTEXT_CONTROL;
    GetThreadContext(g_interrupted.worker, &context);  // waits until stopped
  }
  if (g_interrupted.undo) {
    CloseOpenFiles();
    g_interrupted.undo();
  }
  if (g_interrupted.console != INVALID_HANDLE_VALUE) {
    SetConsoleMode(g_interrupted.console, g_interrupted.consoleMode);
  }
  TerminateProcess(GetCurrentProcess(), STATUS_CONTROL_C_EXIT);
  return TRUE;
}

void InstallInterruptHandler() {
  static bool installed = false;
  if (installed) return;
  DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(),
                  &g_interrupted.worker, THREAD_SUSPEND_RESUME | THREAD_GET_CONTEXT,
                  FALSE, 0);
  installed = SetConsoleCtrlHandler(UndoOnInterrupt, TRUE);
}

HANDLE OpenConsole(const wchar_t* name) {
  return CreateFileW(name, GENERIC_READ | GENERIC_WRITE,
                     FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                     OPEN_EXISTING, 0, nullptr);
}

}  // namespace

void OnInterrupt(void (*undo)()) {
  g_interrupted.undo = undo;
  InstallInterruptHandler();
}

namespace {

const size_t kMaxRemovalPath = 4096;

void RemoveNow(const wchar_t* path, DWORD attributes, int depth);

// Fixed buffers only.
void RemoveEntriesNow(const wchar_t* folder, int depth) {
  size_t length = wcslen(folder);
  wchar_t child[kMaxRemovalPath];
  if (length + 3 > kMaxRemovalPath) return;
  wmemcpy(child, folder, length);
  wcscpy(child + length, L"\\*");
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(child, &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    const wchar_t* name = found.cFileName;
    if (wcscmp(name, L".") == 0 || wcscmp(name, L"..") == 0) continue;
    if (length + 2 + wcslen(name) > kMaxRemovalPath) continue;
    wcscpy(child + length + 1, name);
    RemoveNow(child, found.dwFileAttributes, depth + 1);
  } while (FindNextFileW(search, &found));
  FindClose(search);
}

// A link or junction is removed as itself.
void RemoveNow(const wchar_t* path, DWORD attributes, int depth) {
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    DeleteFileW(path);
    return;
  }
  if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT) && depth < kMaxRemovalDepth)
    RemoveEntriesNow(path, depth);
  RemoveDirectoryW(path);
}

}  // namespace

void RemovePathNow(const wchar_t* path) {
  DWORD attributes = GetFileAttributesW(path);
  if (attributes != INVALID_FILE_ATTRIBUTES) RemoveNow(path, attributes, 0);
}

HiddenRead ReadHiddenLine(const char* prompt, std::string* line) {
  HANDLE input = OpenConsole(L"CONIN$");
  HANDLE output = OpenConsole(L"CONOUT$");
  DWORD saved = 0;
  if (input == INVALID_HANDLE_VALUE || output == INVALID_HANDLE_VALUE ||
      !GetConsoleMode(input, &saved)) {
    if (input != INVALID_HANDLE_VALUE) CloseHandle(input);
    if (output != INVALID_HANDLE_VALUE) CloseHandle(output);
    return HiddenRead::kNoTerminal;
  }
  DWORD done;
  WriteConsoleA(output, prompt, static_cast<DWORD>(strlen(prompt)), &done,
                nullptr);
  InstallInterruptHandler();
  g_interrupted.consoleMode = saved;
  g_interrupted.console = input;
  SetConsoleMode(input, saved & ~ENABLE_ECHO_INPUT);
  wchar_t text[1024];
  DWORD got = 0;
  bool read = ReadConsoleW(input, text, 1023, &got, nullptr) && got > 0;
  SetConsoleMode(input, saved);
  g_interrupted.console = INVALID_HANDLE_VALUE;
  WriteConsoleA(output, "\r\n", 2, &done, nullptr);
  CloseHandle(input);
  CloseHandle(output);
  *line = read ? Utf8Of(text, static_cast<int>(got)) : "";
  while (!line->empty() && (line->back() == '\n' || line->back() == '\r')) {
    line->pop_back();
  }
  return read ? HiddenRead::kRead : HiddenRead::kNothingTyped;
}

// A console shows UTF-8 after PrepareConsole; redirected output gets what a
// pipe gets on Linux.
bool OutputTakesUtf8() {
  DWORD mode;
  return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode);
}

std::string SystemRandomBytes(size_t count) {
  std::string bytes(count, '\0');
  if (BCryptGenRandom(nullptr, reinterpret_cast<PUCHAR>(&bytes[0]),
                      static_cast<ULONG>(count),
                      BCRYPT_USE_SYSTEM_PREFERRED_RNG) != 0) {
    throw BuildError("the system's random source gives no bytes");
  }
  return bytes;
}

namespace {

std::wstring WideOf(const std::string& utf8) {
  int size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(),
                                 static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(size > 0 ? size : 0, L'\0');
  if (size > 0) {
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()),
                        &wide[0], size);
  }
  return wide;
}

// One argument quoted so that the C runtime's parser gives it back as it is:
// backslashes are literal except before a quote, where they are doubled.
std::wstring Quoted(const std::wstring& argument) {
  if (!argument.empty() &&
      argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    return argument;
  }
  std::wstring quoted = L"\"";
  size_t backslashes = 0;
  for (wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    quoted += c;
    backslashes = 0;
  }
  quoted.append(backslashes * 2, L'\\');
  return quoted + L"\"";
}

// The program's file in the folders of PATH, in their order; never the
// current folder, which CreateProcess would search first, since a program
// planted there could be started instead.
std::wstring FindOnPath(const std::wstring& name) {
  if (name.find_first_of(L"\\/:") != std::wstring::npos) return name;
  std::wstring file = name;
  if (file.size() < 4 || _wcsicmp(file.c_str() + file.size() - 4, L".exe")) {
    file += L".exe";
  }
  std::wstring path(32767, L'\0');
  path.resize(GetEnvironmentVariableW(L"PATH", &path[0],
                                      static_cast<DWORD>(path.size())));
  for (size_t start = 0; start <= path.size();) {
    size_t end = path.find(L';', start);
    if (end == std::wstring::npos) end = path.size();
    std::wstring folder = path.substr(start, end - start);
    start = end + 1;
    if (folder.empty()) continue;
    std::wstring candidate = folder + L"\\" + file;
    DWORD attributes = GetFileAttributesW(candidate.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES &&
        !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      return candidate;
    }
  }
  return L"";
}

}  // namespace

int RunProgram(const std::vector<std::string>& arguments, std::string* output) {
  std::wstring commandLine;
  for (const std::string& argument : arguments) {
    if (!commandLine.empty()) commandLine += L' ';
    commandLine += Quoted(WideOf(argument));
  }
  std::wstring program = FindOnPath(WideOf(arguments.at(0)));
  if (program.empty()) {
    *output = "not found on the search path (PATH)";
    return -1;
  }
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  HANDLE readEnd, writeEnd;
  if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) {
    *output = SystemReason(GetLastError());
    return -1;
  }
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = writeEnd;
  startup.hStdError = writeEnd;
  PROCESS_INFORMATION process;
  BOOL started = CreateProcessW(program.c_str(), &commandLine[0], nullptr, nullptr, TRUE,
                                CREATE_NO_WINDOW, nullptr, nullptr, &startup,
                                &process);
  DWORD startError = GetLastError();
  CloseHandle(writeEnd);
  if (!started) {
    CloseHandle(readEnd);
    *output = SystemReason(startError);
    return -1;
  }
  output->clear();
  char buffer[4096];
  DWORD got;
  while (ReadFile(readEnd, buffer, sizeof buffer, &got, nullptr) && got > 0) {
    output->append(buffer, got);
  }
  CloseHandle(readEnd);
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 1;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  return static_cast<int>(code);
}

// The system's tables, strictly: no best-fit look-alikes, no default
// character standing in for one that is missing.
bool ConvertFromCodePage(const std::string& text, unsigned codePage,
                         std::string* utf8) {
  int length = static_cast<int>(text.size());
  int size = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text.data(),
                                 length, nullptr, 0);
  if (size <= 0 && length > 0) return false;
  std::wstring wide(size, L'\0');
  MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text.data(), length,
                      &wide[0], size);
  *utf8 = Utf8Of(wide.data(), size);
  return true;
}

bool ConvertToCodePage(const std::string& utf8, unsigned codePage,
                       std::string* text) {
  std::wstring wide = WideOf(utf8);
  int length = static_cast<int>(wide.size());
  BOOL defaulted = FALSE;
  int size = WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, wide.data(),
                                 length, nullptr, 0, nullptr, &defaulted);
  if ((size <= 0 && length > 0) || defaulted || !IsValidCodePage(codePage)) {
    return false;
  }
  text->assign(size, '\0');
  WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, wide.data(), length,
                      &(*text)[0], size, nullptr, &defaulted);
  return !defaulted;
}

uint32_t SimpleUpperCase(uint32_t code) {
  wchar_t units[2], upper[2];
  int count = code > 0xFFFF ? 2 : 1;
  if (count == 2) {
    units[0] = static_cast<wchar_t>(0xD800 + ((code - 0x10000) >> 10));
    units[1] = static_cast<wchar_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
  } else {
    units[0] = static_cast<wchar_t>(code);
  }
  if (LCMapStringW(LOCALE_INVARIANT, LCMAP_UPPERCASE, units, count, upper, 2) != count) {
    return code;
  }
  if (count == 1) return upper[0];
  return 0x10000 + ((uint32_t{upper[0]} - 0xD800) << 10) + (uint32_t{upper[1]} - 0xDC00);
}
