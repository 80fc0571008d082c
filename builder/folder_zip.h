// Building the archive from a folder, so that a publisher needs no other
// archiver: the entries ListFolder gave, written as a ZIP file.
#pragma once

#include <stdint.h>

#include <filesystem>
#include <string>
#include <vector>

#include "builder/aes_encrypt.h"
#include "builder/folder_list.h"

struct ZipTarget {
  std::filesystem::path path;  // the file to write
  std::string shownAs;         // the file messages name (the output it is for)
};

// Writes the ZIP archive of `entries` as a new file at `target.path`: each
// file deflated or stored, whichever is smaller; every file encrypted with
// `scheme` when `password` is not empty; sizes and offsets beyond 32 bits in
// ZIP64 fields. Throws BuildError, with the system's reason, when a file
// cannot be read, changed while it was read, or the archive cannot be
// written.
void WriteFolderZip(const std::vector<FolderEntry>& entries,
                    const std::string& password, const ZipTarget& target,
                    EncryptionScheme scheme = EncryptionScheme::kAes256);
