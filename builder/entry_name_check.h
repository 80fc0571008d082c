// Names the self-extractor can write on Windows. A folder given to mksfx is
// checked entry by entry before anything is built, so that a publisher
// learns at build time, not from a user's failed extraction, which names
// cannot be extracted and why.
#pragma once

#include <stddef.h>

#include <string>
#include <vector>

// What the self-extractor reads: stored names of at most this many bytes,
// and target paths (folder, separator, name) of at most this many.
const size_t kMaxStoredName = 200;
const size_t kMaxTargetPath = 259;

// Returns why `name` (UTF-8, '/' between components, a folder's name ending
// in '/') cannot be extracted below `destination`, the folder the
// self-extractor proposes (may be empty), or "" when it can.
std::string WhyNotExtractable(const std::string& name,
                              const std::string& destination);

// Windows compares names by upper-casing every character with the Unicode
// simple case mapping, with no normal forms: the key under which two names
// (valid UTF-8) land on the same file there.
std::string WindowsNameKey(const std::string& name);

// Every pair of `names` that land on the same file on Windows, one line
// each ("\n  'a' and 'b'"), or "".
std::string SameFileOnWindows(const std::vector<std::string>& names);

// The name the self-extractor writes on Windows 95, 98 and Me with a Western
// code page (1252), which lack the wide calls: every character the code page
// lacks becomes '_'. Other code pages keep other characters.
std::string NameOnWestern9x(const std::string& name);
