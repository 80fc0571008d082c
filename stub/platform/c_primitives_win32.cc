// The memory and string primitives the stub, zlib and the compiler call,
// in place of a C runtime's. Plain byte loops: the blocks are small, and
// size matters more here than speed. Built with -fno-builtin and
// -fno-tree-loop-distribute-patterns, so gcc does not turn a loop back into
// a call to the function it is in.
#include <stddef.h>

extern "C" {

void* memcpy(void* to, const void* from, size_t count) {
  unsigned char* out = (unsigned char*)to;
  const unsigned char* in = (const unsigned char*)from;
  while (count--) *out++ = *in++;
  return to;
}

void* memmove(void* to, const void* from, size_t count) {
  unsigned char* out = (unsigned char*)to;
  const unsigned char* in = (const unsigned char*)from;
  if (out <= in) {
    while (count--) *out++ = *in++;
  } else {
    while (count--) out[count] = in[count];
  }
  return to;
}

void* memset(void* to, int value, size_t count) {
  unsigned char* out = (unsigned char*)to;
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
