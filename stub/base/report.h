// Failure reporting shared by every part of the program.
#pragma once

// The caption of every message box of the program.
extern const char kProgramCaption[];  // "Tarvex Self-Extractor"

// Shows the text in an error box (owned by the main window once it exists),
// then raises the abort with kAbortFailed. Does not return.
[[noreturn]] void ReportError(const char* text);
// ReportError with the fixed header-corrupt text, which needs no catalogue.
[[noreturn]] void ReportHeaderCorrupt();
// The user gave up: abort with kAbortFailed and no box.
[[noreturn]] void AbortQuietly();
// An OK/Cancel question without an icon; true only for OK.
bool AskOkCancel(const char* text);
