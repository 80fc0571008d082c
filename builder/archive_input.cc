#include "builder/archive_input.h"

#include <fstream>
#include <random>

#include "builder/archive_names.h"
#include "builder/build_error.h"
#include "builder/folder_zip.h"
#include "builder/password_input.h"

namespace fs = std::filesystem;

namespace {

fs::path TemporaryArchiveBeside(const std::string& output) {
  std::random_device random;
  for (;;) {
    fs::path candidate = output + ".zip" + std::to_string(random());
    std::error_code error;
    if (!fs::exists(candidate, error)) return candidate;
  }
}

}  // namespace

ArchiveInput::ArchiveInput(const BuildRequest& request)
    : path_(request.archivePath) {
  std::error_code error;
  if (fs::is_directory(request.archivePath, error)) {
    BuildFromFolder(request);
    return;
  }
  if (request.encrypt) {
    throw BuildError("--encrypt needs a folder as input: the entries of an "
                     "archive are taken as they are");
  }
  if (fs::is_regular_file(request.archivePath, error)) {
    NormaliseNames(request.archivePath, request.outputPath);
  }
}

ArchiveInput::~ArchiveInput() {
  std::error_code ignored;
  if (!temporary_.empty()) fs::remove(temporary_, ignored);
}

void ArchiveInput::BuildFromFolder(const BuildRequest& request) {
  std::vector<FolderEntry> entries =
      ListFolder(request.archivePath, request.texts.defaultFolder);
  std::string password;
  if (request.encrypt) {
    password = request.passwordFile.empty()
                   ? AskPassword()
                   : ReadPasswordFile(request.passwordFile);
  }
  temporary_ = TemporaryArchiveBeside(request.outputPath);
  WriteFolderZip(entries, password, temporary_, request.encryption);
  path_ = temporary_.string();
  encrypted_ = !password.empty();
}

void ArchiveInput::NormaliseNames(const std::string& archivePath,
                                  const std::string& outputPath) {
  try {
    std::ifstream in(archivePath, std::ios::binary);
    if (!in) throw BuildError("cannot open the file");
    if (!HasNamesToNormalise(in)) return;
    temporary_ = TemporaryArchiveBeside(outputPath);
    std::ofstream out(temporary_, std::ios::binary | std::ios::trunc);
    if (!out) throw BuildError(temporary_.string() + ": cannot create the file");
    NormaliseArchiveNames(in, out);
    out.close();
    if (!out) throw BuildError(temporary_.string() + ": cannot write the file");
  } catch (const BuildError& error) {
    throw BuildError(archivePath + ": " + error.what());
  }
  path_ = temporary_.string();
}
