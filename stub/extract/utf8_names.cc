#include "extract/utf8_names.h"

#include "extract/session.h"
#include "platform/platform.h"
#include "base/process_state.h"

const uint32_t kMalformed = 0xFFFFFFFF;

// The character whose UTF-8 form starts at text, its length in *length; a
// byte that starts no well-formed sequence is kMalformed, of length 1.
static uint32_t DecodeCharacter(const uint8_t* text, int* length) {
  static const uint32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
  uint8_t lead = text[0];
  *length = 1;
  if (lead < 0x80) return lead;
  int following = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
  if (following == 0 || lead >= 0xF8) return kMalformed;
  uint32_t character = lead & (0x3F >> following);
  for (int i = 1; i <= following; i++) {
    if ((text[i] & 0xC0) != 0x80) return kMalformed;  // also at the NUL
    character = character << 6 | (text[i] & 0x3F);
  }
  if (character < kSmallest[following] || character > 0x10FFFF ||
      (character >= 0xD800 && character <= 0xDFFF))
    return kMalformed;
  *length = following + 1;
  return character;
}

void ConvertUtf8ToAnsi(const char* utf8, char* ansi, int size) {
  const uint8_t* in = (const uint8_t*)utf8;
  int used = 0;
  while (*in) {
    int length;
    uint32_t character = DecodeCharacter(in, &length);
    in += length;
    char bytes[2] = {'_', 0};
    // No ANSI code page holds a character beyond the first 65536.
    int count = character <= 0xFFFF ? CharacterToAnsi((uint16_t)character, bytes) : 1;
    if (used + count >= size) break;
    for (int i = 0; i < count; i++) ansi[used++] = bytes[i];
  }
  ansi[used] = 0;
}

void ConvertEntryNameToAnsi() {
  char converted[kNameBufferSize];
  ConvertUtf8ToAnsi(g_session.entryName, converted, kNameBufferSize);
  CopyText(g_session.entryName, converted, kNameBufferSize);
}
