/*
 * Judges entry names and folder paths by Windows naming rules, and finds entries that would land
 * on the same file. Names are split on '/' into components. WhyComponentRefused returns the reason
 * a component is refused, or "" when it passes. WhyNotExtractable adds UTF-8, length and
 * target-path checks. WhyNotAFolderPath applies the component rules to a destination that may
 * begin with a drive and use backslashes. FindNameClashes compares names through WindowsNameKey,
 * which upper-cases them code point by code point.
 */
#include "builder/entry_name_check.h"

#include <cctype>
#include <map>
#include <set>

#include "builder/host_os.h"
#include "builder/name_encoding.h"
#include "extract/reserved_names.h"

namespace {

// What a port digit (kPortDigitMark) of a reserved device name can be in
// UTF-8: the digits, and the superscripts one, two and three.
const char* const kPortDigits[] = {"0", "1", "2", "3", "4", "5", "6", "7",
                                   "8", "9", "\xC2\xB9", "\xC2\xB2",
                                   "\xC2\xB3"};

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// The part Windows compares with the device names: up to the first dot,
// without trailing blanks.
std::string DeviceStem(const std::string& component) {
  // Example: "nul .txt" gives "NUL" and "COM1.txt" gives "COM1".
  std::string stem = component.substr(0, component.find('.'));
  while (!stem.empty() && stem.back() == ' ') stem.pop_back();
  return Upper(stem);
}

// True when `stem` is `device` with its port digit, if it has one, filled in.
bool IsDevice(const std::string& stem, const std::string& device) {
  // The mark stands for one port digit; each of the 13 entries of kPortDigits is tried in its
  // place.
  size_t mark = device.find(kPortDigitMark);
  if (mark == std::string::npos) return stem == device;
  for (const char* digit : kPortDigits) {
    if (stem == device.substr(0, mark) + digit + device.substr(mark + 1)) {
      return true;
    }
  }
  return false;
}

bool IsDeviceName(const std::string& component) {
  std::string stem = DeviceStem(component);
  for (const char* device : kReservedDeviceNames) {
    if (IsDevice(stem, device)) return true;
  }
  return false;
}

std::string WhyComponentRefused(const std::string& component) {
  // The order sets which reason is given: empty first, then ".", then any run of dots and blanks
  // such as "..", then single characters.
  if (component.empty()) return "has an empty folder name (two '/' in a row)";
  if (component == ".") {
    return "has the component '.', which Windows reads as the folder it is in";
  }
  if (component.find_first_not_of(". ") == std::string::npos) {
    return "has the component '" + component +
           "', which Windows reads as a reference to a parent folder";
  }
  // Works byte by byte, so the bytes of multibyte UTF-8 characters, all 0x80 or above, pass.
  for (char c : component) {
    unsigned char byte = static_cast<unsigned char>(c);
    if (c == ':') {
      return "holds ':', which names a drive or stream on Windows";
    }
    if (byte < 0x20 || std::string("<>\"\\|?*").find(c) != std::string::npos) {
      std::string shown = byte < 0x20 ? "control character " + std::to_string(byte)
                                      : "'" + std::string(1, c) + "'";
      return "holds " + shown + ", which Windows forbids in names";
    }
  }
  // Checked after the characters, so a component such as "nul." is reported as a device name, not
  // for its trailing dot.
  if (IsDeviceName(component)) {
    return "has the component '" + component +
           "', a device name that Windows reserves in every folder";
  }
  if (component.back() == '.' || component.back() == ' ') {
    return "has the component '" + component +
           "', which ends in a dot or blank that Windows drops";
  }
  return "";
}

// "a//b" gives an empty component, which is then refused; a trailing '/' adds none, so folder
// entries such as "a/b/" pass.
std::vector<std::string> Components(const std::string& name) {
  std::vector<std::string> components;
  size_t start = 0;
  for (size_t slash; (slash = name.find('/', start)) != std::string::npos;
       start = slash + 1) {
    components.push_back(name.substr(start, slash - start));
  }
  if (start < name.size()) components.push_back(name.substr(start));
  return components;
}

}  // namespace

std::string WithoutLeadingSeparator(const std::string& name) {
  return !name.empty() && name[0] == '/' ? name.substr(1) : name;
}

