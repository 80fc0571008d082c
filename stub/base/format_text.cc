#include "base/format_text.h"

#include <stdarg.h>
#include <stdint.h>

namespace {

// The text being written: everything past the last byte before the NUL's
// place is dropped.
struct TextSink {
  char* next;
  char* last;  // where the NUL goes when the text fills the buffer
};

void Put(TextSink& sink, char c) {
  if (sink.next < sink.last) *sink.next++ = c;
}

void PutText(TextSink& sink, const char* text) {
  while (*text) Put(sink, *text++);
}

// The digits of value in base 10 or 16, at least width of them (zeros in
// front).
void PutNumber(TextSink& sink, uint32_t value, unsigned base, int width) {
  char digits[10];
  int count = 0;
  do {
    digits[count++] = "0123456789abcdef"[value % base];
    value /= base;
  } while (value);
  for (; width > count; --width) Put(sink, '0');
  while (count) Put(sink, digits[--count]);
}

void PutSigned(TextSink& sink, int32_t value, int width) {
  uint32_t magnitude = (uint32_t)value;
  if (value < 0) {
    Put(sink, '-');
    magnitude = 0u - magnitude;
    --width;
  }
  PutNumber(sink, magnitude, 10, width);
}

}  // namespace

void FormatText(char* buffer, int size, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  FormatTextList(buffer, size, format, arguments);
  va_end(arguments);
}

void FormatTextList(char* buffer, int size, const char* format,
                    va_list arguments) {
  if (size <= 0) return;
  TextSink sink = {buffer, buffer + size - 1};
  while (*format) {
    if (*format != '%') {
      Put(sink, *format++);
      continue;
    }
    const char* conversion = format++;
    int width = 0;
    for (; *format >= '0' && *format <= '9'; format++)
      if (width < 100) width = width * 10 + (*format - '0');
    // long is 32 bits on Windows, wider on the host: the value is the low
    // 32 bits either way.
    bool isLong = *format == 'l';
    if (isLong) ++format;
    char kind = *format;
    uint32_t value = 0;
    if (kind == 'd' || kind == 'u' || kind == 'x')
      value = isLong ? (uint32_t)va_arg(arguments, unsigned long)
                     : va_arg(arguments, unsigned);
    switch (kind) {
      case '%': Put(sink, '%'); break;
      case 's': {
        const char* text = va_arg(arguments, const char*);
        PutText(sink, text ? text : "(null)");
        break;
      }
      case 'd': PutSigned(sink, (int32_t)value, width); break;
      case 'u': PutNumber(sink, value, 10, width); break;
      case 'x': PutNumber(sink, value, 16, width); break;
      default:
        // Not ours: shown as written, and no argument taken.
        while (conversion < format) Put(sink, *conversion++);
        if (!*format) continue;
        Put(sink, *format);
    }
    ++format;
  }
  *sink.next = 0;
}
