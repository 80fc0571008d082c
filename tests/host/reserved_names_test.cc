// The stub and the builder refuse the same device names: the stub a stored
// name in the ANSI code page (1252 here) or, in a UTF-8 run, in UTF-8, the
// builder the UTF-8 name it is about to store. Both read kReservedDeviceNames; each spells the port digits
// of its own encoding, which this test holds together.
#include <gtest/gtest.h>

#include <string>

#include "builder/entry_name_check.h"
#include "extract/paths.h"
#include "extract/reserved_names.h"
#include "platform/platform.h"

namespace {

struct Spelling {
  std::string ansi;
  std::string utf8;
};

const Spelling kPortDigits[] = {
    {"0", "0"}, {"1", "1"}, {"5", "5"}, {"9", "9"},
    {"\xB9", "\xC2\xB9"}, {"\xB2", "\xC2\xB2"}, {"\xB3", "\xC2\xB3"}};

// `device` with its port digit mark, if any, filled in.
Spelling Filled(const std::string& device, const Spelling& digit) {
  size_t mark = device.find(kPortDigitMark);
  if (mark == std::string::npos) return {device, device};
  std::string head = device.substr(0, mark), tail = device.substr(mark + 1);
  return {head + digit.ansi + tail, head + digit.utf8 + tail};
}

bool StubRefuses(const std::string& name) {
  return IsUnsafeEntryName(name.c_str());
}

bool StubRefusesInUtf8Run(const std::string& name) {
  g_utf8Names = true;
  bool refused = IsUnsafeEntryName(name.c_str());
  g_utf8Names = false;
  return refused;
}

bool BuilderRefuses(const std::string& name) {
  return !WhyNotExtractable(name, "").empty();
}

TEST(ReservedNames, BothSidesRefuseEveryDeviceNameAndTakeItsNearMisses) {
  for (const char* device : kReservedDeviceNames) {
    for (const Spelling& digit : kPortDigits) {
      Spelling name = Filled(device, digit);
      for (const char* form : {"%", "%.txt", "sub/%", "%.tar.gz", "sub/%/x"}) {
        std::string pattern = form;
        size_t at = pattern.find('%');
        std::string ansi = pattern.substr(0, at) + name.ansi + pattern.substr(at + 1);
        std::string utf8 = pattern.substr(0, at) + name.utf8 + pattern.substr(at + 1);
        EXPECT_TRUE(StubRefuses(ansi)) << ansi;
        EXPECT_TRUE(StubRefusesInUtf8Run(utf8)) << utf8;
        EXPECT_TRUE(BuilderRefuses(utf8)) << utf8;
      }
      for (const char* suffix : {"X", "1", "_"}) {
        Spelling longer = {name.ansi + suffix, name.utf8 + suffix};
        EXPECT_FALSE(StubRefuses(longer.ansi)) << longer.ansi;
        EXPECT_FALSE(StubRefusesInUtf8Run(longer.utf8)) << longer.utf8;
        EXPECT_FALSE(BuilderRefuses(longer.utf8)) << longer.utf8;
        Spelling prefixed = {suffix + name.ansi, suffix + name.utf8};
        EXPECT_FALSE(StubRefuses(prefixed.ansi)) << prefixed.ansi;
        EXPECT_FALSE(StubRefusesInUtf8Run(prefixed.utf8)) << prefixed.utf8;
        EXPECT_FALSE(BuilderRefuses(prefixed.utf8)) << prefixed.utf8;
      }
    }
  }
}

TEST(ReservedNames, APortNameNeedsItsDigitOnBothSides) {
  for (const char* device : kReservedDeviceNames) {
    std::string name = device;
    size_t mark = name.find(kPortDigitMark);
    if (mark == std::string::npos) continue;
    name.erase(mark, 1);
    EXPECT_FALSE(StubRefuses(name)) << name;
    EXPECT_FALSE(BuilderRefuses(name)) << name;
  }
}

}  // namespace
