#include "builder/temporary_file.h"

#include <string.h>

#include <random>

#include "builder/host_os.h"

namespace fs = std::filesystem;

namespace {

const int kSlots = 8;
const size_t kMaxPath = 4096;

// What an interrupt undoes. It may come at any moment, so the undoing reads
// only these fixed buffers, and a slot is marked used only once its path is
// complete.
struct InterruptCleanup {
  fs::path::value_type paths[kSlots][kMaxPath];
  volatile int used[kSlots];
  bool installed = false;
};

InterruptCleanup g_interruptCleanup;

void RemoveTemporaryFiles() {
  for (int i = 0; i < kSlots; ++i) {
    if (g_interruptCleanup.used[i]) RemovePathNow(g_interruptCleanup.paths[i]);
  }
}

// A free slot holding `path`, or -1 when the path is too long or all are
// taken (the file is then removed on every ordinary exit only).
int Register(const fs::path& path) {
  if (!g_interruptCleanup.installed) {
    g_interruptCleanup.installed = true;
    OnInterrupt(RemoveTemporaryFiles);
  }
  const fs::path::string_type& text = path.native();
  if (text.size() >= kMaxPath) return -1;
  for (int i = 0; i < kSlots; ++i) {
    if (g_interruptCleanup.used[i]) continue;
    memcpy(g_interruptCleanup.paths[i], text.c_str(),
           (text.size() + 1) * sizeof text[0]);
    g_interruptCleanup.used[i] = 1;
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
  if (slot_ >= 0) g_interruptCleanup.used[slot_] = 0;
  if (kept_) return;
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

void TemporaryFile::Keep() { kept_ = true; }
