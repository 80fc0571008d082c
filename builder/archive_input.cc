/*
 * Decides which file the builder reads as its archive. A folder is zipped into a temporary file
 * beside the output, encrypted when a password comes from a file or is asked for. A regular file
 * is used as it is, unless some names must be rewritten in UTF-8; then a rewritten copy goes into
 * such a temporary file. path_ names whichever file results, and temporary_ owns the temporary
 * file. WithUtf8Names does the same rewrite in memory.
 */
#include "builder/archive_input.h"

#include <fstream>
#include <sstream>

#include "builder/archive_names.h"
#include "builder/build_error.h"
#include "builder/folder_zip.h"
#include "builder/host_os.h"
#include "builder/password_input.h"

namespace fs = std::filesystem;

ArchiveInput::ArchiveInput(const BuildRequest& request)
    : path_(request.archivePath) {
  std::error_code error;
  // The error_code overloads return false instead of throwing, so a path that is neither a folder
  // nor a regular file is left in path_ as given.
  if (fs::is_directory(PathOf(request.archivePath), error)) {
    BuildFromFolder(request);
    return;
  }
  if (request.encrypt) {
    throw BuildError("--encrypt needs a folder as input: the entries of an "
                     "archive are taken as they are");
  }
  if (fs::is_regular_file(PathOf(request.archivePath), error)) NormaliseNames(request);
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
  // The temporary zip is created beside the output path, with a .zip suffix.
  temporary_ = std::make_unique<TemporaryFile>(PathOf(request.outputPath), ".zip");
  WriteFolderZip(entries, password, {temporary_->path(), request.outputPath},
                 request.encryption);
  path_ = TextOf(temporary_->path());
  // Only a non-empty password marks the input as encrypted.
  encrypted_ = !password.empty();
}

namespace {

// Tells whether some name must be written anew in UTF-8, and then warns
// when names read as code page 437 look like double-byte text (only such
// names can).
bool WarnAndCheckNames(std::istream& in, const BuildRequest& request) {
  // Nothing to rewrite means no warning either.
  if (!HasNamesToNormalise(in)) return false;
  if (request.nameCodePage == 437 && request.warnings) {
    std::string hint = DoubleByteNameHint(in);
    if (!hint.empty()) {
      *request.warnings << "mksfx: warning: " << request.archivePath << ": " << hint
                        << "\n";
    }
  }
  return true;
}

}  // namespace

void ArchiveInput::NormaliseNames(const BuildRequest& request) {
  const std::string& archivePath = request.archivePath;
  std::ifstream in(PathOf(archivePath), std::ios::binary);
  if (!in) throw SystemError(archivePath, "cannot open the file");
  if (!ForFile(archivePath, [&] { return WarnAndCheckNames(in, request); })) return;
  temporary_ = std::make_unique<TemporaryFile>(PathOf(request.outputPath), ".zip");
  std::ofstream out(temporary_->path(), std::ios::binary | std::ios::trunc);
  if (!out) throw SystemError(request.outputPath, "cannot create a file beside it");
  ForFile(archivePath,
          [&] { NormaliseArchiveNames(in, out, request.nameCodePage); });
  // Closing flushes the stream, so write failures surface only in the check that follows.
  out.close();
  if (!out) throw SystemError(request.outputPath, "cannot write a file beside it");
  path_ = TextOf(temporary_->path());
}

std::string WithUtf8Names(const std::string& archive, const BuildRequest& request) {
  std::istringstream in(archive);
  // Returns the archive unchanged when no name needs rewriting.
  if (!WarnAndCheckNames(in, request)) return archive;
  std::ostringstream out;
  NormaliseArchiveNames(in, out, request.nameCodePage);
  return out.str();
}
