// Entry names as UTF-8. The self-extractor reads names of one encoding only,
// so every name that is not plain ASCII is turned into UTF-8 while building
// and marked with general-purpose bit 11.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>

#include "base/zip_format.h"  // kUtf8NameFlag

const uint16_t kUnicodePathExtraId = 0x7075;

bool IsPlainAscii(const std::string& text);
// Well-formed UTF-8: shortest forms only, no surrogates, at most U+10FFFF.
bool IsValidUtf8(const std::string& text);
// The length of the well-formed UTF-8 sequence at `at` (1 for ASCII), or 0.
size_t Utf8SequenceLength(const std::string& text, size_t at);
std::string Cp437ToUtf8(const std::string& text);
void AppendUtf8(uint32_t code, std::string* out);
// The character of valid UTF-8 `text` at *at, moving *at past it.
uint32_t NextCodePoint(const std::string& text, size_t* at);
// Whether Windows code page 1252 (Western systems) holds the character.
bool InCodePage1252(uint32_t code);

// Windows code pages by number, converted by the system's iconv ("CP932").
// Whether iconv knows `codePage` both ways.
bool IsKnownCodePage(unsigned codePage);
// `text` from `codePage` to UTF-8 (code page 437 by the table above), or from
// UTF-8 to `codePage`; false when some bytes are no character of the source
// or some character has none in the target.
bool CodePageToUtf8(const std::string& text, unsigned codePage, std::string* utf8);
bool Utf8ToCodePage(const std::string& utf8, unsigned codePage, std::string* text);

// Whether a name without the UTF-8 flag looks like double-byte text (a
// Japanese, Chinese or Korean code page) rather than code page 437: every
// byte from 0x80 up leads a pair with a possible trail byte, and some trail
// byte is one that single-byte text rarely holds there: another from 0x80
// up, or '\' (which code page 437 reads as a separator).
bool LooksDoubleByte(const std::string& name);

// Info-ZIP's Unicode Path extra field: when `extra` holds one of version 1
// whose CRC-32 matches `name` (the header's own name) and whose name is
// valid UTF-8, stores that name in `utf8` and returns true.
bool FindUnicodePath(const std::string& extra, const std::string& name,
                     std::string* utf8);

// `extra` without the fields of the given id (other fields kept in order).
std::string RemoveExtraField(const std::string& extra, uint16_t id);

struct EntryNameFacts {
  std::string name;           // as stored in the header
  uint16_t flags;             // general purpose
  uint8_t host;               // high byte of "version made by"
  std::string centralExtra;  // searched first for the Unicode Path field
  std::string localExtra;
  unsigned codePage = 437;   // of names from MS-DOS and Windows hosts
};

// The name in UTF-8. In order: a name flagged UTF-8 (bit 11) must be valid
// UTF-8; a matching Unicode Path field; a name from an MS-DOS or Windows
// host (0, 11, 14) read in the facts' code page (437 unless the publisher
// names another); any other name that is valid UTF-8. Returns false, with `why` set, when none applies.
bool DecideUtf8Name(const EntryNameFacts& facts, std::string* utf8,
                    std::string* why);
