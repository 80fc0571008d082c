// Code page 1252 at 0x80-0x9F, for the code that models Windows' Western
// code page without asking the system (the host build of the engine, the
// builder). The five bytes it leaves undefined stand for the control
// characters of the same value, as on Windows; 0xA0-0xFF are Latin-1.
#pragma once

#include <stdint.h>

const uint16_t kCp1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020,
                                  0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D,
                                  0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D,
                                  0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A,
                                  0x0153, 0x009D, 0x017E, 0x0178};
