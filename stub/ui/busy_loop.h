// The busy loop of a run and its abort question. The question is asked for
// input on the main dialog during a run, and by the dialog itself when it is
// asked to close during a run.
#pragma once

// Dispatches what waits in the queue, at most once a tick, keeping the
// window painted; the user's clicks and key presses on the main dialog ask
// the abort question instead of being delivered.
void ServeMessages();
// Asks "Abort unzip operation?" unless that question is up already; a Yes
// is kept until the run takes it up.
void AskToAbortRun();
// True when a Yes is waiting to be taken up; takes it.
bool TakeAbortAnswer();
