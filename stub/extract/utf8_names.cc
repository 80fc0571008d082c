#include "extract/utf8_names.h"

#include <string.h>

#include "extract/session.h"
#include "base/format_text.h"
#include "platform/platform.h"
#include "platform/utf8.h"
#include "base/process_state.h"

// The character whose UTF-8 form starts at in (its length in *length) in
// the run's form: its own bytes in a UTF-8 run, else the ANSI code page's.
// A character the form cannot hold, and a malformed byte, is '_' alone, and
// false from *exact. The count of bytes.
static int CharacterInRunForm(const uint8_t* in, int* length, uint32_t* character,
                              char bytes[4], bool* exact) {
  *character = DecodeUtf8(in, length);
  int count = 1;
  bytes[0] = '_';
  if (*character == kMalformedUtf8) {
  } else if (g_utf8Names) {
    memcpy(bytes, in, count = *length);
  } else if (*character <= 0xFFFF) {  // no ANSI code page holds more
    count = CharacterToAnsi((uint16_t)*character, bytes);
  }
  *exact = *character == '_' || bytes[0] != '_' || count != 1;
  return count;
}

bool ConvertUtf8ToRunForm(const char* utf8, char* converted, int size) {
  const uint8_t* in = (const uint8_t*)utf8;
  int used = 0;
  bool replaced = false;
  while (*in) {
    int length;
    uint32_t character;
    char bytes[4];
    bool exact;
    int count = CharacterInRunForm(in, &length, &character, bytes, &exact);
    in += length;
    if (used + count >= size) break;
    replaced |= !exact;
    for (int i = 0; i < count; i++) converted[used++] = bytes[i];
  }
  converted[used] = 0;
  return replaced;
}

void PrepareEntryName(bool storedInUtf8) {
  ExtractionSession& s = g_session;
  s.entryNameChanged = 0;
  CopyText(s.storedName, s.entryName, kNameBufferSize);
  if (storedInUtf8)
    s.entryNameChanged = ConvertUtf8ToRunForm(s.storedName, s.entryName, kNameBufferSize);
  else if (g_utf8Names)  // a name too long for the buffer in UTF-8 is cut
    s.entryNameChanged = !AnsiToUtf8(s.storedName, s.entryName, kNameBufferSize);
}

void DescribeStoredName(char* text, int size) {
  const uint8_t* in = (const uint8_t*)g_session.storedName;
  text[0] = 0;
  while (*in) {
    int length;
    uint32_t character;
    char shown[12] = {};
    bool exact;
    CharacterInRunForm(in, &length, &character, shown, &exact);
    if (character == kMalformedUtf8)
      FormatText(shown, sizeof shown, "<0x%02x>", *in);
    else if (!exact)
      FormatText(shown, sizeof shown, "<U+%04x>", (unsigned)character);
    AppendText(text, shown, size);
    in += length;
  }
}
