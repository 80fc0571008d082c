/*
 * Aborts jump to the armed guard; with none, the process ends quietly.
 */
#include "shell/abort.h"

#include "platform/platform.h"

jmp_buf* g_abortGuard;

void RaiseAbort(int code) {
  if (g_abortGuard) longjmp(*g_abortGuard, code);
  EndProcessQuietly();
}
