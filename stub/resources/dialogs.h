// The program's two dialog templates as tables; the build lays them out and
// compresses them with the message catalogue (resgen).
#pragma once

#include "resources/dialog_template.h"

// The main dialog, stored after the texts of the catalogue (number 52).
extern const DialogLayout kMainDialog;
// The password dialog, stored as a stream of its own.
extern const DialogLayout kPasswordDialog;
