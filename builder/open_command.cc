/*
 * Applies the extractability rules to the command first, then requires an exact match with a
 * walked entry's name, refusing folders.
 */
#include "builder/open_command.h"

#include "builder/entry_name_check.h"

std::string WhyNotOpenable(const std::string& command,
                           const std::vector<WalkedEntry>& entries) {
  std::string why = WhyNotExtractable(command, "");
  if (!why.empty()) return why;
  for (const WalkedEntry& entry : entries) {
    if (entry.name == command) {
      return entry.IsFolder() ? "it is a folder, not a file" : "";
    }
  }
  return "the archive has no entry of that name";
}
