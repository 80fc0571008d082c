/*
 * Builds one self-extracting file: the stub (with an optional icon and version resource), the
 * payload header, then the archive copied with its offsets shifted past both. MakeSelfExtractor
 * refuses bad flag combinations and checks the archive, the --open target and the installer record
 * before writing anything. It writes to a temporary file beside the output and renames it over the
 * output only once the write has succeeded; for signed builds, only after signing into a second
 * temporary file. LoadStub must run before ShiftArchive, because the shift depends on the stub's
 * final size.
 */
#include "builder/make_sfx.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "builder/archive_check.h"
#include "builder/archive_input.h"
#include "builder/archive_read.h"
#include "builder/build_error.h"
#include "builder/host_os.h"
#include "builder/installer_record.h"
#include "builder/open_command.h"
#include "builder/output_path.h"
#include "builder/temporary_file.h"
#include "builder/zip_shift.h"
#include "extract/created_paths.h"

namespace fs = std::filesystem;

namespace {

std::ifstream OpenInput(const std::string& path) {
  std::error_code error;
  // The error_code forms return false rather than throw, so a path that cannot be inspected gets
  // one of these messages instead of an exception.
  if (!fs::exists(PathOf(path), error)) throw BuildError(path + ": file not found");
  if (!fs::is_regular_file(PathOf(path), error)) {
    throw BuildError(path + ": not a regular file");
  }
  std::ifstream in(PathOf(path), std::ios::binary);
  if (!in) throw SystemError(path, "cannot open the file");
  return in;
}

std::string ReadInput(const std::string& path) {
  std::ifstream in = OpenInput(path);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  // Only bad() marks a read error. Reaching the end of the file is expected.
  if (in.bad()) throw SystemError(path, "cannot read the file");
  return bytes.str();
}

void WriteImage(const fs::path& path, const std::string& output,
                const std::string& prefix, std::istream& archive,
                const ShiftedArchive& shifted) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw SystemError(output, "cannot create the file beside it");
  out.write(prefix.data(), static_cast<std::streamsize>(prefix.size()));
  try {
    CopyShiftedArchive(archive, shifted, out);
  } catch (const BuildError&) {
    if (!out) throw SystemError(output, "cannot write the file");
    throw;
  }
  // Closing flushes the buffer, so a full disk may first show up here.
  out.close();
  if (!out) throw SystemError(output, "cannot write the file");
}

void ReplaceOutput(const fs::path& temporary, const fs::path& output) {
  std::error_code error;
  // On failure the temporary file still holds the image, and the existing output is left as it
  // was.
  fs::rename(temporary, output, error);
  if (error) {
    throw BuildError(TextOf(output) + ": cannot replace the file (" +
                     error.message() + ")");
  }
}

// The file to open after unzipping must be one the run writes.
void CheckOpenCommand(const BuildRequest& request,
                      const std::vector<WalkedEntry>& entries) {
  const std::string& command = request.texts.openCommand;
  if (command.empty()) return;
  std::string why = WhyNotOpenable(command, entries);
  if (!why.empty()) {
    throw BuildError("--open " + command + ": cannot be opened after unzipping: " + why);
  }
}

// Installer mode removes what its run recorded creating; what the record
// cannot hold stays in TEMP.
void CheckInstallerRecord(const BuildRequest& request,
                          const std::vector<WalkedEntry>& entries) {
  if (!(request.options.flags & SFX_INSTALLER)) return;
  // For example, a result of -1, with no TEMP path short enough, is below kShortestTempPath and
  // refuses the build. A result between the two limits only warns.
  int64_t longest = LongestTempForRecord(entries);
  if (longest < kShortestTempPath) {
    throw BuildError(
        "--installer: the archive holds more files and folders than the "
        "program can record to remove after the run (its record holds " +
        std::to_string(kCreatedRecordSize / 1024) + " KB of paths)");
  }
  if (longest < kLongestTempPath && request.warnings) {
    *request.warnings << "mksfx: warning: --installer: where the TEMP folder's path is "
                      << "longer than " << longest << " bytes, the record of what the "
                      << "run creates fills up, and what does not fit stays in TEMP "
                      << "after the run\n";
  }
}

}  // namespace

