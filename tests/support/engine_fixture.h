// A test fixture that runs the extraction engine on an image made in the
// test: a few prefix bytes, the archive, and a configuration block that
// points at it. The user interface is scripted (platform/ui_scripted.h).
#pragma once

#include <stdint.h>

#include <string>

#include <gtest/gtest.h>

#include "payload/config_block.h"

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Writes prefix + archive as the program image and points the engine at it
  // (archive start = the prefix's length, total size as given).
  void UseImage(const std::string& archive, uint32_t totalSize = 0,
                uint32_t flags = 0, size_t prefixLength = 64);
  // Points the engine at an image the test wrote to ImagePath() itself.
  void UseWrittenImage(uint32_t totalSize, uint32_t flags, size_t prefixLength);
  std::string ImagePath() const { return temp_ + "/image.exe"; }
  // RunExtraction into <temp>/out, the overwrite flag set unless cleared.
  int Run();
  // Runs a function under a guard: the abort code, or 0 when it returned.
  int Guarded(void (*function)());
  // The password the run decrypts with, as if typed; TearDown frees it.
  void SetPassword(const char* password);

  std::string OutPath(const std::string& name) const;  // below <temp>/out
  // The target path the program composes (and names in messages) for a name.
  std::string TargetPath(const std::string& name) const;
  std::string ReadOut(const std::string& name) const;
  bool OutExists(const std::string& name) const;
  std::string LastBox() const;

  std::string temp_;
  ConfigBlock block_;
};

void SetConfigWord(ConfigBlock* block, int field, uint32_t value);
std::string ReadWholeFile(const std::string& path);
void WriteWholeFile(const std::string& path, const std::string& bytes);
