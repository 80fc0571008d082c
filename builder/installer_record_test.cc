#include "builder/installer_record.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<WalkedEntry> Entries(const std::vector<std::string>& names) {
  std::vector<WalkedEntry> entries;
  for (const std::string& name : names) {
    WalkedEntry entry{};
    entry.name = name;
    entries.push_back(entry);
  }
  return entries;
}

// Numbered names of `length` bytes.
std::vector<std::string> ManyNames(size_t count, size_t length) {
  std::vector<std::string> names;
  for (size_t i = 0; i < count; ++i) {
    std::string name = std::to_string(i);
    names.push_back(std::string(length - name.size(), 'n') + name);
  }
  return names;
}

// A record is the kind byte, TEMP, "sfxXXXXXXXX\", the name and the NUL; the
// record holds 262,144 bytes.
TEST(InstallerRecord, LongestTempPathForAnArchive) {
  const struct {
    std::vector<std::string> names;
    int64_t longest;
  } cases[] = {
      {{}, 262144},
      {{"a.txt"}, 262144 - 19},
      // Each folder once, whether listed or only on the way to a file.
      {{"a/", "a/b/c.txt", "a/b/d.txt"}, (262144 - 15 - 17 - 23 - 23) / 4},
      {{"x\\y.txt"}, (262144 - 15 - 21) / 2},
      {ManyNames(2000, 20), (262144 - 2000 * 34) / 2000},
      {ManyNames(10000, 20), -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.names.size());
    EXPECT_EQ(LongestTempForRecord(Entries(c.names)), c.longest);
  }
  EXPECT_EQ(kLongestTempPath, 248);
}

}  // namespace
