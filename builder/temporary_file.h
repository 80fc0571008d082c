// Files the builder writes under a temporary name beside their final place,
// and what a signal that ends the builder must undo. A temporary file (or
// folder, with what it holds) is removed when its owner goes out of scope
// without Keep(), and also when SIGINT, SIGTERM or SIGHUP (Ctrl-C or the
// console closing on Windows) ends the process, so that nothing half-written
// stays behind; a terminal whose echo was turned off gets it back then.
#pragma once

#include <filesystem>
#include <string>

class TemporaryFile {
 public:
  // A name beside `beside`: its name, `suffix` and a random number, which no
  // file has yet. Nothing is created.
  TemporaryFile(const std::filesystem::path& beside, const std::string& suffix);
  ~TemporaryFile();  // removes the file or folder unless kept
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // The file was renamed into place: nothing is left to remove.
  void Keep();

 private:
  std::filesystem::path path_;
  int slot_;  // in the signal's list of files to remove
  bool kept_ = false;
};
