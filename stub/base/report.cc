#include "base/report.h"

#include "platform/platform.h"
#include "base/abort.h"

const char kProgramCaption[] = "Tarvex Self-Extractor";

void ReportError(const char* text) {
  ShowMessageBox(text, kBoxIconError);
  RaiseAbort(kAbortFailed);
}

void ReportHeaderCorrupt() {
  ReportError("Tarvex Self-Extractor header corrupt.  Possible cause:  "
              "bad disk or file transfer error");
}

void AbortQuietly() { RaiseAbort(kAbortFailed); }

bool AskOkCancel(const char* text) {
  return ShowMessageBox(text, kBoxOkCancel) == kAnswerOk;
}
