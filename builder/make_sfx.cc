#include "builder/make_sfx.h"

#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>

#include "builder/archive_check.h"
#include "builder/archive_input.h"
#include "builder/build_error.h"
#include "builder/open_command.h"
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

// The file to open after unzipping must be one the run writes.
void CheckOpenCommand(const BuildRequest& request, std::istream& archive) {
  const std::string& command = request.texts.openCommand;
  if (command.empty()) return;
  ArchiveWalk walk =
      WalkLocalHeaders(archive, 0, std::numeric_limits<uint64_t>::max());
  std::string why = WhyNotOpenable(command, walk.entries);
  if (!why.empty()) {
    throw BuildError("--open " + command + ": cannot be opened after "
                     "unzipping: " + why);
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
  ForFile(request.archivePath,
          [&] { CheckArchive(archive, 0, LocalFields::kAsWritten); });
  CheckOpenCommand(request, archive);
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
