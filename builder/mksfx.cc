// mksfx: makes a self-extracting file from the stub and a ZIP archive.
#include <langinfo.h>
#include <locale.h>
#include <string.h>
#include <unistd.h>

#include <filesystem>
#include <iostream>

#include "builder/mksfx_options.h"
#include "builder/inspect.h"
#include "builder/make_sfx.h"
#include "builder/span_writer.h"

namespace fs = std::filesystem;

namespace {

// The folder mksfx runs from. /proc/self/exe exists on Linux only;
// elsewhere argv[0] has to do.
fs::path OwnFolder(const char* argv0) {
  std::error_code error;
  fs::path self = fs::read_symlink("/proc/self/exe", error);
  if (error) self = fs::absolute(argv0, error);
  return self.parent_path();
}

// The stub installed with mksfx: beside it (a build or an unpacked folder),
// else where `cmake --install` and the package put it.
std::string DefaultStub(const char* argv0) {
  fs::path folder = OwnFolder(argv0);
  fs::path beside = folder / "sfxstub.exe";
  std::error_code error;
  if (fs::exists(beside, error)) return beside.string();
  fs::path installed = folder / ".." / "share" / "tarvex-sfx" / "sfxstub.exe";
  return fs::exists(installed, error) ? installed.lexically_normal().string()
                                      : beside.string();
}

// Standard output is a terminal whose locale's character set is UTF-8.
bool TerminalTakesUtf8() {
  setlocale(LC_CTYPE, "");
  return isatty(STDOUT_FILENO) && strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
}

// Prints what the checks found; 0 when the file is valid, else 1.
int Verify(const std::string& path) {
  Verdict verdict = VerifySelfExtractor(path);
  for (const std::string& note : verdict.notes) {
    std::cout << path << ": note: " << note << "\n";
  }
  for (const std::string& problem : verdict.problems) {
    std::cout << path << ": " << problem << "\n";
  }
  std::cout << path << (verdict.problems.empty() ? ": valid\n" : ": NOT valid\n");
  return verdict.problems.empty() ? 0 : 1;
}

// What goes on each disk and the label it must carry.
void PrintDisks(const std::vector<DiskFolder>& disks) {
  for (const DiskFolder& disk : disks) {
    std::cout << disk.folder << ": label \"" << disk.label << "\",";
    for (const std::string& file : disk.files) std::cout << " " << file;
    std::cout << "\n";
  }
}

}  // namespace

int main(int argc, char** argv) {
  try {
    CommandLine line =
        ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    if (line.help) {
      std::cout << HelpText();
      return 0;
    }
    if (line.version) {
      std::cout << VersionText();
      return 0;
    }
    for (const std::string& warning : line.warnings) {
      std::cerr << "mksfx: warning: " << warning << "\n";
    }
    if (!line.listPath.empty()) {
      ListSelfExtractor(line.listPath, std::cout, TerminalTakesUtf8());
      return 0;
    }
    if (!line.verifyPath.empty()) return Verify(line.verifyPath);
    line.request.warnings = &std::cerr;
    if (line.request.stubPath.empty()) {
      line.request.stubPath = DefaultStub(argc > 0 ? argv[0] : "");
    }
    if (line.span.enabled) {
      PrintDisks(MakeSpannedSet(line.request, line.span));
    } else {
      MakeSelfExtractor(line.request);
    }
    return 0;
  } catch (const UsageError& error) {
    std::cerr << "mksfx: " << error.what() << "\nTry 'mksfx --help'.\n";
    return 2;
  } catch (const std::exception& error) {
    std::cerr << "mksfx: " << error.what() << "\n";
    return 1;
  }
}
