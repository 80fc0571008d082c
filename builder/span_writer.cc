/*
 * Writes a spanned set into disk folders. MakeSpannedSet reads or builds the archive, checks it
 * and lays it out with PrepareSpanSource. It then composes the self-extracting program with the
 * spanned flags, sizes the volumes from the disk's whole clusters less the program's share of the
 * first disk, and cuts them with CutIntoVolumes. InstallSet writes every disk folder and
 * LABELS.TXT into a temporary folder and moves them into place only once every file is written.
 * PlaceOfSet picks the output folder and the volume name from the output path.
 */
#include "builder/span_writer.h"

#include <stdio.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "builder/archive_check.h"
#include "builder/archive_input.h"
#include "builder/archive_read.h"
#include "builder/build_error.h"
#include "builder/host_os.h"
#include "builder/output_path.h"
#include "builder/payload_header_writer.h"
#include "builder/sfx_image.h"
#include "builder/span_volumes.h"
#include "builder/split_join.h"
#include "builder/temporary_file.h"
#include "builder/zip_shift.h"

namespace fs = std::filesystem;

std::string DiskLabel(unsigned number) {
  char label[16];
  // "PKBACK# " plus three digits makes eleven characters, so 2 gives "PKBACK# 002". CutIntoVolumes
  // refuses sets of more than 999 volumes.
  snprintf(label, sizeof label, "PKBACK# %03u", number);
  return label;
}

namespace {

struct SetPlace {
  fs::path folder;
  std::string name;  // of the volume files, without extension
};

// FOLDER/NAME.EXE names the program; anything else is the folder.
SetPlace PlaceOfSet(const std::string& output) {
  fs::path path = PathOf(output);
  std::string extension = TextOf(path.extension());
  // The extension is compared in lower case, so ".EXE" and ".exe" both name the program.
  for (char& c : extension)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (extension != ".exe") {
    // Normalising turns "./c/./" into "c/". Its empty filename is then dropped so the folder is
    // "c", whose parent_path is the real parent.
    path = path.lexically_normal();
    if (!path.has_filename() && path.has_relative_path())
      path = path.parent_path();  // "set/"
    return {path, "SETUP"};
  }
  fs::path folder = path.parent_path();
  // A bare NAME.EXE puts the set in the current folder.
  return {folder.empty() ? fs::path(".") : folder, TextOf(path.stem())};
}

void WriteBytes(const fs::path& path, const std::string& first,
                const std::string& second = "") {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(first.data(), static_cast<std::streamsize>(first.size()));
  out.write(second.data(), static_cast<std::streamsize>(second.size()));
  out.close();
  // Checking the stream after close also catches write failures that only appear when the buffer
  // is flushed.
  if (!out) throw SystemError(TextOf(path), "cannot write the file");
}

std::vector<DiskFolder> WriteDisks(const fs::path& folder,
                                   const std::string& name,
                                   const std::string& program,
                                   const std::vector<std::string>& volumes,
                                   bool exeVolumes) {
  std::vector<DiskFolder> disks;
  std::string labels;
  for (size_t i = 0; i < volumes.size(); ++i) {
    DiskFolder disk{"disk" + std::to_string(i + 1), DiskLabel(i + 1), {}};
    fs::path path = folder / PathOf(disk.folder);
    fs::create_directory(path);
    std::string volume = name + (exeVolumes ? ".EXE" : ".ZIP");
    // In EXE form the first volume follows the program in the same file. That is why the first
    // volume's offsets count from the program's start.
    if (i == 0 && exeVolumes) {
      WriteBytes(path / PathOf(volume), program, volumes[i]);
    } else {
      // In ZIP form disk 1 also holds the program as its own NAME.EXE, listed before the volume.
      if (i == 0) {
        disk.files.push_back(name + ".EXE");
        WriteBytes(path / PathOf(disk.files.back()), program);
      }
      WriteBytes(path / PathOf(volume), volumes[i]);
    }
    disk.files.push_back(volume);
    labels += disk.folder + "\t" + disk.label + "\n";
    disks.push_back(disk);
  }
  WriteBytes(folder / "LABELS.TXT", labels);
  return disks;
}

// Refuses to replace anything that the set would put in `folder`.
void CheckFreeNames(const fs::path& folder, size_t disks) {
  // These are the names WriteDisks creates in the set folder.
  std::vector<std::string> names = {"LABELS.TXT"};
  for (size_t i = 1; i <= disks; ++i)
    names.push_back("disk" + std::to_string(i));
  for (const std::string& name : names) {
    std::error_code error;
    // fs::exists with an error_code reports false on an error instead of throwing.
    if (fs::exists(folder / PathOf(name), error)) {
      throw BuildError(TextOf(folder / PathOf(name)) +
                       " already exists; remove it or choose another folder");
    }
  }
}

// Moves what `from` holds into `to`, which exists.
void MoveEntries(const fs::path& from, const fs::path& to) {
  for (const fs::directory_entry& entry : fs::directory_iterator(from))
    fs::rename(entry.path(), to / entry.path().filename());
}

// Writes the disks in a temporary folder and puts them in place once all are
// there: a new set folder is the temporary folder renamed, an existing one
// gets its entries. A failure or an interrupt leaves nothing behind.
std::vector<DiskFolder> InstallSet(const SetPlace& place,
                                   const std::string& program,
                                   const std::vector<std::string>& volumes,
                                   bool exeVolumes) {
  std::error_code error;
  // A folder that does not exist yet is made by renaming the temporary folder onto it. An existing
  // folder receives the temporary's entries one by one.
  bool fresh = !fs::exists(place.folder, error);
  if (!fresh && !fs::is_directory(place.folder, error)) {
    throw BuildError(TextOf(place.folder) + " exists and is not a folder");
  }
  // Name clashes are found before anything is written.
  if (!fresh) CheckFreeNames(place.folder, volumes.size());
  // For a new set only the parent is created, so that the rename below can create the set folder
  // itself.
  fs::path parent = fresh ? place.folder.parent_path() : place.folder;
  if (!parent.empty()) fs::create_directories(parent, error);
  if (error) {
    throw BuildError(TextOf(parent) + ": cannot create the folder (" + error.message() +
                     ")");
  }
  TemporaryFile temporary(fresh ? place.folder : place.folder / ".mksfx-",
                          fresh ? ".mksfx-" : "");
  try {
    fs::create_directory(temporary.path());
    std::vector<DiskFolder> disks =
        WriteDisks(temporary.path(), place.name, program, volumes, exeVolumes);
    if (fresh) {
      fs::rename(temporary.path(), place.folder);
      temporary.Keep();
    } else {
      MoveEntries(temporary.path(), place.folder);
    }
    return disks;
  } catch (const BuildError&) {
    throw;
  } catch (const std::exception& failure) {
    throw BuildError(TextOf(place.folder) + ": cannot write the set (" +
                     failure.what() + ")");
  }
}

}  // namespace

