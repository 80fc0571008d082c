/*
 * Decides the UTF-8 form of ZIP entry names and provides the UTF-8 and code page helpers behind
 * that choice. DecideUtf8Name tries the UTF-8 flag, then an Info-ZIP Unicode Path extra field
 * found by FindUnicodePath, then the code page for MS-DOS and Windows hosts via CodePageToUtf8,
 * then plain UTF-8 validity. Code page 437 uses the built-in table; other code pages go through
 * ConvertFromCodePage and ConvertToCodePage.
 */
#include "builder/name_encoding.h"

#include <zlib.h>

#include "builder/host_os.h"
#include "builder/little_endian.h"
#include "platform/code_page_1252.h"

namespace {

// Code page 437, bytes 0x80 to 0xFF.
const uint16_t kCp437High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA,
    0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6,
    0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC,
    0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC,
    0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561,
    0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B,
    0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568,
    0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518,
    0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393,
    0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4,
    0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2,
    0x25A0, 0x00A0};

// Hosts whose tools write names in the OEM code page: MS-DOS (FAT),
// Windows NTFS and VFAT.
bool IsOemHost(uint8_t host) { return host == 0 || host == 11 || host == 14; }

// zlib's crc32 seeded with 0 over the name's bytes exactly as stored in the header, the value a
// Unicode Path field's checksum is compared with.
uint32_t Crc(const std::string& text) {
  return static_cast<uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(text.data()),
            static_cast<uInt>(text.size())));
}

}  // namespace

// Picks the count of continuation bytes from the code point's range, puts the remaining high bits
// under the lead prefix, then emits six bits per continuation byte; e.g. U+00FC: follow 1, 0xC0 |
// 0x03 = 0xC3, then 0x80 | 0x3C = 0xBC.
void AppendUtf8(uint32_t code, std::string* out) {
  int follow = code < 0x80 ? 0 : code < 0x800 ? 1 : code < 0x10000 ? 2 : 3;
  static const uint8_t kLeads[] = {0, 0xC0, 0xE0, 0xF0};
  out->push_back(static_cast<char>(kLeads[follow] | code >> (6 * follow)));
  for (int i = follow - 1; i >= 0; --i) {
    out->push_back(static_cast<char>(0x80 | ((code >> (6 * i)) & 0x3F)));
  }
}

// Expects valid UTF-8: the lead byte alone sets the length, and a continuation byte met as a lead
// counts as one character. E.g. "\xC3\xBC": follow 1, code 0xC3 & 0x1F = 0x03, then 0x03 << 6 |
// 0x3C = 0xFC, and *at moves by 2.
uint32_t NextCodePoint(const std::string& text, size_t* at) {
  uint8_t lead = static_cast<uint8_t>(text[*at]);
  size_t follow = lead < 0xC0 ? 0 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
  uint32_t code = follow ? lead & (0x3F >> follow) : lead;
  for (size_t i = 1; i <= follow && *at + i < text.size(); ++i) {
    code = code << 6 | (static_cast<uint8_t>(text[*at + i]) & 0x3F);
  }
  *at += follow + 1;
  return code;
}

// Characters below 0x80 and from 0xA0 to 0xFF sit at their own byte values in code page 1252; any
// other is looked up in kCp1252High.
bool InCodePage1252(uint32_t code) {
  if (code < 0x80 || (code >= 0xA0 && code <= 0xFF)) return true;
  for (uint16_t high : kCp1252High) {
    if (high == code) return true;
  }
  return false;
}

bool IsPlainAscii(const std::string& text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// Returns 0 for a stray continuation or invalid lead byte, a sequence cut short by the end of the
// text (for "\xC3" alone, 0 + 1 >= 1), a trail byte that is no continuation, or a value below
// `least`, a surrogate, or one above U+10FFFF.
size_t Utf8SequenceLength(const std::string& text, size_t at) {
  uint8_t lead = static_cast<uint8_t>(text[at]);
  size_t follow;
  uint32_t code, least;
  if (lead < 0x80) {
    return 1;
  } else if ((lead & 0xE0) == 0xC0) {
    follow = 1, code = lead & 0x1F, least = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    follow = 2, code = lead & 0x0F, least = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    follow = 3, code = lead & 0x07, least = 0x10000;
  } else {
    return 0;
  }
  if (at + follow >= text.size()) return 0;
  for (size_t i = 1; i <= follow; ++i) {
    uint8_t next = static_cast<uint8_t>(text[at + i]);
    if ((next & 0xC0) != 0x80) return 0;
    code = code << 6 | (next & 0x3F);
  }
  // least is the smallest code point needing this many bytes, so "\xC0\xAF", decoding to 0x2F <
  // 0x80, is refused as overlong.
  if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
    return 0;
  }
  return follow + 1;
}

bool IsValidUtf8(const std::string& text) {
  for (size_t at = 0; at < text.size();) {
    size_t length = Utf8SequenceLength(text, at);
    if (length == 0) return false;
    at += length;
  }
  return true;
}

