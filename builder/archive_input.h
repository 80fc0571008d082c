// The archive that goes into a self-extractor: the one given when all its
// names are fine as they are, else a copy with its names in UTF-8
// (archive_names.h), or one built from a folder (folder_zip.h). Copies and
// built archives are temporary files beside the output, removed again.
#pragma once

#include <memory>
#include <string>

#include "builder/make_sfx.h"
#include "builder/temporary_file.h"

class ArchiveInput {
 public:
  // Throws BuildError as ListFolder, WriteFolderZip and
  // NormaliseArchiveNames do, and for --encrypt with an archive. Warnings
  // go to request.warnings.
  explicit ArchiveInput(const BuildRequest& request);
  ArchiveInput(const ArchiveInput&) = delete;
  ArchiveInput& operator=(const ArchiveInput&) = delete;

  const std::string& path() const { return path_; }
  bool encrypted() const { return encrypted_; }

 private:
  void BuildFromFolder(const BuildRequest& request);
  void NormaliseNames(const BuildRequest& request);

  std::string path_;
  std::unique_ptr<TemporaryFile> temporary_;
  bool encrypted_ = false;
};

// The archive `archive` (request.archivePath's bytes, a split set joined)
// with its names as ArchiveInput gives them: the same bytes when all are
// fine, else names rewritten in UTF-8. Warns and throws as ArchiveInput
// does, without naming the file.
std::string WithUtf8Names(const std::string& archive, const BuildRequest& request);
