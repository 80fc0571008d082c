#include "extract/utf8_names.h"

#include <string.h>

#include "extract/session.h"
#include "base/format_text.h"
#include "platform/platform.h"
#include "platform/utf8.h"
#include "base/process_state.h"

// The character's bytes in the ANSI code page and their count; '_' alone,
// and false from *exact, when the code page has no such character.
static int CharacterInAnsi(uint32_t character, char bytes[2], bool* exact) {
  bytes[0] = '_';
  // No ANSI code page holds a character beyond the first 65536.
  int count = character <= 0xFFFF ? CharacterToAnsi((uint16_t)character, bytes) : 1;
  *exact = character == '_' || bytes[0] != '_' || count != 1;
  return count;
}

bool ConvertUtf8ToAnsi(const char* utf8, char* ansi, int size) {
  const uint8_t* in = (const uint8_t*)utf8;
  int used = 0;
  bool replaced = false;
  while (*in) {
    int length;
    uint32_t character = DecodeUtf8(in, &length);
    in += length;
    char bytes[2];
    bool exact;
    int count = CharacterInAnsi(character, bytes, &exact);
    if (used + count >= size) break;
    replaced |= !exact;
    for (int i = 0; i < count; i++) ansi[used++] = bytes[i];
  }
  ansi[used] = 0;
  return replaced;
}

void ConvertEntryNameToAnsi() {
  ExtractionSession& s = g_session;
  CopyText(s.storedName, s.entryName, kNameBufferSize);
  s.entryNameChanged = ConvertUtf8ToAnsi(s.storedName, s.entryName, kNameBufferSize);
}

// Each malformed byte becomes '_', as on the way to the ANSI code page.
static void RepairEntryName() {
  ExtractionSession& s = g_session;
  CopyText(s.storedName, s.entryName, kNameBufferSize);
  for (uint8_t* p = (uint8_t*)s.entryName; *p;) {
    int length;
    if (DecodeUtf8(p, &length) == kMalformedUtf8) {
      *p = '_';
      s.entryNameChanged = 1;
    }
    p += length;
  }
}

void PrepareEntryName(bool storedInUtf8) {
  ExtractionSession& s = g_session;
  s.entryNameChanged = 0;
  if (!g_utf8Names) {
    if (storedInUtf8) ConvertEntryNameToAnsi();
  } else if (storedInUtf8) {
    RepairEntryName();
  } else {
    char ansi[kNameBufferSize];
    CopyText(ansi, s.entryName, kNameBufferSize);
    // A name too long for the buffer in UTF-8 is cut, and so changed.
    s.entryNameChanged = !AnsiToUtf8(ansi, s.entryName, kNameBufferSize);
  }
}

void DescribeStoredName(char* text, int size) {
  const uint8_t* in = (const uint8_t*)g_session.storedName;
  text[0] = 0;
  while (*in) {
    int length;
    uint32_t character = DecodeUtf8(in, &length);
    char shown[12] = {};
    // A UTF-8 run shows every well-formed character as it is.
    bool exact = g_utf8Names;
    if (exact)
      memcpy(shown, in, length);
    else
      CharacterInAnsi(character, shown, &exact);
    if (character == kMalformedUtf8)
      FormatText(shown, sizeof shown, "<0x%02x>", *in);
    else if (!exact)
      FormatText(shown, sizeof shown, "<U+%04x>", (unsigned)character);
    AppendText(text, shown, size);
    in += length;
  }
}
