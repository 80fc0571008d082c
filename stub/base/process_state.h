// The process record: what the program sets up once and keeps from one
// extraction run to the next. Each field is owned by the part of the program
// that fills it; they live here, together, because the portable engine and
// the Windows shell both read them. A run's own state is the
// ExtractionSession (extract/session.h).
#pragma once

#include <stdint.h>

#include "base/sfx_format.h"
#include "platform/platform.h"

struct ConfigBlock;

const int kPathBufferSize = 261;       // 260 characters and the NUL
const int kMessageBufferSize = 500;    // formatted message texts
// An installer run's folder: TEMP's path (248 characters, in UTF-8 on the
// NT family), "sfx" and eight hex digits.
const int kRunFolderSize = 760;

// The record signatures, in the order the walker classifies them. The
// spanning mark is also the signature of a data descriptor.
enum RecordKind { kLocalHeader, kCentralHeader, kEndRecord, kSpanningMark,
                  kTemporaryMark, kZip64EndRecord, kZip64Locator, kRecordKinds };

struct ProcessState {
  // Full path of the program image, its file name in long form (start-up).
  char programPath[kPathBufferSize];
  // Scratch space into which texts are formatted before they are shown.
  char messageBuffer[kMessageBufferSize];
  // Destination folder of every run (paths, dialog, command line, payload).
  char destinationFolder[kPathBufferSize];
  // The installer mode's folder below TEMP, in the run's form of names
  // (ui/installer.cc); empty in any other mode.
  char runFolder[kRunFolderSize];
  // Non-zero: existing files are replaced without a question.
  int overwriteFiles;
  // Non-zero: unzip at once and close after a successful run.
  int unattended;
  // The ExitCode (base/report.h) the process ends with, as things stand.
  int exitCode;
  // Non-zero where the system has the wide calls (the NT family): runs work
  // on UTF-8 names (g_utf8Names), and what they show is UTF-8.
  int wideNames;
  // The configuration block read (payload/config_block.h).
  const ConfigBlock* config;
  // The decoded message catalogue (payload/catalogue.h), or null.
  uint8_t* catalogue;
  // From the payload header: the title string when SFX_CUSTOM_TITLE is set,
  // else empty; the text "-info" shows; null, or a zero-filled block holding
  // the startup message.
  char customTitle[kCustomTitleSize];
  char infoText[kInfoTextSize];
  char* startupMessage;
  // From the payload header, each empty when it has none: the archive entry
  // opened after a successful run, its parameters, the extra About text.
  char postCommand[kPostCommandSize];
  char postParameters[kPostParametersSize];
  char aboutText[kAboutTextSize];
  // The archive: the program image, or the volume of a spanned set in the
  // drive; 0 when closed. The set's kind comes from the configuration block.
  FileHandle archiveFile;
  int spanned;
  int exeVolumes;
  // The number of the disk whose volume file is open, in a spanned set
  // (extract/volumes.cc).
  uint16_t currentDisk;
  // The typed password (ui/password_dialog.cc), or null before the user has
  // given one; it serves every run after.
  char* password;
  // Formed at start-up from their tails (extract/signatures.cc).
  uint8_t signatures[kRecordKinds][4];
  // The InputBuffer's, OutputBlock's and archive read-ahead's storage,
  // allocated at start-up and freed at shutdown.
  uint8_t* inputStorage;
  uint8_t* outputStorage;
  uint8_t* readAheadStorage;
};
extern ProcessState g_process;

// Bounded copy: at most size - 1 bytes and always a NUL (when size > 0).
void CopyText(char* destination, const char* source, int size);
// Bounded append to a NUL-terminated text in a buffer of the given size.
void AppendText(char* destination, const char* source, int size);
