#include "builder/make_sfx.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>
#include <vector>

#include "builder/archive_check.h"
#include "builder/archive_input.h"
#include "builder/archive_read.h"
#include "builder/build_error.h"
#include "builder/entry_name_check.h"
#include "builder/zip_shift.h"

namespace fs = std::filesystem;

namespace {

std::ifstream OpenInput(const std::string& path) {
  std::error_code error;
  if (!fs::exists(path, error)) throw BuildError(path + ": file not found");
  if (!fs::is_regular_file(path, error)) {
    throw BuildError(path + ": not a regular file");
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) throw BuildError(path + ": cannot open the file");
  return in;
}

StubImage LoadStub(const std::string& path) {
  std::ifstream in = OpenInput(path);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  if (in.bad()) throw BuildError(path + ": cannot read the file");
  return ForFile(path, [&] { return ParseStub(bytes.str()); });
}

fs::path TemporaryPathBeside(const fs::path& output) {
  std::random_device random;
  for (;;) {
    fs::path candidate = output;
    candidate += ".tmp" + std::to_string(random());
    std::error_code error;
    if (!fs::exists(candidate, error)) return candidate;
  }
}

void WriteImage(const fs::path& path, const std::string& prefix,
                std::istream& archive, const ShiftedArchive& shifted) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw BuildError(path.string() + ": cannot create the file");
  out.write(prefix.data(), static_cast<std::streamsize>(prefix.size()));
  CopyShiftedArchive(archive, shifted, out);
  out.close();
  if (!out) throw BuildError(path.string() + ": cannot write the file");
}

void ReplaceOutput(const fs::path& temporary, const fs::path& output) {
  std::error_code error;
  fs::rename(temporary, output, error);
  if (error) {
    throw BuildError(output.string() + ": cannot replace the file (" +
                     error.message() + ")");
  }
}

// Two names that are one file on Windows are refused: the self-extractor
// would write one over the other. Names that Windows 95, 98 and Me write
// changed are listed, since there the self-extractor stops rather than let
// one changed name land on a file it wrote.
void CheckNamesForWindows(std::istream& archive) {
  std::vector<std::string> names;
  for (const WalkedEntry& entry :
       WalkLocalHeaders(archive, 0, StreamSize(archive)).entries) {
    names.push_back(entry.name);
  }
  std::string pairs = SameFileOnWindows(names);
  if (!pairs.empty()) {
    throw BuildError("holds names that are one file on Windows, where case "
                     "does not count in names:" + pairs);
  }
  std::string changed;
  for (const std::string& name : names) {
    std::string written = NameOnWestern9x(name);
    if (written != name) changed += "\n  '" + name + "' as '" + written + "'";
  }
  if (!changed.empty()) {
    std::cerr << "mksfx: warning: Windows 95, 98 and Me write these names "
                 "changed (as shown with a Western code page; Windows NT and "
                 "later write every name whole):" << changed << "\n";
  }
}

}  // namespace

void MakeSelfExtractor(const BuildRequest& request) {
  std::string header = ComposePayloadHeader(request.texts);
  StubImage stub = LoadStub(request.stubPath);

  ArchiveInput input(request);
  std::ifstream archive = OpenInput(input.path());
  ShiftedArchive shifted = ForFile(request.archivePath, [&] {
    return ShiftArchive(archive, uint64_t{stub.bytes.size()} + header.size());
  });
  // The stub walks local headers only: they must show what the listing does.
  ForFile(request.archivePath, [&] {
    CheckArchive(archive, 0, LocalFields::kAsWritten);
    CheckNamesForWindows(archive);
  });
  ImageOptions options = request.options;
  if (input.encrypted()) options.flags |= SFX_PASSWORD_PROMPT;
  std::string prefix = ComposeImagePrefix(
      stub, header, {shifted.endRecordOffset, shifted.totalUncompressed},
      options);

  fs::path temporary = TemporaryPathBeside(request.outputPath);
  try {
    WriteImage(temporary, prefix, archive, shifted);
    ReplaceOutput(temporary, request.outputPath);
  } catch (...) {
    std::error_code ignored;
    fs::remove(temporary, ignored);
    throw;
  }
}
