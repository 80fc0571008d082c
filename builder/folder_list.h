// Listing a folder for its archive. Entries come in a stable order (sorted
// by stored name, a folder's entry before its contents), names are UTF-8
// with '/' between components, and every entry is one the self-extractor
// can extract.
#pragma once

#include <stdint.h>

#include <filesystem>
#include <string>
#include <vector>

struct FolderEntry {
  std::string name;  // stored name; a folder's ends with '/'
  std::filesystem::path path;
  bool folder;
  uint64_t size;
  uint32_t mode;      // st_mode, kept for unzip on Unix
  uint16_t dosTime;  // modification time, local, MS-DOS format
  uint16_t dosDate;
};

// Lists everything below `folder`, sorted by stored name. `destination` is
// the folder the self-extractor will propose (may be empty); target paths
// are checked against it. Throws BuildError, before anything is written,
// naming every entry that cannot be extracted with its reason, and for an
// empty folder, a subfolder that cannot be read, and entry counts and sizes
// the archive cannot hold.
std::vector<FolderEntry> ListFolder(const std::string& folder,
                                    const std::string& destination);