std::string WhyNotExtractable(const std::string& name,
                              const std::string& destination) {
  if (!IsValidUtf8(name)) return "is not valid UTF-8";
  if (name.size() > kMaxStoredName) {
    return "is " + std::to_string(name.size()) + " bytes long; at most " +
           std::to_string(kMaxStoredName) + " can be extracted";
  }
  if (name.empty() || name[0] == '/') return "is not a relative name";
  for (const std::string& component : Components(name)) {
    std::string why = WhyComponentRefused(component);
    if (!why.empty()) return why;
  }
  // One byte is counted for the backslash joining the two, unless the destination already ends in
  // a separator. Example: "C:\Out" and a 10-byte name need 6 + 1 + 10 = 17 bytes. An empty
  // destination skips this check.
  size_t separator =
      destination.empty() || destination.back() == '\\' || destination.back() == '/'
          ? 0
          : 1;
  size_t target = destination.size() + separator + name.size();
  if (!destination.empty() && target > kMaxTargetPath) {
    return "would need a path of " + std::to_string(target) +
           " bytes below the folder '" + destination + "'; at most " +
           std::to_string(kMaxTargetPath) + " fit";
  }
  return "";
}

std::string WhyNotAFolderPath(const std::string& folder) {
  if (!IsValidUtf8(folder)) return "is not valid UTF-8";
  // The drive prefix is set aside so its ':' is not refused, and backslashes become '/' so that
  // Components can split the path.
  size_t start = 0;
  if (folder.size() >= 2 && std::isalpha(static_cast<unsigned char>(folder[0])) &&
      folder[1] == ':') {
    start = 2;
  }
  std::string path = folder.substr(start);
  for (char& c : path) c = c == '\\' ? '/' : c;
  for (const std::string& component : Components(path)) {
    // Unlike entry names, a folder path may hold empty, "." and ".." components.
    if (component.empty() || component == "." || component == "..") continue;
    std::string why = WhyComponentRefused(component);
    if (!why.empty()) return why;
  }
  return "";
}

// Dropping one leading and one trailing '/' gives folder "A/" and file "a" the same key, so
// WhyClash can tell a file from a folder of the same name.
std::string WindowsNameKey(const std::string& name) {
  std::string plain = WithoutLeadingSeparator(name);
  std::string key;
  for (size_t at = 0; at < plain.size();) {
    AppendUtf8(SimpleUpperCase(NextCodePoint(plain, &at)), &key);
  }
  if (!key.empty() && key.back() == '/') key.pop_back();
  return key;
}

std::string NameOnWestern9x(const std::string& name) {
  std::string written;
  for (size_t at = 0; at < name.size();) {
    size_t start = at;
    uint32_t code = NextCodePoint(name, &at);
    // Each code point is kept whole or replaced by a single '_'.
    written += InCodePage1252(code) ? name.substr(start, at - start) : "_";
  }
  return written;
}

namespace {

bool IsFolderName(const std::string& name) {
  return !name.empty() && name.back() == '/';
}

std::string WhyClash(const std::string& name, const std::string& earlier) {
  if (name == earlier) return "is in the archive twice";
  if (IsFolderName(name) != IsFolderName(earlier)) {
    return std::string(IsFolderName(name) ? "is a folder" : "is a file") +
           " of the same name as '" + earlier + "'";
  }
  return "would be written over '" + earlier +
         "' on Windows, where case does not count in names";
}

// The first folder above `name` that is also a file, or "".
std::string FileAbove(const std::string& name,
                      const std::set<std::string>& fileKeys) {
  // Only the prefixes ending at a '/' that is not the last byte are tried: "a/b/c" tries "a" and
  // "a/b", "a/" tries none.
  for (size_t slash = name.find('/');
       slash != std::string::npos && slash + 1 < name.size();
       slash = name.find('/', slash + 1)) {
    if (fileKeys.count(WindowsNameKey(name.substr(0, slash)))) {
      return name.substr(0, slash);
    }
  }
  return "";
}

}  // namespace

// Every file's key is gathered first, so a file listed after the entries below it still refuses
// them.
std::vector<NameRefusal> FindNameClashes(const std::vector<std::string>& names) {
  std::set<std::string> fileKeys;
  for (const std::string& name : names) {
    if (!IsFolderName(name)) fileKeys.insert(WindowsNameKey(name));
  }
  std::vector<NameRefusal> refusals;
  std::map<std::string, std::string> seen;  // key to the first name
  for (size_t i = 0; i < names.size(); ++i) {
    // The first name with a key is kept in `seen`; a later one is refused against it, and a clash
    // takes precedence over a file above, so each name earns at most one refusal.
    auto [at, fresh] = seen.emplace(WindowsNameKey(names[i]), names[i]);
    std::string file = FileAbove(WithoutLeadingSeparator(names[i]), fileKeys);
    if (!fresh) {
      refusals.push_back({i, WhyClash(names[i], at->second)});
    } else if (!file.empty()) {
      refusals.push_back({i, "lies in the folder '" + file +
                                 "', which is also a file"});
    }
  }
  return refusals;
}
