#include "builder/folder_list.h"

#include <time.h>

#include <algorithm>

#include "builder/build_error.h"
#include "builder/entry_name_check.h"
#include "builder/host_os.h"

namespace fs = std::filesystem;

namespace {

// MS-DOS times cover 1980 to 2107 in 2-second steps; times outside are
// pinned to the nearest end.
void DosTimeOf(time_t when, uint16_t* dosTime, uint16_t* dosDate) {
  struct tm local;
  LocalTimeOf(when, &local);
  if (local.tm_year < 80) {
    local = tm{};
    local.tm_year = 80, local.tm_mday = 1;
  } else if (local.tm_year > 207) {
    local = tm{};
    local.tm_year = 207, local.tm_mon = 11, local.tm_mday = 31;
    local.tm_hour = 23, local.tm_min = 59, local.tm_sec = 58;
  }
  *dosTime = static_cast<uint16_t>(local.tm_hour << 11 | local.tm_min << 5 |
                                    local.tm_sec / 2);
  *dosDate = static_cast<uint16_t>((local.tm_year - 80) << 9 |
                                    (local.tm_mon + 1) << 5 | local.tm_mday);
}

std::string Refusal(const std::string& name, const std::string& why) {
  return "\n  " + name + ": " + why;
}

// "" for a regular file or folder, else why it cannot go in the archive.
std::string WhyNotAFileOrFolder(const PathFacts& facts) {
  if (facts.kind == PathKind::kFile || facts.kind == PathKind::kFolder) {
    return "";
  }
  if (facts.kind == PathKind::kLink) return "is a symbolic link";
  return "is neither a regular file nor a folder";
}

FolderEntry DescribeEntry(const fs::path& path, const std::string& name,
                          const PathFacts& facts) {
  FolderEntry entry;
  entry.path = path;
  entry.folder = facts.kind == PathKind::kFolder;
  entry.name = name;
  if (entry.folder) entry.name += '/';
  entry.size = facts.size;
  entry.mode = facts.unixMode;
  DosTimeOf(facts.modified, &entry.dosTime, &entry.dosDate);
  return entry;
}

std::string WhyEntryRefused(const FolderEntry& entry,
                            const std::string& destination) {
  return WhyNotExtractable(entry.name, destination);
}

// What a walk of the input folder gathers.
struct FolderWalk {
  std::string folder;  // as given, for messages
  std::string destination;
  std::vector<FolderEntry> entries;
  std::vector<std::string> refused;  // sorted at the end, for a stable report
};

// Lists what `path` holds, and below it; `below` is its path under the
// input folder ("" for the folder itself). Children are named from `path`
// alone, never from the current folder.
void ListBelow(const fs::path& path, const fs::path& below, FolderWalk* walk) {
  std::vector<fs::path> children;
  std::string reason;
  if (!ReadFolderNames(path, &children, &reason)) {
    std::string shown = below.empty() ? walk->folder
        : TextOf((fs::u8path(walk->folder) / below).make_preferred());
    throw BuildError(shown + ": cannot read the folder (" + reason + ")");
  }
  for (const fs::path& child : children) {
    fs::path childPath = LongPathForm(path / child), childBelow = below / child;
    std::string name = childBelow.generic_u8string();
    PathFacts facts;
    if (!InspectPath(childPath, &facts, &reason)) {
      // A name that Windows refuses may be why the system cannot read it.
      std::string why = WhyNotExtractable(name, walk->destination);
      walk->refused.push_back(Refusal(
          name, why.empty() ? "cannot be read (" + reason + ")" : why));
      continue;
    }
    std::string why = WhyNotAFileOrFolder(facts);
    if (why.empty()) {
      walk->entries.push_back(DescribeEntry(childPath, name, facts));
      why = WhyEntryRefused(walk->entries.back(), walk->destination);
    }
    if (!why.empty()) walk->refused.push_back(Refusal(name, why));
    if (facts.kind == PathKind::kFolder) ListBelow(childPath, childBelow, walk);
  }
}

}  // namespace

std::vector<FolderEntry> ListFolder(const std::string& folder,
                                    const std::string& destination) {
  FolderWalk walk{folder, destination, {}, {}};
  ListBelow(PathOf(folder), fs::path(), &walk);
  std::vector<FolderEntry>& entries = walk.entries;
  std::vector<std::string>& refused = walk.refused;
  if (entries.empty() && refused.empty()) {
    throw BuildError(folder + ": the folder is empty; the self-extractor "
                              "would have nothing to extract");
  }
  std::sort(entries.begin(), entries.end(),
            [](const FolderEntry& a, const FolderEntry& b) {
              return a.name < b.name;
            });
  std::vector<std::string> names;
  for (const FolderEntry& entry : entries) names.push_back(entry.name);
  for (const NameRefusal& clash : FindNameClashes(names)) {
    refused.push_back(Refusal(names[clash.index], clash.why));
  }
  std::sort(refused.begin(), refused.end());
  std::string refusals;
  for (const std::string& refusal : refused) refusals += refusal;
  if (!refusals.empty()) {
    throw BuildError(folder +
                     ": the self-extractor could not extract these; nothing "
                     "was written:" + refusals);
  }
  return entries;
}
