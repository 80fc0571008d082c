// floppy: puts a folder into a drive as a removable disk, or empties the
// drive, the way Wine's own configuration tool does. Wine's mount manager
// reads a drive's label (.windows-label) only when it learns of the drive,
// so a disk change in a test is a new definition of the drive.
//
//   floppy LETTER FOLDER   the drive becomes removable, on FOLDER
//   floppy LETTER          the drive is removed
//
// Exit codes: 0 done, 1 the mount manager refused, 2 usage.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The request Wine's mount manager takes to define a drive on a Unix
// folder; the folder's path follows the record.
struct UnixDrive {
  ULONG size, type, fsType;
  DWORD serial;
  ULONGLONG unixDevice;
  WCHAR letter;
  USHORT mountPointOffset, deviceOffset, labelOffset;
};

const DWORD kDefineUnixDrive = CTL_CODE(0x6d, 32, METHOD_BUFFERED, 3);

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: floppy LETTER [FOLDER]\n");
    return 2;
  }
  const char* folder = argc > 2 ? argv[2] : "";
  DWORD size = sizeof(UnixDrive) + std::strlen(folder) + 1;
  UnixDrive* drive = static_cast<UnixDrive*>(std::calloc(1, size));
  drive->size = size;
  drive->letter = argv[1][0];
  drive->type = argc > 2 ? DRIVE_REMOVABLE : DRIVE_NO_ROOT_DIR;
  if (argc > 2) {
    std::strcpy(reinterpret_cast<char*>(drive + 1), folder);
    drive->mountPointOffset = sizeof(UnixDrive);
  }
  HANDLE manager = CreateFileW(L"\\\\.\\MountPointManager", GENERIC_READ | GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                               0, nullptr);
  DWORD done;
  if (manager == INVALID_HANDLE_VALUE ||
      !DeviceIoControl(manager, kDefineUnixDrive, drive, size, nullptr, 0, &done, nullptr)) {
    std::fprintf(stderr, "floppy: error %lu\n", GetLastError());
    return 1;
  }
  return 0;
}
