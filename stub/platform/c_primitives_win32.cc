// The memory and string primitives the stub, zlib and the compiler call,
// in place of a C runtime's. Built with -fno-builtin and
// -fno-tree-loop-distribute-patterns, so gcc does not turn a loop back into
// a call to the function it is in.
//
// Every byte a run writes passes through memcpy at least twice (into zlib's
// window, into the output blocks), so the copies move four bytes a step; x86
// takes unaligned words. The rest are plain byte loops: small matters more.
#include <stddef.h>
#include <stdint.h>

typedef uint32_t __attribute__((may_alias, aligned(1))) Word;

extern "C" {

void* memcpy(void* to, const void* from, size_t count) {
  unsigned char* out = (unsigned char*)to;
  const unsigned char* in = (const unsigned char*)from;
  for (; count >= 4; count -= 4, out += 4, in += 4) *(Word*)out = *(const Word*)in;
  while (count--) *out++ = *in++;
  return to;
}

// Forwards like memcpy when the target lies before the source (a word read
// ahead of the write never sees a byte the copy changed); otherwise from the
// end, word by word as long as the two are at least a word apart.
void* memmove(void* to, const void* from, size_t count) {
  unsigned char* out = (unsigned char*)to;
  const unsigned char* in = (const unsigned char*)from;
  if (out <= in) return memcpy(to, from, count);
  if ((size_t)(out - in) >= 4)
    for (; count >= 4; count -= 4) *(Word*)(out + count - 4) = *(const Word*)(in + count - 4);
  while (count--) out[count] = in[count];
  return to;
}

void* memset(void* to, int value, size_t count) {
  unsigned char* out = (unsigned char*)to;
  Word pattern = 0x01010101u * (unsigned char)value;
  for (; count >= 4; count -= 4, out += 4) *(Word*)out = pattern;
  while (count--) *out++ = (unsigned char)value;
  return to;
}

int memcmp(const void* a, const void* b, size_t count) {
  const unsigned char* x = (const unsigned char*)a;
  const unsigned char* y = (const unsigned char*)b;
  for (; count--; x++, y++)
    if (*x != *y) return *x - *y;
  return 0;
}

size_t strlen(const char* text) {
  const char* end = text;
  while (*end) end++;
  return (size_t)(end - text);
}

int strncmp(const char* a, const char* b, size_t count) {
  for (; count--; a++, b++) {
    if (*a != *b) return (unsigned char)*a - (unsigned char)*b;
    if (!*a) return 0;
  }
  return 0;
}

void* memchr(const void* block, int value, size_t count) {
  const unsigned char* p = (const unsigned char*)block;
  for (; count--; p++)
    if (*p == (unsigned char)value) return (void*)p;
  return 0;
}

char* strchr(const char* text, int c) {
  for (;; text++) {
    if (*text == (char)c) return (char*)text;
    if (!*text) return 0;
  }
}

char* strrchr(const char* text, int c) {
  const char* last = 0;
  for (;; text++) {
    if (*text == (char)c) last = text;
    if (!*text) return (char*)last;
  }
}

size_t strcspn(const char* text, const char* stops) {
  size_t length = 0;
  while (text[length] && !strchr(stops, text[length])) length++;
  return length;
}

char* strpbrk(const char* text, const char* stops) {
  text += strcspn(text, stops);
  return *text ? (char*)text : 0;
}

}  // extern "C"