StubImage LoadStub(const BuildRequest& request) {
  const std::string& path = request.stubPath;
  // ForFile attributes parse errors to the stub's path.
  StubImage stub = ForFile(path, [&] { return ParseStub(ReadInput(path)); });
  ResourceRequest resources{"", request.versionInfo};
  if (!request.iconPath.empty()) {
    resources.icon = ReadInput(request.iconPath);
    // The icon is parsed here only to check it, so its errors name the icon file.
    ForFile(request.iconPath, [&] { ParseIcon(resources.icon); });
  }
  // With no icon and no version fields, the parsed stub is used unchanged.
  if (resources.empty()) return stub;
  return ForFile(path, [&] { return WithResources(stub, resources); });
}

void MakeSelfExtractor(const BuildRequest& request) {
  if (request.options.flags & SFX_SPANNED) {
    throw BuildError("the spanned-set flag (--spanned, or its bit in --flags) "
                     "needs --span, which writes the volumes it asks for");
  }
  // Without a program to start, an installer-mode file would unzip to TEMP
  // only to remove it all again.
  if ((request.options.flags & SFX_INSTALLER) && request.texts.openCommand.empty()) {
    throw BuildError("the installer flag (--installer, or its bit in --flags) "
                     "needs --open, the program it starts");
  }
  CheckOutputPath(request);
  std::string header = ComposePayloadHeader(request.texts);
  StubImage stub = LoadStub(request);

  ArchiveInput input(request);
  std::ifstream archive = OpenInput(input.path());
  ShiftedArchive shifted = ForFile(request.archivePath, [&] {
    // The archive will start after the stub and the payload header. For example, a 40960-byte stub
    // and a 200-byte header shift it by 41160.
    return ShiftArchive(archive, uint64_t{stub.bytes.size()} + header.size());
  });
  // The stub walks local headers only: they must show what the listing does.
  std::vector<WalkedEntry> entries = ForFile(request.archivePath, [&] {
    return CheckArchive(archive, {0, FindEndRecord(archive, StreamSize(archive))},
                        LocalFields::kAsWritten, request.texts.defaultFolder);
  });
  WarnOfNamesChangedOn9x(entries, request.warnings);
  CheckOpenCommand(request, entries);
  CheckInstallerRecord(request, entries);
  ImageOptions options = request.options;
  // An encrypted archive makes the stub ask for a password whatever flags were given.
  if (input.encrypted()) options.flags |= SFX_PASSWORD_PROMPT;
  // Signing rewrites the PE headers, which the image CRC then leaves out.
  bool signing = !request.sign.certificate.empty();
  if (signing) options.flags |= SFX_CRC_SKIP_HEADERS;
  // The prefix records where the shifted end record lies and the total uncompressed size, both
  // known before any byte is written.
  std::string prefix = ComposeImagePrefix(
      stub, header, {shifted.endRecordOffset, shifted.totalUncompressed},
      options);

  // The temporary file is created beside the output so that the final rename stays within one
  // folder.
  TemporaryFile temporary(PathOf(request.outputPath), ".tmp");
  WriteImage(temporary.path(), request.outputPath, prefix, archive, shifted);
  if (!signing) {
    ReplaceOutput(temporary.path(), PathOf(request.outputPath));
    temporary.Keep();
    return;
  }
  // Signing reads the first temporary file and writes a second one; only the signed file takes
  // outputPath.
  TemporaryFile signedImage(PathOf(request.outputPath), ".signed");
  ForFile(request.outputPath, [&] {
    SignImage(request.sign, TextOf(temporary.path()), TextOf(signedImage.path()));
  });
  ReplaceOutput(signedImage.path(), PathOf(request.outputPath));
  signedImage.Keep();
}
