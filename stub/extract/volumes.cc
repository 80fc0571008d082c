#include "extract/volumes.h"

#include <string.h>

#include "extract/archive_reader.h"
#include "extract/paths.h"
#include "payload/catalogue.h"
#include "platform/platform.h"
#include "base/format_text.h"
#include "base/process_state.h"
#include "base/report.h"

static bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// "PKBACK#", a blank or a point, and the disk number: PKBACK# 001.
uint16_t ParseDiskLabel(const char* label) {
  if (strncmp(label, "PKBACK#", 7) != 0) return kNoDiskLabel;
  const char* p = label + 7;
  while (*p && *p != ' ' && *p != '.') p++;
  if (!*p) return kNoDiskLabel;
  while (*p && !IsDigit(*p)) p++;
  uint16_t number = 0;
  for (; IsDigit(*p); p++) number = (uint16_t)(number * 10 + (*p - '0'));
  return number;
}

uint16_t ReadDiskNumber() {
  char root[4] = {g_process.programPath[0], ':', '\\', 0};
  char label[32];
  if (!ReadVolumeLabel(root, label, sizeof label)) return kNoDiskLabel;
  return ParseDiskLabel(label);
}

// Asks until the drive holds a disk of the set; Ignore takes whatever disk is
// there as the wanted one.
static uint16_t AwaitDiskOfSet(uint16_t wanted) {
  uint16_t number = ReadDiskNumber();
  while (number == kNoDiskLabel) {
    FormatText(g_process.messageBuffer, kMessageBufferSize,
               MessageText(kMsgWrongDiskLabel), wanted);
    int answer = ShowMessageBox(g_process.messageBuffer,
                                kBoxIconQuestion | kBoxAbortRetryIgnore);
    if (answer == kAnswerAbort) AbortQuietly();
    if (answer == kAnswerIgnore) return wanted;
    number = ReadDiskNumber();
  }
  return number;
}

static bool AskForDisk(uint16_t wanted) {
  char drive[3] = {g_process.programPath[0], ':', 0};
  if (wanted == 0)
    FormatText(g_process.messageBuffer, kMessageBufferSize,
               MessageText(kMsgInsertLastDisk), drive);
  else
    FormatText(g_process.messageBuffer, kMessageBufferSize, MessageText(kMsgInsertDisk),
               wanted, drive);
  return AskOkCancel(g_process.messageBuffer);
}

// The program's path with its extension replaced; a name without one gets
// the extension appended. No byte of a double-byte character is '.'.
static void VolumeFileName(char* name, int size, int exeVolume) {
  CopyText(name, g_process.programPath, size);
  char* dot = strrchr((char*)FinalComponent(name), '.');
  if (!dot) dot = name + strlen(name);
  *dot = 0;
  AppendText(name, exeVolume ? ".EXE" : ".ZIP", size);
}

void RequestDisk(uint16_t wanted, int exeVolume) {
  ProcessState& p = g_process;
  if (p.archiveFile) CloseFile(p.archiveFile);
  p.archiveFile = 0;
  for (;;) {
    p.currentDisk = AwaitDiskOfSet(wanted);
    if (p.currentDisk == wanted) break;
    if (!AskForDisk(wanted)) AbortQuietly();
  }
  char volume[kPathBufferSize + 4];
  VolumeFileName(volume, sizeof volume, exeVolume);
  FileHandle file = OpenForReading(volume);
  if (file == kFileError) ReportHeaderCorrupt();
  p.archiveFile = file;
  DropReadAhead();
}
