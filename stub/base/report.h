// Failure reporting shared by every part of the program.
#pragma once

// The caption of every message box of the program.
extern const char kProgramCaption[];  // "Tarvex Self-Extractor"

// The process's exit codes, one for each way it can end (README.md lists
// them): deployment tools and scripts read them. The boxes stay as they are.
enum ExitCode {
  kExitSuccess = 0,         // unzipped (and the command after it started)
  kExitCancelled = 1,       // the user stopped, declined or closed before a run
  kExitDamagedArchive = 2,  // the image or the archive is damaged or unreadable
  kExitWriteFailed = 3,     // a file or folder could not be created or written
  kExitNameRefused = 4,     // an entry's name is unsafe, too long or unwritable
  kExitBadPassword = 5,     // the password is wrong or missing
  kExitBadCommandLine = 6,  // the command line could not be used
  kExitBadFolder = 7,       // the destination folder is empty, unusable or no drive
  kExitCannotRun = 8,       // incomplete file, old system, not enough memory
  kExitCommandFailed = 9    // unzipped, but the command after it did not start
};

// Shows the text in an error box (owned by the main window once it exists),
// makes exitCode the process's exit code, then raises the abort with
// kAbortFailed. Does not return.
[[noreturn]] void ReportError(int exitCode, const char* text);
// ReportError with the fixed header-corrupt text, which needs no catalogue.
[[noreturn]] void ReportHeaderCorrupt();
// The user gave up: abort with kAbortFailed and no box.
[[noreturn]] void AbortQuietly();
// The user cancelled the overwrite question: abort with kAbortByUser.
[[noreturn]] void AbortByUser();
// An OK/Cancel question without an icon; true only for OK.
bool AskOkCancel(const char* text);
