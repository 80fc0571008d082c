// The abort question of a run, asked by the busy loop for input on the main
// dialog and by the dialog itself when it is asked to close during a run.
#pragma once

// Asks "Abort unzip operation?" unless that question is up already; a Yes
// is kept until the run takes it up.
void AskToAbortRun();
// True when a Yes is waiting to be taken up; takes it.
bool TakeAbortAnswer();
