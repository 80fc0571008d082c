/*
 * Turns failures into an exit code in g_process followed by RaiseAbort. ReportError shows an error
 * box first, and the header-corrupt case reuses it; the two abort helpers record kExitCancelled
 * without a box, and AskOkCancel only asks.
 */
#include "base/report.h"

#include "platform/platform.h"
#include "base/abort.h"
#include "base/process_state.h"

const char kProgramCaption[] = "Tarvex Self-Extractor";

void ReportError(int exitCode, const char* text) {
  ShowMessageBox(text, kBoxIconError);
  g_process.exitCode = exitCode;
  RaiseAbort(kAbortFailed);
}

void ReportHeaderCorrupt() {
  ReportError(kExitDamagedArchive, "Tarvex Self-Extractor header corrupt.  Possible cause:  "
              "bad disk or file transfer error");
}

void AbortQuietly() {
  g_process.exitCode = kExitCancelled;
  RaiseAbort(kAbortFailed);
}

void AbortByUser() {
  g_process.exitCode = kExitCancelled;
  RaiseAbort(kAbortByUser);
}

bool AskOkCancel(const char* text) {
  return ShowMessageBox(text, kBoxOkCancel) == kAnswerOk;
}
