#include "builder/installer_record.h"

#include <set>
#include <string>

#include "base/process_state.h"
#include "extract/created_paths.h"
#include "ui/installer.h"

// The run's folder and the NUL must fit the path buffer after it.
const int64_t kLongestTempPath = kPathBufferSize - kRunFolderNameSize - 1;

int64_t LongestTempForRecord(const std::vector<WalkedEntry>& entries) {
  // Every file, and every folder once: the folder entries and the folders
  // the stub makes on the way to a file.
  std::set<std::string> paths;
  for (const WalkedEntry& entry : entries) {
    const std::string& name = entry.name;
    for (size_t at = name.find_first_of("/\\"); at != std::string::npos;
         at = name.find_first_of("/\\", at + 1)) {
      paths.insert(name.substr(0, at));
    }
    if (!entry.IsFolder()) paths.insert(name);
  }
  if (paths.empty()) return kCreatedRecordSize;
  // A record: the kind byte, TEMP, the run's folder, the name and the NUL.
  int64_t fixed = 0;
  for (const std::string& path : paths) {
    fixed += 1 + kRunFolderNameSize + static_cast<int64_t>(path.size()) + 1;
  }
  int64_t room = int64_t{kCreatedRecordSize} - fixed;
  int64_t count = static_cast<int64_t>(paths.size());
  return room >= 0 ? room / count : -1;
}
