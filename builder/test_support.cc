/*
 * Test fixtures built in memory or on disk. SyntheticStub lays PE headers over patterned filler
 * and places a zeroed configuration block with its marker inside the image's only section.
 * StoredZip turns name and data pairs into recipes with method 0 and hands them to BuildZip.
 * ScratchFolder owns a randomly named temporary folder for its lifetime. RunShell runs a command
 * inside a folder and collects its output through a log file there.
 */
#include "builder/test_support.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

#include <sys/wait.h>

#include "builder/little_endian.h"
#include "base/sfx_format.h"
#include "tests/support/pe_headers.h"
#include "tests/support/zip_writer.h"

namespace fs = std::filesystem;

const uint32_t kStubNtHeaders = 0x80;
const uint32_t kStubEntryPoint = 0x1234;
const size_t kStubBlock = 0x200;

std::string SyntheticStub() {
  // The filler varies byte by byte, so the block and the headers stand out against it.
  std::string stub(0x300, '\0');
  for (size_t i = 0; i < stub.size(); ++i) {
    stub[i] = static_cast<char>(i * 7 + 1);
  }
  WritePeHeaders(&stub, kStubNtHeaders, kStubEntryPoint);
  // Its one section: the raw data from 0x200 to the end of the file.
  std::string section(40, '\0');
  section.replace(0, 5, ".data");
  // In a PE section header, offset 16 is the raw size and offset 20 the raw data pointer, so the
  // section covers 0x200 to 0x300, which is the file's end.
  Put32(section, 16, 0x100);
  Put32(section, 20, 0x200);
  // The section header goes right after the NT headers, where the section table begins.
  stub.replace(kStubNtHeaders + kNtHeadersSize, section.size(), section);
  stub.replace(kStubBlock, kConfigBlockSize, std::string(kConfigBlockSize, '\0'));
  // The marker is written after the block is zeroed; in the other order, zeroing would erase it.
  stub.replace(kStubBlock, kConfigMarkerLength, SFX_CONFIG_MARKER);
  return stub;
}

std::string UnicodePathField(const std::string& headerName,
                             const std::string& utf8, int version) {
  std::string field(9, '\0');
  Put16(field, 0, 0x7075);
  // The data size counts the version byte and the 4-byte CRC plus the name: a 4-byte UTF-8 name
  // gives 9.
  Put16(field, 2, static_cast<uint16_t>(5 + utf8.size()));
  field[4] = static_cast<char>(version);
  Put32(field, 5, Crc32Of(headerName));
  return field + utf8;
}

std::string StoredZip(const std::vector<ZipEntry>& entries,
                      const std::string& comment) {
  std::vector<ZipEntryRecipe> recipes;
  for (const ZipEntry& entry : entries) {
    ZipEntryRecipe recipe;
    recipe.name = entry.name;
    recipe.data = entry.data;
    // Method 0 stores the data uncompressed.
    recipe.method = 0;
    recipes.push_back(recipe);
  }
  return BuildZip(recipes, true, comment);
}

ScratchFolder::ScratchFolder() {
  std::random_device random;
  path_ = fs::temp_directory_path() /
          ("builder-test-" + std::to_string(random()));
  fs::create_directories(path_);
}

ScratchFolder::~ScratchFolder() {
  std::error_code ignored;
  // Errors are ignored so the destructor never throws.
  fs::remove_all(path_, ignored);
}

std::vector<std::string> ScratchFolder::Names() const {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(path_)) {
    names.push_back(entry.path().filename().string());
  }
  // directory_iterator gives no set order, so sorting makes the result comparable in tests.
  std::sort(names.begin(), names.end());
  return names;
}

BuildRequest RequestIn(const ScratchFolder& folder, const std::string& input) {
  BuildRequest request;
  request.stubPath = (folder / "stub.exe").string();
  request.archivePath = (folder / input).string();
  request.outputPath = (folder / "out.exe").string();
  return request;
}

std::string ReadFile(const fs::path& path) {
  // Nothing checks the open; a file that cannot be opened yields an empty string.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

int RunShell(const fs::path& folder, const std::string& command,
        std::string* output) {
  // Standard output and standard error both go to this log, which is read back and then deleted.
  fs::path log = folder / ".run-output";
  // A subshell, not a brace group: dash drops redirections of a subshell
  // nested in a redirected brace group.
  std::string line = "cd '" + folder.string() + "' && ( " + command +
                     " ) >'" + log.string() + "' 2>&1";
  int status = std::system(line.c_str());
  if (output) *output = ReadFile(log);
  fs::remove(log);
  // A command ended by a signal, rather than by exiting, reports -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
