// The message catalogue: the numbered texts and the main dialog template,
// decoded once at start-up from the program's compressed data.
#pragma once

#include <stdint.h>

#include "resources/catalogue_layout.h"
#include "resources/message_ids.h"

// Decodes the catalogue into its block; header-corrupt error when no block can
// be had or the guard bytes were overrun.
void LoadMessageTable();
// The text of message n (NUL-terminated, ANSI), or for 52 the main dialog
// template. No range check: callers pass fixed numbers.
const char* MessageText(int n);
// Formats message n with the arguments (FormatText) into the process's
// message buffer and reports it with ReportError. Does not return.
[[noreturn]] void ReportFormattedMessage(int n, ...);
// Frees the block at shutdown.
void FreeMessageTable();
