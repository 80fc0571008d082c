// Reading the archive given to a spanned build. Info-ZIP's "zip -s SIZE"
// writes a split set as NAME.z01, NAME.z02, ... and last NAME.zip, whose end
// record gives the number of its own disk; offsets in the central directory
// count from the start of the part named by each record's disk number.
#pragma once

#include <string>

// Returns the archive at `path` as one single-disk archive: a split set
// (`path` being its last part) is joined, with its central directory and end
// record rewritten to count from the start of the joined bytes and its
// leading spanning signature turned into the marker of a split archive that
// fits one disk (same length, so no offset moves); any other file is
// returned as it is. Throws BuildError naming the part that is missing,
// unreadable, or does not agree with the end record.
std::string ReadArchiveJoined(const std::string& path);

// The whole file at `path`. Throws BuildError naming it when it is not a
// regular file or cannot be read.
std::string ReadWholeFile(const std::string& path);
