#include "base/abort.h"

#include "platform/platform.h"

jmp_buf* g_abortGuard;

int RunGuarded(void (*body)()) {
  jmp_buf guard;
  jmp_buf* outerGuard = g_abortGuard;
  int code = setjmp(guard);
  if (code == 0) {
    g_abortGuard = &guard;
    body();
  }
  g_abortGuard = outerGuard;
  return code;
}

void RaiseAbort(int code) {
  if (g_abortGuard) longjmp(*g_abortGuard, code);
  EndProcessQuietly();
}
