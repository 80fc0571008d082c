// The builder's system seam on Linux and other POSIX systems: names are
// bytes, taken as UTF-8.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <wctype.h>

#include "builder/build_error.h"
#include "builder/host_os.h"

namespace fs = std::filesystem;

// The arguments are already bytes, taken as UTF-8; the program's own name is left out.
std::vector<std::string> ProgramArguments(int argc, char** argv) {
  return std::vector<std::string>(argv + 1, argv + argc);
}

void PrepareConsole() {}

fs::path OwnProgram(const char* argv0) {
  std::error_code error;
  // On Linux the /proc/self/exe link names the running file; where it cannot be read, argv0 is
  // made absolute against the current folder.
  fs::path self = fs::read_symlink("/proc/self/exe", error);
  if (error) self = fs::absolute(argv0, error);
  return self;
}

fs::path PathOf(const std::string& utf8) { return fs::path(utf8); }

std::string TextOf(const fs::path& path) { return path.string(); }

namespace {

PathKind KindOf(mode_t mode) {
  if (S_ISREG(mode)) return PathKind::kFile;
  if (S_ISDIR(mode)) return PathKind::kFolder;
  if (S_ISLNK(mode)) return PathKind::kLink;
  if (S_ISFIFO(mode)) return PathKind::kFifo;
  if (S_ISCHR(mode) || S_ISBLK(mode)) return PathKind::kDevice;
  return PathKind::kOther;
}

}  // namespace

fs::path LongPathForm(const fs::path& path) { return path; }

bool ReadFolderNames(const fs::path& folder, std::vector<fs::path>* names,
                     std::string* why) {
  std::error_code error;
  // Stops at the first error; names gathered before it stay in *names while false is returned.
  for (fs::directory_iterator walk(folder, error), end; !error && walk != end;
       walk.increment(error)) {
    names->push_back(walk->path().filename());
  }
  if (error) *why = error.message();
  return !error;
}

bool InspectPath(const fs::path& path, PathFacts* facts, std::string* why) {
  struct stat status;
  *facts = PathFacts{};
  // lstat, not stat, so a symbolic link is reported as kLink and never followed. On ENOENT the
  // value-initialised facts already say kMissing, the first enumerator.
  if (lstat(path.c_str(), &status) != 0) {
    if (errno == ENOENT) return true;  // kMissing
    *why = strerror(errno);
    return false;
  }
  facts->kind = KindOf(status.st_mode);
  facts->size = facts->kind == PathKind::kFile
                    ? static_cast<uint64_t>(status.st_size) : 0;
  facts->modified = status.st_mtime;
  facts->unixMode = static_cast<uint32_t>(status.st_mode);
  return true;
}

void LocalTimeOf(time_t when, struct tm* local) { localtime_r(&when, local); }

namespace {

const int kInterruptSignals[] = {SIGINT, SIGTERM, SIGHUP};

// What an interrupt undoes: the caller's files, and the terminal's echo
// while a hidden line is read.
struct Interrupted {
  void (*undo)() = nullptr;
  // volatile sig_atomic_t, so the handler reads the value as last stored; -1 means there is no
  // echo to restore.
  volatile sig_atomic_t terminalFd = -1;
  struct termios terminal;
};
Interrupted g_interrupted;

// Undoes the caller's files and restores the echo, then returns the signal to its default action
// and raises it again, so the program ends as that signal would end it.
void UndoAndDie(int signal) {
  if (g_interrupted.undo) g_interrupted.undo();
  if (g_interrupted.terminalFd >= 0) {
    tcsetattr(g_interrupted.terminalFd, TCSAFLUSH, &g_interrupted.terminal);
  }
  ::signal(signal, SIG_DFL);
  raise(signal);
}

void InstallInterruptHandler() {
  // Installed once; later calls only change the fields of g_interrupted that the handler reads.
  static bool installed = false;
  if (installed) return;
  installed = true;
  struct sigaction action {};
  action.sa_handler = UndoAndDie;
  sigemptyset(&action.sa_mask);
  // All three signals are blocked while the handler runs, so a second one cannot cut into an undo
  // already under way.
  for (int signal : kInterruptSignals) sigaddset(&action.sa_mask, signal);
  for (int signal : kInterruptSignals) sigaction(signal, &action, nullptr);
}

}  // namespace

void OnInterrupt(void (*undo)()) {
  g_interrupted.undo = undo;
  InstallInterruptHandler();
}

namespace {

// System calls only, with the entries read into a buffer on the stack.
void RemoveAtNow(int folder, const char* name, int depth) {
  // unlinkat removes a file, or a link itself; ENOENT means nothing is left. Anything else is
  // tried as a folder, with O_NOFOLLOW keeping a link from being entered.
  if (unlinkat(folder, name, 0) == 0 || errno == ENOENT) return;
  int inner = openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (inner < 0) return;
  alignas(struct dirent64) char entries[2048];
  ssize_t length;
  // At kMaxRemovalDepth no entries are read, so the final AT_REMOVEDIR removes such a folder only
  // if it is already empty.
  while (depth < kMaxRemovalDepth &&
         (length = getdents64(inner, entries, sizeof entries)) > 0) {
    for (ssize_t at = 0; at < length;) {
      const struct dirent64* entry =
          reinterpret_cast<const struct dirent64*>(entries + at);
      if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0)
        RemoveAtNow(inner, entry->d_name, depth + 1);
      at += entry->d_reclen;
    }
  }
  close(inner);
  unlinkat(folder, name, AT_REMOVEDIR);
}

}  // namespace

void RemovePathNow(const char* path) { RemoveAtNow(AT_FDCWD, path, 0); }

