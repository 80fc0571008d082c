// The file a self-extractor opens after unzipping: an entry of its own
// archive, named as the archive stores it, so that the program can only ever
// open a file its run wrote below the destination folder.
#pragma once

#include <string>
#include <vector>

#include "builder/archive_check.h"

// Why `command` cannot be opened after unzipping `entries` (the archive's
// walk), or "" when it can: it must be a file entry's name exactly as
// stored, with '/' between components, that the self-extractor can write
// (no drive, no "..", no device name).
std::string WhyNotOpenable(const std::string& command,
                           const std::vector<WalkedEntry>& entries);
