#include "extract/overwrite_question.h"

#include "extract/progress.h"
#include "extract/session.h"
#include "payload/catalogue.h"
#include "platform/platform.h"
#include "base/format_text.h"
#include "base/process_state.h"
#include "base/report.h"

// The question with a whole target path, UTF-8 included.
const int kQuestionSize = kTargetPathSize + 64;

// Whether a file is in the way of the target. For a plain entry the look is
// the creation of the file itself, kept as the entry's output file. An
// encrypted entry's password is checked after this, and a wrong one must
// leave nothing behind, so its target is only looked at.
static bool IsTargetInTheWay() {
  ExtractionSession& s = g_session;
  bool exists = false;
  bool isFolder = false;
  if (s.entryEncrypted) {
    exists = PathExists(s.targetPath, &isFolder);
  } else {
    FileHandle file = CreateNew(s.targetPath, &exists);
    if (file != kFileError) s.outputFile = file;
    if (exists) PathExists(s.targetPath, &isFolder);
  }
  // A folder in the way is no file to replace: it is named, with any other
  // target that cannot be created, when the entry's output file is created.
  return exists && !isFolder;
}

bool ConfirmOverwrite() {
  ExtractionSession& s = g_session;
  if (g_process.overwriteFiles || !IsTargetInTheWay()) return true;
  if (IsMeterVisible()) {
    SetMeterPosition(CurrentProgressPercent());
    RefreshMeter();
  }
  CopyText(s.outputPath, s.targetPath, kTargetPathSize);
  char question[kQuestionSize];
  FormatText(question, kQuestionSize, MessageText(kMsgOverwriteQuestion),
             s.outputPath);
  switch (ShowMessageBox(question, kBoxYesNoCancel)) {
    case kAnswerCancel:
      AbortByUser();
    case kAnswerYes:
      return true;
    default:
      return false;
  }
}

