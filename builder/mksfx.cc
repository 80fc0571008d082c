// mksfx: makes a self-extracting file from the stub and a ZIP archive.
#include <filesystem>
#include <iostream>

#include "builder/mksfx_options.h"
#include "builder/host_os.h"
#include "builder/inspect.h"
#include "builder/make_sfx.h"
#include "builder/span_writer.h"

namespace fs = std::filesystem;

namespace {

// The stub installed with mksfx: beside it (a build or an unpacked folder),
// else where `cmake --install` and the package put it.
std::string DefaultStub(const char* argv0) {
  fs::path folder = OwnProgram(argv0).parent_path();
  fs::path beside = folder / "sfxstub.exe";
  std::error_code error;
  if (fs::exists(beside, error)) return TextOf(beside);
  fs::path installed = folder / ".." / "share" / "tarvex-sfx" / "sfxstub.exe";
  return TextOf(fs::exists(installed, error) ? installed.lexically_normal()
                                             : beside);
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
    PrepareConsole();
    CommandLine line = ParseCommandLine(ProgramArguments(argc, argv));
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
    for (const std::string& note : line.notes) {
      std::cerr << "mksfx: note: " << note << "\n";
    }
    if (!line.listPath.empty()) {
      ListSelfExtractor(line.listPath, std::cout, OutputTakesUtf8());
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
