/*
 * Gets the --encrypt password either from the first line of a file or from two hidden prompts at
 * the terminal, and runs both through the same rules before returning it. WhyPasswordRefused gives
 * the reason as text, and CheckPassword turns any non-empty reason into a BuildError that starts
 * with "the password".
 */
#include "builder/password_input.h"

#include <fstream>

#include "builder/build_error.h"
#include "builder/host_os.h"

namespace {

const size_t kMaxPassword = 254;  // what the self-extractor's dialog takes

void CheckPassword(const std::string& password) {
  std::string why = WhyPasswordRefused(password);
  if (!why.empty()) throw BuildError("the password " + why);
}

// One line typed at the terminal with echo off.
std::string ReadHidden(const char* prompt) {
  std::string line;
  // kNoTerminal breaks out of the switch to the error below it, so a run without a terminal points
  // the user at --password-file.
  switch (ReadHiddenLine(prompt, &line)) {
    case HiddenRead::kRead:
      return line;
    case HiddenRead::kNothingTyped:
      throw BuildError("no password was typed");
    case HiddenRead::kNoTerminal:
      break;
  }
  throw BuildError("--encrypt needs a terminal to ask for the password, "
                   "or --password-file");
}

}  // namespace

std::string WhyPasswordRefused(const std::string& password) {
  if (password.empty()) return "is empty";
  if (password.size() > kMaxPassword) {
    return "is " + std::to_string(password.size()) +
           " characters long; the self-extractor takes at most " +
           std::to_string(kMaxPassword);
  }
  for (char c : password) {
    // Every byte of 0x80 or above is refused: it is negative where char is signed and above 0x7E
    // where it is not.
    if (c < 0x20 || c > 0x7E) {
      return "holds a character other than printable ASCII, which would be "
             "different bytes under different Windows code pages";
    }
  }
  return "";
}

std::string ReadPasswordFile(const std::string& path) {
  std::ifstream in(PathOf(path), std::ios::binary);
  std::string line;
  if (!in) throw SystemError(path, "cannot open the password file");
  // A file without a line end still gives its text. An empty file makes getline fail at end of
  // file, which leaves the line empty, so it is refused as empty rather than as unreadable.
  if (!std::getline(in, line) && !in.eof()) {
    throw SystemError(path, "cannot read the password file");
  }
  // Drops the carriage return of a Windows line end, so "secret\r\n" gives "secret".
  if (!line.empty() && line.back() == '\r') line.pop_back();
  CheckPassword(line);
  return line;
}

std::string AskPassword() {
  std::string first = ReadHidden("Password: ");
  CheckPassword(first);
  std::string again = ReadHidden("Password again: ");
  // The second entry is asked for only after the first passes the rules, so a refused password is
  // reported before the user types it again.
  if (again != first) throw BuildError("the two passwords differ");
  return first;
}
