/*
 * RunGuarded arms a landing and RaiseAbort jumps to the innermost one. Each RunGuarded keeps the
 * outer guard in a local and restores it, so guards form a chain through the stack.
 */
#include "base/abort.h"

#include "base/process_state.h"
#include "platform/platform.h"

AbortLanding* g_abortGuard;

#ifdef _WIN32
// gcc's builtin jump always lands with 1: the code travels beside it.
static int g_abortCode;
#define ARM_LANDING(landing) (__builtin_setjmp(landing) ? g_abortCode : 0)
#define JUMP_TO_LANDING(landing, code) \
  (g_abortCode = (code), __builtin_longjmp(landing, 1))
#else
#define ARM_LANDING(landing) setjmp(landing)
#define JUMP_TO_LANDING(landing, code) longjmp(landing, code)
#endif

int RunGuarded(void (*body)()) {
  AbortLanding guard;
  AbortLanding* outerGuard = g_abortGuard;
  // Gives 0 when the landing is armed and the abort code when a jump lands here. The outer guard
  // is restored on both paths.
  int code = ARM_LANDING(guard);
  if (code == 0) {
    g_abortGuard = &guard;
    body();
  }
  g_abortGuard = outerGuard;
  return code;
}

void RaiseAbort(int code) {
  if (g_abortGuard) JUMP_TO_LANDING(*g_abortGuard, code);
  // With no guard armed, the process ends with g_process.exitCode.
  EndProcessQuietly(g_process.exitCode);
}
