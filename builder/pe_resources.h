// The publisher's icon and version resource in the stub: the builder reads
// the stub's resource section as a table of (type, id, language) records,
// replaces the icon and version records, writes the section anew and moves
// what follows it (the relocations), with the headers that describe them.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "builder/sfx_image.h"

// The version strings mksfx takes (--version-info KEY=VALUE), in the order
// the resource lists them.
extern const char* const kVersionKeys[6];

struct VersionField {
  std::string key;    // one of kVersionKeys
  std::string value;  // UTF-8
};

struct ResourceRequest {
  std::string icon;                   // an .ico file's bytes; empty: none
  std::vector<VersionField> version;  // empty: no version resource
  bool empty() const { return icon.empty() && version.empty(); }
};

// One image of an .ico file, as its directory describes it.
struct IconImage {
  uint8_t width, height, colours;  // 0 width or height: 256
  uint16_t planes, bitCount;
  std::string bytes;  // a PNG, or a bitmap without its file header
};

const size_t kMaxIconFileSize = 1024 * 1024;

// The images of an .ico file, 16x16 to 256x256, PNG entries included.
// Throws BuildError saying what is wrong: not an icon, an image outside the
// file or of neither kind, more than kMaxIconFileSize bytes.
std::vector<IconImage> ParseIcon(const std::string& ico);

// "1.2.3.4" into four numbers below 65536; false for anything else.
bool ParseFourNumbers(const std::string& text, uint16_t numbers[4]);

// A VS_VERSIONINFO resource (US English, Unicode) with the given strings;
// FILEVERSION and PRODUCTVERSION come from FileVersion and ProductVersion,
// each standing in for the other when only one is given. Throws BuildError
// for a FileVersion or ProductVersion that is not four numbers.
std::string VersionResource(const std::vector<VersionField>& fields);

// The stub with the request's icon group (id 1) and version resource (id 1)
// in place of its own, its other resources (the manifest) kept. Throws
// BuildError when the stub's resource section cannot be rewritten: none,
// named records, or a section after it other than the relocations.
StubImage WithResources(const StubImage& stub, const ResourceRequest& request);
