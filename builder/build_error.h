// The one way the builder reports a refused input or a failed step.
#pragma once

#include <errno.h>
#include <stdint.h>
#include <string.h>

#include <stdexcept>
#include <string>

// Thrown with a complete, user-facing sentence (no program-name prefix).
struct BuildError : std::runtime_error {
  explicit BuildError(const std::string& message)
      : std::runtime_error(message) {}
};

// A failed system call on `path`: what could not be done and the system's
// reason, from errno.
inline BuildError SystemError(const std::string& path, const std::string& what) {
  return BuildError(path + ": " + what + " (" + strerror(errno) + ")");
}

// Runs `step`, prefixing any BuildError it throws with the file it concerns.
template <typename Step>
auto ForFile(const std::string& path, Step step) {
  try {
    return step();
  } catch (const BuildError& error) {
    throw BuildError(path + ": " + error.what());
  }
}

// A name in a message, in double quotes, so that blanks at its ends show.
inline std::string Quoted(const std::string& name) { return "\"" + name + "\""; }

// `value` in lowercase hexadecimal with a 0x prefix, padded with zeros to at
// least `digits` digits.
inline std::string Hex(uint64_t value, int digits = 0) {
  std::string text;
  do {
    text.insert(text.begin(), "0123456789abcdef"[value & 15]);
    value >>= 4;
  } while (value || static_cast<int>(text.size()) < digits);
  return "0x" + text;
}
