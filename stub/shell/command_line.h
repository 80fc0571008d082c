// The command line: the program name cut off at the process entry point,
// the "-info" and "/?" scans, and the one option word (AUTO with an optional
// folder, NOAUTO, or a silent switch) read just before the main dialog.
#pragma once

// The text after the program name: a quoted name ends at its closing quote,
// any other at the first blank; the character that ends it is passed over.
// The first character is always part of the name. Points into commandLine.
char* CommandLineTail(char* commandLine);
// True when "-info" (with case) stands in the tail as a word of its own: at
// its start or after a blank, and followed by a blank or the end. A path
// that merely holds the letters ("C:\my-info\dest") is no option.
bool FindInfoOption(const char* tail);
// True when the first option introduced by '-' or '/' is "?" as a word of
// its own.
bool FindHelpOption(const char* tail);
// The help box ("/?" and the dialog's Help command): how to unzip, naming
// the program's own file; owned by the main window once it exists.
void ShowHelp();
// Reads the first option introduced by '-' or '/': S, Q, QUIET and SILENT,
// each as a whole word, set the unattended flag and keep the destination
// folder; NOAUTO clears the flag; AUTO sets it and takes any folder after it (quoted, or the
// rest of the tail) as the destination folder. A folder too long for the
// destination folder is never cut: it is reported with ReportError, which
// ends the program (no guard is armed at this point of start-up). Folds the
// option word to upper case in place. Anything else is ignored. Needs the
// message catalogue.
void ReadCommandLine(char* tail);
