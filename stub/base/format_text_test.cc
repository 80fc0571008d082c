/*
 * Checks FormatText against a table of lambdas, each writing one format into a buffer the test
 * supplies. Every case runs once in a 1024-byte buffer. It then runs at each size from 0 to two
 * bytes past the text and its NUL, with guard bytes after the buffer to catch stray writes.
 */
#include "base/format_text.h"

#include <limits.h>
#include <string.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

struct FormatCase {
  const char* name;
  void (*format)(char* buffer, int size);
  std::string expected;
};

// 300 bytes, long enough to make the long-string case's text longer than that.
const std::string kLongName(300, 'n');

const FormatCase kCases[] = {
    {"plain text", [](char* b, int n) { FormatText(b, n, "no conversions"); },
     "no conversions"},
    {"empty", [](char* b, int n) { FormatText(b, n, ""); }, ""},
    {"string", [](char* b, int n) { FormatText(b, n, "Unzipping %s", "a.txt"); },
     "Unzipping a.txt"},
    {"long string",
     [](char* b, int n) { FormatText(b, n, "File %s already exists.", kLongName.c_str()); },
     "File " + kLongName + " already exists."},
    {"null string", [](char* b, int n) { FormatText(b, n, "[%s]", (const char*)0); },
     "[(null)]"},
    {"zero", [](char* b, int n) { FormatText(b, n, "%d", 0); }, "0"},
    {"negative", [](char* b, int n) { FormatText(b, n, "<%d>", -5); }, "<-5>"},
    {"int min", [](char* b, int n) { FormatText(b, n, "%d", INT_MIN); }, "-2147483648"},
    {"int max", [](char* b, int n) { FormatText(b, n, "%d", INT_MAX); }, "2147483647"},
    {"unsigned max", [](char* b, int n) { FormatText(b, n, "%u", 0xFFFFFFFFu); },
     "4294967295"},
    {"hex", [](char* b, int n) { FormatText(b, n, "%x", 0xABCu); }, "abc"},
    {"padded hex all ones",
     [](char* b, int n) { FormatText(b, n, "%08lx", (unsigned long)0xFFFFFFFFu); },
     "ffffffff"},
    {"padded hex small", [](char* b, int n) { FormatText(b, n, "%08lx", 0x1234ul); },
     "00001234"},
    {"padded hex zero", [](char* b, int n) { FormatText(b, n, "%08lx", 0ul); },
     "00000000"},
    {"padded negative", [](char* b, int n) { FormatText(b, n, "%05d", -42); }, "-0042"},
    {"percent", [](char* b, int n) { FormatText(b, n, "100%% done"); }, "100% done"},
    {"unknown conversion takes no argument",
     [](char* b, int n) { FormatText(b, n, "%q%d", 7); }, "%q7"},
    {"trailing percent", [](char* b, int n) { FormatText(b, n, "50%"); }, "50%"},
    {"bad CRC message",
     [](char* b, int n) {
       // Both values are padded to eight hex digits, the second one with zeros.
       FormatText(b, n, "file %s: Bad CRC %08lx (should be %08lx).", "x.bin",
                  (unsigned long)0xCBF43926u, (unsigned long)0x1u);
     },
     "file x.bin: Bad CRC cbf43926 (should be 00000001)."},
    {"number then string",
     [](char* b, int n) { FormatText(b, n, "Error %d running command %s", 2, "go.bat"); },
     "Error 2 running command go.bat"},
};

// A byte that no expected text contains, filling 16 bytes past each buffer.
const char kGuard = '\x7f';
const int kGuardBytes = 16;

}  // namespace

TEST(FormatText, GivesTheTextInARoomyBuffer) {
  for (const FormatCase& c : kCases) {
    char buffer[1024];
    // The buffer is larger than any expected text, so nothing is cut.
    c.format(buffer, sizeof buffer);
    EXPECT_EQ(buffer, c.expected) << c.name;
  }
}

// Every size from none to two more than needed: the text cut to size - 1
// bytes, always NUL-terminated, nothing written past the buffer.
TEST(FormatText, StaysInsideEveryBufferSize) {
  for (const FormatCase& c : kCases) {
    // `needed` counts the NUL.
    int needed = (int)c.expected.size() + 1;
    for (int size = 0; size <= needed + 1; size++) {
      std::vector<char> buffer(size + kGuardBytes, kGuard);
      c.format(buffer.data(), size);
      for (int i = size; i < size + kGuardBytes; i++)
        ASSERT_EQ(buffer[i], kGuard) << c.name << ", size " << size;
      // At size 0 nothing is written, not even a NUL, so only the guard bytes are checked.
      if (size == 0) continue;
      // For example, "0" needs 2 bytes. Size 1 keeps 0 characters (only the NUL), and sizes 2 and
      // 3 keep 1.
      int kept = size - 1 < needed - 1 ? size - 1 : needed - 1;
      ASSERT_EQ(buffer[kept], 0) << c.name << ", size " << size;
      EXPECT_EQ(std::string(buffer.data(), kept), c.expected.substr(0, kept))
          << c.name << ", size " << size;
    }
  }
}
