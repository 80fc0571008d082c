// The installer mode (SFX_INSTALLER): no dialog of choices; the archive is
// unzipped unattended into a new folder below TEMP, the header's command is
// started there, and once it and every process it started have ended, what
// the run created is removed again.
#pragma once

// The run's folder below TEMP: "sfx", eight hex digits and a '\' or the NUL.
const int kRunFolderNameSize = 12;

// The whole mode, in place of the main dialog. The exit code is the started
// program's once it has started, else the run's or kExitCommandFailed; what
// the run created is removed on every path.
void RunInstaller();
