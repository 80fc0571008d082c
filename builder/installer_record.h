// Installer mode removes after its run exactly what the run created below
// TEMP, as the stub recorded it in a block of fixed size; what does not fit
// there stays in TEMP. How long TEMP's path may be for an archive's paths.
#pragma once

#include <stdint.h>

#include <vector>

#include "builder/archive_check.h"

const int64_t kShortestTempPath = 3;  // "C:\"
// The longest TEMP path the stub takes, in bytes with its final '\'.
extern const int64_t kLongestTempPath;

// The longest TEMP path, in bytes with its final '\', at which the record
// holds every file and folder a run creates for `entries`; negative when no
// TEMP path is short enough.
int64_t LongestTempForRecord(const std::vector<WalkedEntry>& entries);
