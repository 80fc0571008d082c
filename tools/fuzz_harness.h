// What the engine's fuzz targets share. Each process works in a folder of its
// own: drive A: (platform/host_platform.h) holds the program image as
// A:\SETUP.EXE, also reachable as the .ZIP volume A:\SETUP.ZIP, on a disk
// labelled as disk 1 of a spanned set. Every input is extracted into a fresh
// output folder beside it, and a scripted user answers every question; asked
// for another disk, the user relabels the one in the drive as that disk.
#pragma once

#include <stddef.h>
#include <stdint.h>

// The password of the encrypted seeds; the harness has typed it in.
const char kFuzzPassword[] = "fuzz";

// Once per process: the folder, drive A:, the password. Ends the process
// when the folder cannot be made.
void StartFuzzProcess();
// Writes the bytes as the program image and makes it the program's own path.
void WriteProgramImage(const uint8_t* prefix, size_t prefixSize,
                       const uint8_t* data, size_t size);
// Before each run: the session reset, the user scripted, disk 1 in the
// drive, a fresh output folder as the destination.
void BeginRun();
// Points the destination folder at the output folder (start-up's payload
// header may have proposed another).
void UseOutputFolder();
// Calls the function under an abort guard: its AbortCode, or 0.

// After each run: closes the files, removes the output folder, and aborts
// the process when anything was written outside it.
void EndRun();
