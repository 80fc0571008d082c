// The device names Windows reserves in every folder, whatever the extension
// and trailing blanks: one list for the stub's check of stored names
// (extract/paths.cc, names in the ANSI code page) and the builder's
// (builder/entry_name_check.cc, names in UTF-8). Each side keeps beside it
// the port digits of its encoding; a host test holds the two to each other.
#pragma once

// Stands for one port digit: 0-9, or the superscripts one, two and three.
const char kPortDigitMark = '#';

const char* const kReservedDeviceNames[] = {
    "CON", "PRN", "AUX", "NUL", "COM#", "LPT#", "CONIN$", "CONOUT$", "CLOCK$"};
