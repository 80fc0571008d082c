// mksfx's command line: options to a BuildRequest, and the help text.
#pragma once

#include <string>
#include <vector>

#include "builder/build_error.h"
#include "builder/make_sfx.h"
#include "builder/span_writer.h"

// A command line that cannot be understood; the message says why.
struct UsageError : BuildError {
  using BuildError::BuildError;
};

struct CommandLine {
  bool help = false;     // -h/--help: nothing else is required
  bool version = false;  // --version: likewise
  BuildRequest request;  // stubPath is empty unless --stub was given
  SpanOptions span;      // --span, --volumes
  std::string listPath;    // --list: show this self-extractor, build nothing
  std::string verifyPath;  // --verify: check this self-extractor
  // Options that are given but do nothing, or build what may not work.
  std::vector<std::string> warnings;
  std::vector<std::string> notes;  // what the build does with an option
};

// Parses the arguments that follow the program name. Option values are
// taken verbatim from the next argument, even when it begins with '-'; "--"
// ends the options. The texts are converted from UTF-8 to --codepage.
// Throws UsageError for a value option given twice and for combinations
// that would build something other than asked.
CommandLine ParseCommandLine(const std::vector<std::string>& args);

std::string HelpText();

// "mksfx VERSION".
std::string VersionText();
