#include "builder/temporary_file.h"

#include <limits.h>
#include <signal.h>
#include <string.h>
#include <unistd.h>

#include <random>

namespace fs = std::filesystem;

namespace {

const int kSlots = 8;
const int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

// What the signal handler undoes. It may run at any moment, so it reads
// only these fixed buffers, and a slot is marked used only once its path is
// complete.
struct SignalCleanup {
  char paths[kSlots][PATH_MAX];
  volatile sig_atomic_t used[kSlots];
  volatile sig_atomic_t terminalFd = -1;
  struct termios terminal;
  bool handlersInstalled = false;
};

SignalCleanup g_signalCleanup;

void UndoAndDie(int signal) {
  for (int i = 0; i < kSlots; ++i) {
    if (g_signalCleanup.used[i]) unlink(g_signalCleanup.paths[i]);
  }
  if (g_signalCleanup.terminalFd >= 0) {
    tcsetattr(g_signalCleanup.terminalFd, TCSAFLUSH, &g_signalCleanup.terminal);
  }
  ::signal(signal, SIG_DFL);
  raise(signal);
}

void InstallHandlers() {
  if (g_signalCleanup.handlersInstalled) return;
  g_signalCleanup.handlersInstalled = true;
  struct sigaction action {};
  action.sa_handler = UndoAndDie;
  sigemptyset(&action.sa_mask);
  for (int signal : kSignals) sigaddset(&action.sa_mask, signal);
  for (int signal : kSignals) sigaction(signal, &action, nullptr);
}

// A free slot holding `path`, or -1 when the path is too long or all are
// taken (the file is then removed on every ordinary exit only).
int Register(const fs::path& path) {
  InstallHandlers();
  const std::string& text = path.native();
  if (text.size() >= PATH_MAX) return -1;
  for (int i = 0; i < kSlots; ++i) {
    if (g_signalCleanup.used[i]) continue;
    memcpy(g_signalCleanup.paths[i], text.c_str(), text.size() + 1);
    g_signalCleanup.used[i] = 1;
    return i;
  }
  return -1;
}

}  // namespace

TemporaryFile::TemporaryFile(const fs::path& beside, const std::string& suffix) {
  std::random_device random;
  for (;;) {
    fs::path candidate = beside;
    candidate += suffix + std::to_string(random());
    std::error_code error;
    if (!fs::exists(fs::symlink_status(candidate, error))) {
      path_ = candidate;
      break;
    }
  }
  slot_ = Register(path_);
}

TemporaryFile::~TemporaryFile() {
  if (slot_ >= 0) g_signalCleanup.used[slot_] = 0;
  if (kept_) return;
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

void TemporaryFile::Keep() { kept_ = true; }

void RestoreTerminalOnSignal(int fd, const struct termios& saved) {
  InstallHandlers();
  g_signalCleanup.terminal = saved;
  g_signalCleanup.terminalFd = fd;
}

void ForgetTerminal() { g_signalCleanup.terminalFd = -1; }
