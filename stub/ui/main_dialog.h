// MainDialog: the program's only top-level window, from which every run
// starts.
#pragma once

// Shows the main dialog until the user closes it or a run ends it (the
// unattended mode unzips at once and closes after a successful run). Needs
// start-up's process record (shell/win_state.h) and the catalogue.
void RunMainDialog();
