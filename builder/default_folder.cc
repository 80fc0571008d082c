/*
 * Judges a default folder from its text alone, before any system expands it. FolderVariables pairs
 * '%' signs from the left, so "%%" and an unpaired sign name nothing. FirstComponent takes the
 * first component after a drive root, or the name a leading variable gives.
 * FolderNeedsAdministrator compares that component, in lowercase, with one of two fixed lists.
 * DescribeDefaultFolder turns both results into a note and, without elevation, a warning.
 */
#include "builder/default_folder.h"

#include <algorithm>
#include <cctype>

namespace {

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Kept in lowercase because the component is lowered before it is compared.
const char* const kAdministratorFolders[] = {
    "program files", "program files (x86)", "windows"};
const char* const kAdministratorVariables[] = {
    "programfiles", "programfiles(x86)", "programw6432", "commonprogramfiles",
    "commonprogramfiles(x86)", "commonprogramw6432", "systemroot", "windir"};

template <size_t n>
bool IsOneOf(const std::string& lower, const char* const (&names)[n]) {
  return std::find(names, names + n, lower) != names + n;
}

// The first component of the folder: after "X:\", or the variable a folder
// starts with ("%ProgramFiles%").
std::string FirstComponent(const std::string& folder, bool* isVariable) {
  *isVariable = !folder.empty() && folder[0] == '%';
  // 3 skips a root such as "C:\", 1 skips the opening '%'.
  size_t start = *isVariable ? 1 : 3;
  // The length test leaves a bare root such as "C:\" without a component; a relative folder yields
  // "" and so never needs an administrator.
  bool rooted = folder.size() > 3 && std::isalpha(static_cast<unsigned char>(folder[0])) &&
                folder[1] == ':' && (folder[2] == '\\' || folder[2] == '/');
  if (!*isVariable && !rooted) return "";
  // Example: "C:\Program Files\Acme" gives "program files"; "C:\Windows" has no further separator
  // and gives "windows"; "%ProgramFiles" has no closing '%' and gives "".
  size_t end = folder.find_first_of(*isVariable ? "%" : "\\/", start);
  if (*isVariable && end == std::string::npos) return "";
  return Lower(folder.substr(start, end == std::string::npos ? end : end - start));
}

}  // namespace

std::vector<std::string> FolderVariables(const std::string& folder) {
  std::vector<std::string> names;
  // After a named pair the search restarts after its closing '%'. Example: "C:\%%TEMP%" pairs '%'
  // at 3 and 4 to an empty name, reopens at 4 and names TEMP.
  for (size_t open = folder.find('%'); open != std::string::npos;) {
    size_t close = folder.find('%', open + 1);
    if (close == std::string::npos) break;
    std::string name = folder.substr(open + 1, close - open - 1);
    if (name.empty()) {
      open = close;  // "%%": the second '%' may open a variable
      continue;
    }
    // Repeats are dropped, so the order is that of first appearance.
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    open = folder.find('%', close + 1);
  }
  return names;
}

bool FolderNeedsAdministrator(const std::string& folder) {
  bool isVariable = false;
  std::string first = FirstComponent(folder, &isVariable);
  return isVariable ? IsOneOf(first, kAdministratorVariables)
                    : IsOneOf(first, kAdministratorFolders);
}

void DescribeDefaultFolder(const std::string& folder, bool elevated,
                           std::vector<std::string>* notes,
                           std::vector<std::string>* warnings) {
  std::vector<std::string> names = FolderVariables(folder);
  if (!names.empty()) {
    std::string list;
    // Gives "%A%" for one name and "%A%, %B%" for two.
    for (const std::string& name : names) list += (list.empty() ? "%" : ", %") + name + "%";
    notes->push_back("--default-folder names the environment variable" +
                     std::string(names.size() > 1 ? "s " : " ") + list +
                     ", expanded on the system the file runs on (a variable "
                     "it does not know stays as written)");
  }
  if (!elevated && FolderNeedsAdministrator(folder)) {
    warnings->push_back("--default-folder '" + folder + "' needs an administrator "
                        "on Windows Vista and later, but the file runs with the "
                        "user's rights: add --elevate, or choose a folder the "
                        "user can write");
  }
}
