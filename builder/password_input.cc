#include "builder/password_input.h"

#include <stdio.h>
#include <termios.h>
#include <unistd.h>

#include <fstream>

#include "builder/build_error.h"
#include "builder/temporary_file.h"

namespace {

const size_t kMaxPassword = 254;  // what the self-extractor's dialog takes

void CheckPassword(const std::string& password) {
  std::string why = WhyPasswordRefused(password);
  if (!why.empty()) throw BuildError("the password " + why);
}

// One line from the terminal with echo off; the terminal is restored even
// when reading fails.
std::string ReadHidden(FILE* terminal, const char* prompt) {
  fputs(prompt, terminal);
  fflush(terminal);
  int fd = fileno(terminal);
  struct termios saved, quiet;
  bool hidden = tcgetattr(fd, &saved) == 0;
  if (hidden) {
    quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    RestoreTerminalOnSignal(fd, saved);
    tcsetattr(fd, TCSAFLUSH, &quiet);
  }
  char line[1024];
  bool got = fgets(line, sizeof line, terminal) != nullptr;
  if (hidden) {
    tcsetattr(fd, TCSAFLUSH, &saved);
    ForgetTerminal();
  }
  fputs("\n", terminal);
  if (!got) throw BuildError("no password was typed");
  std::string text(line);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
    text.pop_back();
  }
  return text;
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
    if (c < 0x20 || c > 0x7E) {
      return "holds a character other than printable ASCII, which would be "
             "different bytes under different Windows code pages";
    }
  }
  return "";
}

std::string ReadPasswordFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string line;
  if (!in) throw SystemError(path, "cannot open the password file");
  if (!std::getline(in, line) && !in.eof()) {
    throw SystemError(path, "cannot read the password file");
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  CheckPassword(line);
  return line;
}

std::string AskPassword() {
  FILE* terminal = fopen("/dev/tty", "r+");
  if (!terminal) {
    throw BuildError("--encrypt needs a terminal to ask for the password, "
                     "or --password-file");
  }
  try {
    std::string first = ReadHidden(terminal, "Password: ");
    CheckPassword(first);
    std::string again = ReadHidden(terminal, "Password again: ");
    if (again != first) throw BuildError("the two passwords differ");
    fclose(terminal);
    return first;
  } catch (...) {
    fclose(terminal);
    throw;
  }
}
