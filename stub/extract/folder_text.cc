#include "extract/folder_text.h"

#include "extract/paths.h"
#include "platform/platform.h"

bool FolderHasUnsupportedChars(const char* text) {
  if (!text) return false;
  for (const char* p = text; *p;) {
    const char* next = NextCharacter(p);
    if (next - p > 1 && (IsSeparator(p[0]) || IsSeparator(p[1])))
      return true;
    p = next;
  }
  return false;
}

void TrimTrailingBackslash(char* text) {
  // A trailing 0x5C byte may be the second half of a double-byte character,
  // so the last two characters are found by stepping from the start.
  char* last = 0;
  char* beforeLast = 0;
  int characters = 0;
  for (char* p = text; *p; p = (char*)NextCharacter(p)) {
    beforeLast = last;
    last = p;
    characters++;
  }
  if (characters <= 2 || last[0] != '\\' || last[1] != 0) return;
  bool beforeIsSingleByte = last - beforeLast == 1;
  if (beforeIsSingleByte && (*beforeLast == '\\' || *beforeLast == ':')) return;
  *last = 0;
}