HiddenRead ReadHiddenLine(const char* prompt, std::string* line) {
  // /dev/tty reaches the terminal even when standard input and output are redirected.
  FILE* terminal = fopen("/dev/tty", "r+");
  if (!terminal) return HiddenRead::kNoTerminal;
  fputs(prompt, terminal);
  fflush(terminal);
  int fd = fileno(terminal);
  struct termios saved, quiet;
  // When the terminal's settings cannot be read, the line is read with echo left on.
  bool hidden = tcgetattr(fd, &saved) == 0;
  if (hidden) {
    quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    InstallInterruptHandler();
    // The saved settings are handed to the handler before echo goes off, so an interrupt during
    // fgets restores them.
    g_interrupted.terminal = saved;
    g_interrupted.terminalFd = fd;
    tcsetattr(fd, TCSAFLUSH, &quiet);
  }
  char text[1024];
  // A line longer than 1023 bytes yields only its first 1023; the rest stays unread.
  bool got = fgets(text, sizeof text, terminal) != nullptr;
  if (hidden) {
    tcsetattr(fd, TCSAFLUSH, &saved);
    g_interrupted.terminalFd = -1;
  }
  fputs("\n", terminal);
  fclose(terminal);
  *line = got ? text : "";
  while (!line->empty() && (line->back() == '\n' || line->back() == '\r')) {
    line->pop_back();
  }
  return got ? HiddenRead::kRead : HiddenRead::kNothingTyped;
}

bool OutputTakesUtf8() {
  // Takes the environment's locale, so that nl_langinfo reports its character set rather than the
  // C locale's.
  setlocale(LC_CTYPE, "");
  return isatty(STDOUT_FILENO) && strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
}

std::string SystemRandomBytes(size_t count) {
  std::string bytes(count, '\0');
  for (size_t done = 0; done < count;) {
    ssize_t got = getrandom(&bytes[done], count - done, 0);
    // An interrupted call is retried; zero bytes or any other error throws.
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) throw BuildError("the system's random source gives no bytes");
    done += static_cast<size_t>(got);
  }
  return bytes;
}

int RunProgram(const std::vector<std::string>& arguments, std::string* output) {
  std::vector<char*> argv;
  for (const std::string& argument : arguments) {
    argv.push_back(const_cast<char*>(argument.c_str()));
  }
  argv.push_back(nullptr);
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) {
    *output = strerror(errno);
    return -1;
  }
  pid_t child = fork();
  if (child == 0) {
    dup2(pipeEnds[1], 1);
    dup2(pipeEnds[1], 2);
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    execvp(argv[0], argv.data());
    // Tells the parent that the program never started.
    fprintf(stderr, "%s", strerror(errno));
    _exit(127);
  }
  // The parent closes its write end so that read sees end of file once the child's copies close.
  close(pipeEnds[1]);
  output->clear();
  char buffer[4096];
  ssize_t got;
  while ((got = read(pipeEnds[0], buffer, sizeof buffer)) > 0 ||
         (got < 0 && errno == EINTR)) {
    if (got > 0) output->append(buffer, static_cast<size_t>(got));
  }
  close(pipeEnds[0]);
  int status = 0;
  // A failed fork is noticed only here; the read loop has already ended, since no writer held the
  // pipe.
  if (child < 0 || waitpid(child, &status, 0) < 0) {
    *output = strerror(errno);
    return -1;
  }
  // Exit code 127 is reported as -1, with what the child wrote as the reason.
  if (WIFEXITED(status) && WEXITSTATUS(status) == 127) return -1;
  // A program ended by a signal gives 128 plus the signal's number, as shells report it: SIGKILL
  // (9) gives 137.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

namespace {

// Converts all of `text` with iconv; false on any byte it cannot convert.
bool Convert(const std::string& text, const std::string& from,
             const std::string& to, std::string* out) {
  iconv_t converter = iconv_open(to.c_str(), from.c_str());
  if (converter == reinterpret_cast<iconv_t>(-1)) return false;
  std::string input = text;
  // Four bytes of output per input byte, plus four more: 10 input bytes get 44.
  std::string output(text.size() * 4 + 4, '\0');
  char* in = &input[0];
  size_t inLeft = input.size();
  char* at = &output[0];
  size_t outLeft = output.size();
  // The second call, with no input, writes any closing shift sequence the target encoding needs.
  bool whole = iconv(converter, &in, &inLeft, &at, &outLeft) != static_cast<size_t>(-1) &&
               iconv(converter, nullptr, nullptr, &at, &outLeft) != static_cast<size_t>(-1);
  iconv_close(converter);
  if (!whole) return false;
  output.resize(output.size() - outLeft);
  *out = output;
  return true;
}

std::string IconvName(unsigned codePage) { return "CP" + std::to_string(codePage); }

}  // namespace

bool ConvertFromCodePage(const std::string& text, unsigned codePage,
                         std::string* utf8) {
  return Convert(text, IconvName(codePage), "UTF-8", utf8);
}

bool ConvertToCodePage(const std::string& utf8, unsigned codePage,
                       std::string* text) {
  return Convert(utf8, "UTF-8", IconvName(codePage), text);
}

uint32_t SimpleUpperCase(uint32_t code) {
  // The locale is made once; when C.UTF-8 is missing, newlocale gives a null handle and only a to
  // z are upper-cased.
  static const locale_t kUtf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
  if (kUtf8) return static_cast<uint32_t>(towupper_l(static_cast<wint_t>(code), kUtf8));
  return code >= 'a' && code <= 'z' ? code - 0x20 : code;
}
