// Looking inside a finished self-extracting file: what its configuration
// block and payload header hold, which entries the stub will extract, and
// whether it passes the stub's start-up checks and the archive cross-check.
// Works on the output of any builder: the block is found by its marker (its
// first occurrence in the file, as the stub's CRC check finds it), and every
// offset is taken from the block, checked before it is used.
#pragma once

#include <ostream>
#include <string>
#include <vector>

// Writes the block's fields (flags by name), the payload header's texts and
// the entries in walk order with their sizes, method and encryption. For a
// spanned set whose volumes are .ZIP files the stub reads no entries from
// the file itself, and the list says so. Bytes a terminal would not show are
// escaped C-style; with `utf8Text` (a terminal that takes UTF-8) names are
// shown as text, only bytes that are not UTF-8 escaped. Throws BuildError
// when the file cannot be read or holds no whole configuration block.
void ListSelfExtractor(const std::string& path, std::ostream& out,
                       bool utf8Text = false);

struct Verdict {
  std::vector<std::string> problems;  // empty: the file is valid
  std::vector<std::string> notes;     // checks that were not made, and why
};

// Makes the stub's start-up checks (complete mark, image CRC, payload header
// limits, end record, entry point) and the archive cross-check of
// CheckArchive on the embedded archive, and compares the block's end-record
// offset and total size with the archive. For a spanned set the end-record
// and archive checks are left out (the archive lies on the volumes), as the
// stub leaves them out. Throws BuildError only when the file cannot be read.
Verdict VerifySelfExtractor(const std::string& path);
