// keeper: holds the prefix's desktop and services up while a test run lasts.
// Wine ends its own background programs (explorer's desktop, the services)
// soon after the last ordinary program of a prefix has ended, and every
// program started after that pays for starting them again: seconds where
// Wine's 32-bit side runs under an emulator. This ordinary program never
// ends by itself; scripts/wine-stop.sh ends it with the rest of the prefix.
#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  GetDesktopWindow();  // starts the desktop now rather than in the first test
  Sleep(INFINITE);
  return 0;
}
