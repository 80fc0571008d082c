// The password dialog, shown before a run when the archive may hold
// encrypted entries.
#pragma once

#include <windows.h>

#include <stdint.h>

// Non-zero: go on with the run (no password needed, or one was typed);
// 0: the user cancelled. Stores the typed text as the password.
uint8_t AskPassword(HWND owner);