std::vector<DiskFolder> MakeSpannedSet(const BuildRequest& request,
                                       const SpanOptions& span) {
  std::string header = ComposePayloadHeader(request.texts);
  StubImage stub = LoadStub(request);
  SetPlace place = PlaceOfSet(request.outputPath);
  // An output inside the input folder is refused before any work is done.
  CheckOutsideInput(TextOf(place.folder), request, "folder");
  std::error_code error;
  std::unique_ptr<ArchiveInput> folderZip;
  // A folder, or any input to be encrypted, is first made into a ZIP by ArchiveInput. Otherwise
  // the archive is read with split parts joined and its names converted to UTF-8.
  if (fs::is_directory(PathOf(request.archivePath), error) || request.encrypt) {
    folderZip = std::make_unique<ArchiveInput>(request);
  }
  SpanSource source = ForFile(request.archivePath, [&] {
    std::string archive =
        folderZip ? ReadWholeFile(folderZip->path())
                  : WithUtf8Names(ReadArchiveJoined(request.archivePath), request);
    std::istringstream in(archive);
    WarnOfNamesChangedOn9x(
        CheckArchive(in, {0, FindEndRecord(in, archive.size())}, LocalFields::kAsWritten,
                     request.texts.defaultFolder),
        request.warnings);
    return PrepareSpanSource(archive);
  });

  ImageOptions options = request.options;
  options.flags |=
      SFX_SPANNED | (span.exeVolumes ? uint32_t{SFX_VOLUMES_EXE} : 0u);
  // The password prompt is added only when ArchiveInput produced an encrypted archive.
  if (folderZip && folderZip->encrypted()) options.flags |= SFX_PASSWORD_PROMPT;
  // No end record lies in the program's file, and none is checked.
  std::string program =
      ComposeImagePrefix(stub, header, {0, source.totalUncompressed}, options);

  // The disk size is rounded down to whole clusters: 1457664 on 512-byte clusters stays 1457664,
  // while 1000 gives 512.
  uint64_t capacity = span.disk.bytes / span.disk.cluster * span.disk.cluster;
  // In EXE form the program shares its file with the first volume and costs its raw size. In ZIP
  // form it is a file of its own and takes whole clusters. With 2560-byte disks and a 1000-byte
  // program, the ZIP form leaves 2560 - 1024 = 1536 bytes for the first volume and the EXE form
  // leaves 1560.
  uint64_t programSpace = span.exeVolumes
                               ? program.size()
                               : SpaceOnDisk(program.size(), span.disk);
  // The first volume needs at least one byte, so equality is refused too.
  if (programSpace >= capacity) {
    throw BuildError("the disks are too small: the program alone takes " +
                     std::to_string(programSpace) + " bytes of a disk's " +
                     std::to_string(capacity));
  }
  std::vector<std::string> volumes =
      CutIntoVolumes(std::move(source), {capacity - programSpace, capacity},
                     span.exeVolumes ? program.size() : 0);
  return InstallSet(place, program, volumes, span.exeVolumes);
}