// Bytes below 0x80 pass through; higher ones index kCp437High at byte - 0x80, so every byte maps
// and the conversion cannot fail.
std::string Cp437ToUtf8(const std::string& text) {
  std::string out;
  for (char c : text) {
    uint8_t byte = static_cast<uint8_t>(c);
    AppendUtf8(byte < 0x80 ? byte : kCp437High[byte - 0x80], &out);
  }
  return out;
}

// Converts "a" in each direction; the number counts as known only when both calls succeed.
bool IsKnownCodePage(unsigned codePage) {
  std::string ignored;
  return ConvertFromCodePage("a", codePage, &ignored) &&
         ConvertToCodePage("a", codePage, &ignored);
}

bool CodePageToUtf8(const std::string& text, unsigned codePage, std::string* utf8) {
  if (codePage == 437) {
    *utf8 = Cp437ToUtf8(text);
    return true;
  }
  return ConvertFromCodePage(text, codePage, utf8);
}

// Malformed UTF-8 is refused before any conversion is tried.
bool Utf8ToCodePage(const std::string& utf8, unsigned codePage, std::string* text) {
  return IsValidUtf8(utf8) && ConvertToCodePage(utf8, codePage, text);
}

// Reads bytes from 0x80 up as lead and trail pairs; a lead at the end, or a trail below 0x40, 0x7F
// or 0xFF, means single-byte text. E.g. "\x95\x5C" is one pair whose trail is '\', so it counts;
// an all-ASCII name returns false.
bool LooksDoubleByte(const std::string& name) {
  bool telling = false;  // a pair that single-byte text rarely holds
  for (size_t at = 0; at < name.size(); ++at) {
    uint8_t lead = static_cast<uint8_t>(name[at]);
    if (lead < 0x80) continue;
    if (at + 1 == name.size()) return false;
    uint8_t trail = static_cast<uint8_t>(name[++at]);
    if (trail < 0x40 || trail == 0x7F || trail == 0xFF) return false;
    telling = telling || trail >= 0x80 || trail == '\\';
  }
  return telling;
}

// Walks id, size and data; a field running past the end stops the search with false, as does a
// matching field whose name is not valid UTF-8, without looking further.
bool FindUnicodePath(const std::string& extra, const std::string& name,
                     std::string* utf8) {
  for (size_t at = 0; at + 4 <= extra.size();) {
    size_t size = Get16(extra, at + 2);
    if (at + 4 + size > extra.size()) return false;
    // version (1), CRC-32 of the header's name (4), the UTF-8 name
    if (Get16(extra, at) == kUnicodePathExtraId && size >= 5 &&
        extra[at + 4] == 1 && Get32(extra, at + 5) == Crc(name)) {
      std::string candidate = extra.substr(at + 9, size - 5);
      if (!IsValidUtf8(candidate)) return false;
      *utf8 = candidate;
      return true;
    }
    at += 4 + size;
  }
  return false;
}

// Same walk as FindUnicodePath; once a field's declared size overruns, or fewer than four bytes
// remain, the rest is appended unchanged.
std::string RemoveExtraField(const std::string& extra, uint16_t id) {
  std::string kept;
  size_t at = 0;
  while (at + 4 <= extra.size()) {
    size_t end = at + 4 + Get16(extra, at + 2);
    if (end > extra.size()) break;
    if (Get16(extra, at) != id) kept += extra.substr(at, end - at);
    at = end;
  }
  return kept + extra.substr(at);  // a malformed tail stays as it was
}

// Bit 11 decides alone: a flagged name that is not valid UTF-8 is refused even when a Unicode Path
// field exists. The central extra is searched before the local one.
bool DecideUtf8Name(const EntryNameFacts& facts, std::string* utf8,
                    std::string* why) {
  if (facts.flags & kUtf8NameFlag) {
    if (IsValidUtf8(facts.name)) {
      *utf8 = facts.name;
      return true;
    }
    *why = "is marked as UTF-8 but is not valid UTF-8";
    return false;
  }
  if (FindUnicodePath(facts.centralExtra, facts.name, utf8) ||
      FindUnicodePath(facts.localExtra, facts.name, utf8)) {
    return true;
  }
  // MS-DOS and Windows names never reach the UTF-8 test below, so they are refused only when the
  // code page conversion fails.
  if (IsOemHost(facts.host)) {
    if (CodePageToUtf8(facts.name, facts.codePage, utf8)) return true;
    *why = "is no text in code page " + std::to_string(facts.codePage);
    return false;
  }
  if (IsValidUtf8(facts.name)) {
    *utf8 = facts.name;
    return true;
  }
  *why = "has characters whose encoding cannot be told: it is not UTF-8, "
         "carries no Unicode Path field and comes from host " +
         std::to_string(facts.host) + ", not from MS-DOS or Windows";
  return false;
}
