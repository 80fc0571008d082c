// Process-wide texts and flags that several subsystems share.
//
// Each is owned by the part of the program that fills it; they live here,
// together, because the portable engine and the Windows shell both read them.
#pragma once

#include <stdint.h>

const int kPathBufferSize = 261;       // 260 characters and the NUL
const int kMessageBufferSize = 500;    // formatted message texts

// Full path of the program image, its file name in long form (start-up).
extern char g_programPath[kPathBufferSize];
// Scratch space into which texts are formatted before they are shown.
extern char g_messageBuffer[kMessageBufferSize];
// Destination folder of every run (paths, dialog, command line, payload).
extern char g_destinationFolder[kPathBufferSize];
// Non-zero: existing files are replaced without a question.
extern int g_overwriteFiles;
// Non-zero: unzip at once and close after a successful run.
extern int g_unattended;

// Bounded copy: at most size - 1 bytes and always a NUL (when size > 0).
void CopyText(char* destination, const char* source, int size);
// Bounded append to a NUL-terminated text in a buffer of the given size.
void AppendText(char* destination, const char* source, int size);
