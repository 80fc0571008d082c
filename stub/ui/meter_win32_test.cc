#include "ui/meter.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "extract/session.h"
#include "base/process_state.h"
#include "tests/support/engine_fixture.h"

namespace {

int g_paints;
WNDPROC g_meterProcedure;

LRESULT CALLBACK CountPaints(HWND window, UINT message, WPARAM wParam,
                             LPARAM lParam) {
  if (message == WM_PAINT) g_paints++;
  return CallWindowProcA(g_meterProcedure, window, message, wParam, lParam);
}

// A meter in a window of its own, painted once; its WM_PAINTs are counted.
class MeterTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    RegisterMeterClass(GetModuleHandleA(0));
    frame_ = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 300,
                             40, 0, 0, 0, 0);
    meter_ = CreateWindowExA(0, "Meter", "", WS_CHILD | WS_VISIBLE, 0, 10, 300,
                             20, frame_, 0, 0, 0);
    ASSERT_TRUE(meter_);
    g_meterProcedure = (WNDPROC)SetWindowLongPtrA(meter_, GWLP_WNDPROC,
                                                  (LONG_PTR)CountPaints);
    UpdateWindow(frame_);
  }
  void TearDown() override {
    DestroyWindow(frame_);
    EngineTest::TearDown();
  }

  HWND frame_ = 0;
  HWND meter_ = 0;
};

const COLORREF kMark = RGB(255, 0, 255);  // no colour the meter paints

// Covers the meter with the mark.
void MarkMeter(HWND meter) {
  HDC dc = GetDC(meter);
  RECT all;
  GetClientRect(meter, &all);
  HBRUSH mark = CreateSolidBrush(kMark);
  FillRect(dc, &all, mark);
  DeleteObject(mark);
  ReleaseDC(meter, dc);
}

// True when something has painted over the mark since.
bool MarkPaintedOver(HWND meter) {
  HDC dc = GetDC(meter);
  COLORREF corner = GetPixel(dc, 1, 1);
  ReleaseDC(meter, dc);
  return corner != kMark;
}

// A run moves the meter every 64 KB, mostly to what it shows already. A move
// that changes the picture draws it before the move returns, without an
// invalidation and a WM_PAINT to wait for; any other move draws nothing.
TEST_F(MeterTest, DrawsAtOnceOnlyWhenWhatItShowsChanges) {
  struct Step {
    const char* what;
    UINT message;
    WPARAM value;
    const char* file;  // the file being written
    bool draws;
  } steps[] = {
      {"a new file", METER_SETPOS, 50, "a.bin", true},
      {"the same position", METER_SETPOS, 50, "a.bin", false},
      {"the next percent", METER_SETPOS, 51, "a.bin", true},
      {"the same position of the next file", METER_SETPOS, 51, "dir\\b.txt", true},
      {"the same file in another folder", METER_SETPOS, 51, "b.txt", false},
      {"the same range", METER_SETRANGE, 100, "b.txt", false},
      {"another range", METER_SETRANGE, 200, "b.txt", true},
      {"a position equal in 16 bits", METER_SETPOS, 0x10033, "b.txt", false},
      // A soft hyphen weighs nothing in the locale's collation.
      {"a name that differs by a soft hyphen", METER_SETPOS, 0x33, "b\xAD.txt", true},
  };
  for (const Step& step : steps) {
    CopyText(g_session.outputPath, step.file, kNameBufferSize);
    MarkMeter(meter_);
    g_paints = 0;
    SendMessageA(meter_, step.message, step.value, 0);
    EXPECT_EQ(step.draws, MarkPaintedOver(meter_)) << step.what;
    EXPECT_EQ(0, g_paints) << step.what;
    RECT pending;
    EXPECT_FALSE(GetUpdateRect(meter_, &pending, FALSE)) << step.what;
  }
}

// Uncovered, the meter still paints itself through WM_PAINT.
TEST_F(MeterTest, PaintsWhatGetsUncovered) {
  SendMessageA(meter_, METER_SETPOS, 30, 0);
  MarkMeter(meter_);
  InvalidateRect(meter_, 0, FALSE);
  g_paints = 0;
  UpdateWindow(meter_);
  EXPECT_EQ(1, g_paints);
  EXPECT_TRUE(MarkPaintedOver(meter_));
}

}  // namespace
