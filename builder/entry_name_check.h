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

// Why `folder` (UTF-8, as given for the folder the self-extractor
// proposes) names no folder it could create, or "". A drive ("C:") or a
// share ("\\server\share") may begin it, and a relative folder counts from
// where the program runs, as the program takes it; every component must be
// one an entry's name could have ("." and ".." aside).
std::string WhyNotAFolderPath(const std::string& folder);

// The name the self-extractor writes for an archive's `name`: it drops one
// leading separator, as unzip does.
std::string WithoutLeadingSeparator(const std::string& name);

// Windows compares names by upper-casing every character with the Unicode
// simple case mapping, with no normal forms: the key under which two names
// (valid UTF-8) land on the same file there.
std::string WindowsNameKey(const std::string& name);

// The name the self-extractor writes on Windows 95, 98 and Me with a Western
// code page (1252), which lack the wide calls: every character the code page
// lacks becomes '_'. Other code pages keep other characters.
std::string NameOnWestern9x(const std::string& name);

struct NameRefusal {
  size_t index;  // of the refused name in the list given
  std::string why;
};

// Names of one archive (as for WhyNotExtractable) that Windows cannot hold
// side by side: a name given twice, names equal but for case, a file and a
// folder of one name, and a name below a folder that is also a file. The
// later of two clashing names is refused, in the order given.
std::vector<NameRefusal> FindNameClashes(const std::vector<std::string>& names);
