// The block of texts that sits between the stub and the archive: five, or
// eight when a file is opened after unzipping or the About box has a text of
// its own. The stub reads each string into a fixed buffer, so the limits
// below are hard.
#pragma once

#include <stddef.h>

#include <string>

#include "base/sfx_format.h"

struct PayloadTexts {
  std::string defaultFolder;   // string 1
  std::string reserved;         // string 2, read past by the stub
  std::string startupMessage;  // string 3; empty means no startup box
  std::string title;            // string 4; shown only with SFX_CUSTOM_TITLE
  std::string info;             // string 5; shown by "-info"
  std::string openCommand;      // string 6; the archive entry opened after unzipping
  std::string openParameters;   // string 7; its parameters
  std::string about;            // string 8; shown in the About box
};

// Limits in bytes, without the terminating NUL: what the stub's buffers hold.
const size_t kMaxDefaultFolder = 260;
const size_t kMaxStartupMessage = 513;
const size_t kMaxTitle = 64;
const size_t kMaxInfo = 511;
const size_t kMaxOpenCommand = 256;
const size_t kMaxOpenParameters = 256;
const size_t kMaxAbout = 515;
// The whole block, NULs included: the stub's work area.
const size_t kMaxPayloadHeader = 1256;
static_assert(kMaxDefaultFolder + 1 == kDefaultFolderSize, "default folder");
static_assert(kMaxStartupMessage + 1 == kStartupMessageSize, "startup message");
static_assert(kMaxTitle + 1 == kCustomTitleSize, "title");
static_assert(kMaxInfo + 1 == kInfoTextSize, "information text");
static_assert(kMaxOpenCommand + 1 == kPostCommandSize, "command");
static_assert(kMaxOpenParameters + 1 == kPostParametersSize, "parameters");
static_assert(kMaxAbout + 1 == kAboutTextSize, "About text");
static_assert(kMaxPayloadHeader == kPayloadHeaderMaxSize, "work area");

// Returns the five strings, each followed by a NUL, in order, and the last
// three after them when any of those is not empty (so that a file without
// them is made exactly as before). The texts are
// stored as given (no code-page conversion) and must not contain NUL bytes.
// Throws BuildError naming the first text over its limit, or the whole block.
std::string ComposePayloadHeader(const PayloadTexts& texts);
