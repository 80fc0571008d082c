// The program's one abort point.
//
// A failure is reported once, where it is found (report.h), and then leaves
// through RaiseAbort to the innermost armed guard: the extraction guard armed
// by each run, or the start-up guard armed by WinMain while it prepares the
// session. With no guard armed (the main dialog is open between runs) the
// process ends at once, so an abort never unwinds through the system's dialog
// loops. Every abort is raised after any message box has returned, so a jump
// only crosses the program's own frames; those frames hold no objects with
// destructors.
#pragma once

#include <setjmp.h>

// The AbortCode values.
enum AbortCode { kAbortByUser = 1, kAbortFailed = 2 };

// Where an abort lands. On Win32 gcc's own setjmp buffer (frame, resume
// label, stack), so that the stub needs no C runtime for it; on the host the
// C library's, which the sanitizers know about.
#ifdef _WIN32
typedef void* AbortLanding[5];
#else
typedef jmp_buf AbortLanding;
#endif

// The innermost armed guard, or null.
extern AbortLanding* g_abortGuard;

// ExtractionAborted: jumps to the innermost guard with the code; with no
// guard, ends the process.
[[noreturn]] void RaiseAbort(int code);
// Runs body with a guard of its own armed (the outer one back afterwards):
// 0 when body returned, else the code of the abort that ended it.
int RunGuarded(void (*body)());
