/*
 * Sets up and tears down the global process and session state around each engine test, and writes
 * the test's image and points the configuration block at it. SetUp gives each test a fresh
 * numbered temp folder with an out subfolder, aims g_process.config at the fixture's zeroed
 * block_, and runs process start-up once per test process. UseImage or UseWrittenImage must come
 * before Run: they fill the block's words and open the image that RunExtraction reads. TearDown
 * closes the archive file, frees the password and removes the folder.
 */
#include "tests/support/engine_fixture.h"

#include <stdlib.h>
#include <string.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "decode/crc32.h"
#include "extract/program_image.h"
#include "extract/session.h"
#include "extract/streams.h"
#include "extract/walker.h"
#include "platform/ui_scripted.h"
#include "base/abort.h"
#include "base/process_state.h"
#include "shell/prepare.h"

namespace fs = std::filesystem;

// Stores value little-endian in the four bytes from offset field; 0x11223344 lands as 44 33 22 11.
void SetConfigWord(ConfigBlock* block, int field, uint32_t value) {
  for (int i = 0; i < 4; i++) block->bytes[field + i] = (uint8_t)(value >> (8 * i));
}

std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void WriteWholeFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Process-wide start-up that every test shares: done once, like the program.
static void PrepareProcessOnce() {
  // A static flag keeps the shared start-up to the first test of the process, as it would run once
  // in the program.
  static bool prepared = false;
  if (prepared) return;
  prepared = true;
  PrepareProcess();
}

void EngineTest::SetUp() {
  // The counter gives each test its own folder, sfx_engine_test_0, _1 and so on; remove_all clears
  // whatever an earlier run left under the same name.
  static int counter = 0;
  temp_ = (fs::temp_directory_path() /
           ("sfx_engine_test_" + std::to_string(counter++)))
              .string();
  fs::remove_all(temp_);
  fs::create_directories(temp_ + "/out");
  memset(&block_, 0, sizeof block_);
  // The engine reads its configuration through this pointer, so every later write to block_ is
  // what it sees.
  g_process.config = &block_;
  ResetScriptedUi();
  PrepareProcessOnce();
  ResetSession();
  // Defaults each test starts from: no spanned volumes, no password, overwriting on.
  g_process.spanned = g_process.exeVolumes = 0;
  g_process.password = nullptr;
  g_process.overwriteFiles = 1;
}

void EngineTest::TearDown() {
  if (g_process.archiveFile) CloseFile(g_process.archiveFile);
  g_process.archiveFile = 0;
  // Releases the copy strdup made in SetPassword.
  free(g_process.password);
  g_process.password = nullptr;
  std::error_code ignored;
  // The error_code form keeps a failed removal from throwing during teardown.
  fs::remove_all(temp_, ignored);
}

void EngineTest::UseImage(const std::string& archive, uint32_t totalSize,
                          uint32_t flags, size_t prefixLength) {
  // Closed first: Windows does not let the open image be rewritten.
  if (g_process.archiveFile) CloseFile(g_process.archiveFile);
  g_process.archiveFile = 0;
  // The prefix is prefixLength bytes of 'x', so with the default 64 the archive's first byte is
  // file byte 64, the archive start recorded below.
  WriteWholeFile(ImagePath(), std::string(prefixLength, 'x') + archive);
  UseWrittenImage(totalSize, flags, prefixLength);
}

void EngineTest::UseWrittenImage(uint32_t totalSize, uint32_t flags,
                                 size_t prefixLength) {
  SetConfigWord(&block_, kFieldArchiveStart, (uint32_t)prefixLength);
  SetConfigWord(&block_, kFieldTotalSize, totalSize);
  SetConfigWord(&block_, kFieldFlags, flags);
  CopyText(g_process.programPath, ImagePath().c_str(), kPathBufferSize);
  OpenImage();
}

int EngineTest::Run() {
  // The destination is filled here rather than in SetUp, since the start-up tests clear it.
  CopyText(g_process.destinationFolder, (temp_ + "/out").c_str(), kPathBufferSize);
  return RunExtraction();
}

int EngineTest::Guarded(void (*function)()) { return RunGuarded(function); }

void EngineTest::SetPassword(const char* password) {
  free(g_process.password);
  g_process.password = strdup(password);
}

std::string EngineTest::OutPath(const std::string& name) const {
  return temp_ + "/out/" + name;
}

std::string EngineTest::TargetPath(const std::string& name) const {
  std::string path = OutPath(name);
  // Each slash becomes a backslash, so "sub/a.txt" ends in "out\sub\a.txt" and can be compared
  // with the path the program names.
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

std::string EngineTest::ReadOut(const std::string& name) const {
  return ReadWholeFile(OutPath(name));
}

bool EngineTest::OutExists(const std::string& name) const {
  return fs::exists(OutPath(name));
}

std::string EngineTest::LastBox() const { return g_ui.lastBox; }
