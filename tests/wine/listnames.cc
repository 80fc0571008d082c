// listnames FOLDER: every file below FOLDER as Windows names it, read with
// the wide calls, one path a line relative to FOLDER with '/' between its
// parts, in UTF-8 on standard output. The tests compare names as Windows
// sees them, whatever the console's code page could show.
#include <windows.h>

#include <string>

static void Write(const std::wstring& line) {
  int size = WideCharToMultiByte(CP_UTF8, 0, line.c_str(), (int)line.size(), 0, 0, 0, 0);
  std::string utf8(size, 0);
  WideCharToMultiByte(CP_UTF8, 0, line.c_str(), (int)line.size(), &utf8[0], size, 0, 0);
  utf8 += "\n";
  DWORD written;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), utf8.data(), (DWORD)utf8.size(), &written, 0);
}

static void List(const std::wstring& folder, const std::wstring& relative) {
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    std::wstring name = found.cFileName;
    if (name == L"." || name == L"..") continue;
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
      List(folder + L"\\" + name, relative + name + L"/");
    else
      Write(relative + name);
  } while (FindNextFileW(search, &found));
  FindClose(search);
}

int main() {
  int count;
  wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  if (count != 2) return 2;
  List(arguments[1], L"");
  return 0;
}
