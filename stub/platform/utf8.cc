/*
 * Decodes UTF-8 one character at a time and rejects overlong, surrogate and out-of-range forms.
 * The converter turns each rejected byte into '_' and writes characters above U+FFFF as surrogate
 * pairs.
 */
#include "platform/utf8.h"

uint32_t DecodeUtf8(const uint8_t* text, int* length) {
  static const uint32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
  uint8_t lead = text[0];
  *length = 1;
  if (lead < 0x80) return lead;
  // The lead byte gives the number of continuation bytes: 0xE6 has two. A lone continuation byte
  // (0x80-0xBF) gives zero and is malformed.
  int following = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
  if (following == 0 || lead >= 0xF8) return kMalformedUtf8;
  uint32_t character = lead & (0x3F >> following);
  for (int i = 1; i <= following; i++) {
    if ((text[i] & 0xC0) != 0x80) return kMalformedUtf8;  // also at the NUL
    character = character << 6 | (text[i] & 0x3F);
  }
  // Overlong forms fail here: C0 AF decodes to 0x2F, which is below the two-byte minimum of 0x80.
  if (character < kSmallest[following] || character > 0x10FFFF ||
      (character >= 0xD800 && character <= 0xDFFF))
    return kMalformedUtf8;
  *length = following + 1;
  return character;
}

int Utf8ToUtf16(const char* utf8, uint16_t* wide, int size) {
  const uint8_t* in = (const uint8_t*)utf8;
  int used = 0;
  while (*in) {
    int length;
    uint32_t character = DecodeUtf8(in, &length);
    in += length;
    if (character == kMalformedUtf8) character = '_';
    int units = character > 0xFFFF ? 2 : 1;
    // One unit is kept free for the NUL, so a pair that would need it stops the loop whole.
    if (used + units >= size) break;
    if (units == 2) {
      character -= 0x10000;
      wide[used++] = (uint16_t)(0xD800 + (character >> 10));
      character = 0xDC00 + (character & 0x3FF);
    }
    wide[used++] = (uint16_t)character;
  }
  if (size > 0) wide[used] = 0;
  return used;
}

int Utf16Length(const char* utf8) {
  int units = 0;
  for (const uint8_t* p = (const uint8_t*)utf8; *p; p++)
    if ((*p & 0xC0) != 0x80) units += *p >= 0xF0 ? 2 : 1;
  return units;
}
