// The overwrite question: asked when a file is in the way of an entry's
// target, unless the run overwrites without asking.
#pragma once

// True to write the entry at its target path, false to skip it; Cancel
// aborts with kAbortByUser. The meter is brought up to date before the
// question shows. A plain entry's target may be created by the look, and is
// then kept as the entry's output file.
bool ConfirmOverwrite();
