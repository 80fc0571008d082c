/*
 * Defines the shared process record and the bounded text copy and append helpers.
 */
#include "base/process_state.h"

ProcessState g_process;

void CopyText(char* destination, const char* source, int size) {
  if (size <= 0) return;
  int i = 0;
  for (; i < size - 1 && source[i]; i++) destination[i] = source[i];
  destination[i] = 0;
}

void AppendText(char* destination, const char* source, int size) {
  int used = 0;
  while (used < size && destination[used]) used++;
  // If no NUL lies within size, used equals size, CopyText gets 0 and writes nothing.
  CopyText(destination + used, source, size - used);
}
