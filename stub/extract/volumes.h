// Spanned volumes: the change to another disk of a spanned set.
#pragma once

#include <stdint.h>

const uint16_t kNoDiskLabel = 0xFFFF;

// Closes the archive file, obtains the wanted disk from the user and opens its
// volume file (.EXE or .ZIP) at offset 0.
void RequestDisk(uint16_t wanted, int exeVolume);
// The disk number of the disk in the volume drive, or kNoDiskLabel.
uint16_t ReadDiskNumber();
// The disk number a volume label names, or kNoDiskLabel.
uint16_t ParseDiskLabel(const char* label);
