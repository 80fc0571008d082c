// The dialog's commands that do not unzip: about, and starting other
// programs (the full archiver on this very file, or a command after a run).
// Every box is owned by the main window and carries the program's caption.
#pragma once

// The About command: the credit notice and the header's extra About text.
void ShowAbout();
// Message 14: the command and the code with which starting it failed.
void ShowCommandError(int code, const char* command);

// The Run archiver command: starts the registered archiver's open command on
// the program's own file (its volume file with a ZIP extension for a spanned
// set of ZIP volumes). True when it started; the dialog then ends. Otherwise
// a box says why (not registered, Shift held, or the start failed: message
// 14 with WinExec's code) and the dialog stays.
bool RunArchiver();

// Starts command, followed by a blank and parameters when they are not
// empty.
// plainStart: WinExec with SW_SHOWNORMAL; returns its result (above 31 when
// the program started), shows no box, ignores result. A command line too
// long to compose is not run: 0.
// Otherwise a document start through the shell (the "Install" verb when the
// configuration asks for it), its result also stored in *result when result
// is given; returns that result (above 32), or 0 after a box that names the
// failure.
int LaunchCommand(const char* command, const char* parameters, int* result,
                  bool plainStart);
