// Small fixtures for the builder's tests: a synthetic stub, stored ZIPs
// written in memory, a scratch folder and running tools.
#pragma once

#include <stdint.h>

#include <filesystem>
#include <string>
#include <vector>

#include "builder/make_sfx.h"

// A minimal PE32 image: MZ header, NT headers at kStubNtHeaders with entry
// point kStubEntryPoint, one section that ends where the file ends, a zeroed
// configuration block at kStubBlock, and filler bytes that hold no ZIP
// signature.
extern const uint32_t kStubNtHeaders;
extern const uint32_t kStubEntryPoint;
extern const size_t kStubBlock;
std::string SyntheticStub();

// An Info-ZIP Unicode Path extra field ("up") for a header that stores
// headerName, holding the name in UTF-8.
std::string UnicodePathField(const std::string& headerName,
                             const std::string& utf8, int version = 1);

struct ZipEntry {
  std::string name;
  std::string data;
};
// A ZIP archive of stored entries (tests/support/zip_writer.h): local
// headers, central directory, end record with `comment`.
std::string StoredZip(const std::vector<ZipEntry>& entries,
                      const std::string& comment = "");

// A fresh folder, removed with its contents at the end of the test.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const {
    return path_ / name;
  }
  std::vector<std::string> Names() const;  // sorted

 private:
  std::filesystem::path path_;
};

// A request to build out.exe from stub.exe and `input`, all in `folder`.
BuildRequest RequestIn(const ScratchFolder& folder, const std::string& input);

std::string ReadFile(const std::filesystem::path& path);
void WriteFile(const std::filesystem::path& path, const std::string& bytes);

// Runs `command` through the shell, in `folder`, output discarded unless
// `output` is given; returns the exit status.
int RunShell(const std::filesystem::path& folder, const std::string& command,
             std::string* output = nullptr);
