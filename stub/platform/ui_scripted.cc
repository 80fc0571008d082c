#include "platform/ui_scripted.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "platform/platform.h"

ScriptedUi g_ui;

void ResetScriptedUi() { memset(&g_ui, 0, sizeof g_ui); }

void ScriptAnswer(int answer) {
  if (g_ui.answerCount < kMaxScriptedAnswers)
    g_ui.answers[g_ui.answerCount++] = answer;
}

// Unscripted questions get the answer that stops: Cancel, No or Abort.
static int DefaultAnswer(unsigned style) {
  // The low four bits hold the button set: Yes/No/Cancel (3) falls to the default and gets Cancel.
  switch (style & 0xF) {
    case kBoxOk: return kAnswerOk;
    case kBoxAbortRetryIgnore: return kAnswerAbort;
    case kBoxYesNo: return kAnswerNo;
    default: return kAnswerCancel;
  }
}

int ShowMessageBox(const char* text, unsigned style) {
  g_ui.boxesShown++;
  snprintf(g_ui.lastBox, kScriptedTextSize, "%s", text);
  g_ui.lastStyle = style;
  if (g_ui.echo) printf("%s\n", text);
  if (g_ui.onBox) g_ui.onBox(text, style);
  // A box with only OK asks nothing, so the queued answers stay for the next question.
  if ((style & 0xF) == kBoxOk) return kAnswerOk;
  if (g_ui.answersUsed < g_ui.answerCount) return g_ui.answers[g_ui.answersUsed++];
  return DefaultAnswer(style);
}

// With abortAtPump at 0, the count starts at 1 after the increment and never matches, so no abort
// is reported.
bool PumpMessages() { return ++g_ui.pumps == g_ui.abortAtPump; }

void ShowFileStatus() {
  if (g_ui.onFileStatus) g_ui.onFileStatus();
}

bool IsMeterVisible() { return g_ui.meterVisible; }

void SetMeterPosition(unsigned percent) {
  g_ui.meterMoves++;
  g_ui.meterPosition = percent & 0xFFFF;
  if (g_ui.onMeterMove) g_ui.onMeterMove(percent);
}

void RefreshMeter() {}

void ShowBusyCursor(bool) {}

void EndProcessQuietly(int) {
  // The tools and tests always arm a guard; getting here is a fault.
  fprintf(stderr, "abort raised with no guard armed\n");
  exit(3);
}
