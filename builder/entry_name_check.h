// Names the self-extractor can write on Windows. A folder given to mksfx is
// checked entry by entry before anything is built, so that a publisher
// learns at build time, not from a user's failed extraction, which names
// cannot be extracted and why.
#pragma once

#include <stddef.h>

#include <string>

// What the self-extractor reads: stored names of at most this many bytes,
// and target paths (folder, separator, name) of at most this many.
const size_t kMaxStoredName = 200;
const size_t kMaxTargetPath = 259;

// Returns why `name` (UTF-8, '/' between components, a folder's name ending
// in '/') cannot be extracted below `destination`, the folder the
// self-extractor proposes (may be empty), or "" when it can.
std::string WhyNotExtractable(const std::string& name,
                              const std::string& destination);

// Windows compares names without regard to ASCII case: the key under which
// two names land on the same file there.
std::string WindowsNameKey(const std::string& name);
