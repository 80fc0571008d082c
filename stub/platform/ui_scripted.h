// A user interface without windows, for the host tools and the tests: every
// message box is recorded (and echoed, when asked) and answered from a
// script; the busy loop can be told to report an abort.
#pragma once

const int kMaxScriptedAnswers = 16;
const int kScriptedTextSize = 1024;

struct ScriptedUi {
  int answers[kMaxScriptedAnswers];  // for the boxes that ask, in order
  int answerCount;
  int answersUsed;
  int boxesShown;
  char lastBox[kScriptedTextSize];
  unsigned lastStyle;
  bool echo;                 // print every box text on standard output
  int abortAtPump;           // PumpMessages reports an abort on this call (0: never)
  int pumps;
  int meterMoves;            // SetMeterPosition calls
  unsigned meterPosition;
  bool meterVisible;
  // Called with each box before it is answered (0: none): a test changes
  // the disk in the drive here, as a user would.
  void (*onBox)(const char* text, unsigned style);
  // Called on each meter move and each file status (0: none): a test reads
  // there what the window would show.
  void (*onMeterMove)(unsigned percent);
  void (*onFileStatus)();
};
extern ScriptedUi g_ui;

// Back to no answers, nothing shown, the meter hidden.
void ResetScriptedUi();
// Queues the answer for the next box that asks a question.
void ScriptAnswer(int answer);
