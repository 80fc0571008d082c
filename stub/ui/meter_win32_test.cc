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

// A meter in a window of its own, painted once; its paints are counted.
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

// A run moves the meter every 64 KB, mostly to what it shows already.
TEST_F(MeterTest, PaintsOnceAtOnceOnlyWhenWhatItShowsChanges) {
  struct Step {
    const char* what;
    UINT message;
    WPARAM value;
    const char* file;  // the file being written
    int paints;
  } steps[] = {
      {"a new file", METER_SETPOS, 50, "a.bin", 1},
      {"the same position", METER_SETPOS, 50, "a.bin", 0},
      {"the next percent", METER_SETPOS, 51, "a.bin", 1},
      {"the same position of the next file", METER_SETPOS, 51, "dir\\b.txt", 1},
      {"the same file in another folder", METER_SETPOS, 51, "b.txt", 0},
      {"the same range", METER_SETRANGE, 100, "b.txt", 0},
      {"another range", METER_SETRANGE, 200, "b.txt", 1},
      {"a position equal in 16 bits", METER_SETPOS, 0x10033, "b.txt", 0},
      // A soft hyphen weighs nothing in the locale's collation.
      {"a name that differs by a soft hyphen", METER_SETPOS, 0x33, "b\xAD.txt", 1},
  };
  for (const Step& step : steps) {
    CopyText(g_session.outputPath, step.file, kNameBufferSize);
    g_paints = 0;
    SendMessageA(meter_, step.message, step.value, 0);
    EXPECT_EQ(step.paints, g_paints) << step.what;
    RECT pending;
    EXPECT_FALSE(GetUpdateRect(meter_, &pending, FALSE)) << step.what;
  }
}

}  // namespace
