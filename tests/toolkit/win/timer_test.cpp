// The timer class: starting and stopping through RUN, slots, and callbacks on the platform clock.
#include "win_fixture.h"

namespace {

int ticks = 0;
// Platform clock at each tick. The index wraps at 8, so extra ticks can't write past the end.
DWORD tickTimes[8];
int tickThenClose(Zhandle*) {
  tickTimes[ticks % 8] = GetTickCount();
  // The third tick returns ZOP_CLOSE, which ends the main loop, so tests that use this callback
  // need no other way out.
  return ++ticks >= 3 ? ZOP_CLOSE : ZOP_DEFAULT;
}

class TimerTest : public DriverTest {
 protected:
  void SetUp() override {
    DriverTest::SetUp();
    ticks = 0;
  }
  // ZopMainLoop ends when no dialog is shown, so a test that waits for timers in it needs one on
  // screen.
  Zhandle* visibleDialog() {
    Zhandle* dialog = ZopDialog(nullptr);
    ZopSetAttribute(dialog, "RASTERSIZE", "50x50");
    nativeDialog(dialog);
    ZopShowXY(dialog, 0, 0);
    return dialog;
  }
};

TEST_F(TimerTest, RunStartsOnlyWithATimeAndComparesExactly) {
  Zhandle* timer = ZopTimer();
  ASSERT_NE(timer, nullptr);
  // While stopped a timer's id is -1. While running it is the number of its slot, counted from 0.
  EXPECT_EQ(timer->id, -1);
  ZopSetAttribute(timer, "RUN", "YES");
  EXPECT_EQ(timer->id, -1);  // TIME unset
  ZopSetAttribute(timer, "TIME", "0");
  ZopSetAttribute(timer, "RUN", "YES");
  EXPECT_EQ(timer->id, -1);
  ZopSetAttribute(timer, "TIME", "100");
  ZopSetAttribute(timer, "RUN", "YES");
  EXPECT_EQ(timer->id, 0);
  // Starting a running timer again keeps its slot and doesn't take a second one.
  ZopSetAttribute(timer, "RUN", "YES");
  EXPECT_EQ(timer->id, 0);
  // Only exactly YES starts a timer. Any other text counts as a stop, so this one stops.
  ZopSetAttribute(timer, "RUN", "yes");
  EXPECT_EQ(timer->id, -1);
}

TEST_F(TimerTest, SlotsAreReusedAndTheThirtyThirdStaysStopped) {
  std::vector<Zhandle*> timers;
  // There are 32 slots, 0 to 31. The last timer finds none free and stays at -1 without an error.
  for (int i = 0; i < 33; ++i) {
    Zhandle* t = ZopTimer();
    ZopSetAttribute(t, "TIME", "50");
    ZopSetAttribute(t, "RUN", "YES");
    timers.push_back(t);
  }
  EXPECT_EQ(timers[31]->id, 31);
  EXPECT_EQ(timers[32]->id, -1);
  ZopSetAttribute(timers[4], "RUN", "NO");
  ZopSetAttribute(timers[32], "RUN", "YES");
  // The waiting timer doesn't start by itself when a slot is freed. It has to ask again, and then
  // gets slot 4.
  EXPECT_EQ(timers[32]->id, 4);
  ZopSetAttribute(timers[4], "RUN", "YES");
  EXPECT_EQ(timers[4]->id, -1);
}

TEST_F(TimerTest, ActionFiresOnThePlatformClockAndCanEndTheLoop) {
  visibleDialog();
  ZopSetFunction("tick", tickThenClose);
  Zhandle* timer = ZopTimer();
  ZopSetAttributes(timer, "TIME=250, ACTION_CB=tick");
  DWORD start = GetTickCount();
  ZopSetAttribute(timer, "RUN", "YES");
  EXPECT_EQ(ZopMainLoop(), 0);
  EXPECT_EQ(ticks, 3);
  // The platform clock is simulated, so the times are exact: ticks at 250, 500 and 750, the third
  // of which ends the loop.
  EXPECT_EQ(tickTimes[0] - start, 250u);
  EXPECT_EQ(tickTimes[2] - start, 750u);
}

TEST_F(TimerTest, DestroyingARunningTimerStopsItsCallbacks) {
  visibleDialog();
  ZopSetFunction("tick", tickThenClose);
  Zhandle* doomed = ZopTimer();
  ZopSetAttributes(doomed, "TIME=10, ACTION_CB=tick");
  ZopSetAttribute(doomed, "RUN", "YES");
  ZopDestroy(doomed);
  Zhandle* other = ZopTimer();
  ZopSetAttributes(other, "TIME=1000, ACTION_CB=tick");
  ZopSetAttribute(other, "RUN", "YES");
  EXPECT_EQ(other->id, 0);  // the destroyed timer's slot is free again
  DWORD start = GetTickCount();
  ZopMainLoop();
  EXPECT_EQ(ticks, 3);
  // Both timers share the callback. Had the destroyed one still fired, the first tick would have
  // come after 10, not 1000.
  EXPECT_EQ(tickTimes[0] - start, 1000u);
}

TEST_F(TimerTest, ClosingTheToolkitStopsEveryTimer) {
  Zhandle* timer = ZopTimer();
  ZopSetAttributes(timer, "TIME=10");
  ZopSetAttribute(timer, "RUN", "YES");
  HWND window = zopwinTimerWindow();
  ASSERT_TRUE(IsWindow(window));
  PlatWindowInfo info = plat_test_window_info(window);
  // Class names ignore case on Windows, so the comparison does too.
  EXPECT_EQ(zopStrCaseCompare(info.class_name.c_str(), "BUTTON"), 0);
  EXPECT_EQ(info.text, "dummy");
  EXPECT_FALSE(info.enabled);
  // Must be done with the timer running, since closing is what has to stop it and destroy the
  // window that serves the timers.
  ZopClose();
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(timer->id, -1);
  // Elements must not be used after close; its class went with it, so the fixture's clean-up
  // frees it as a plain element.
  timer->userClass = nullptr;
  // Opened again because the fixture expects an open toolkit when it cleans up.
  ASSERT_EQ(ZopOpen(), 0);
}

}  // namespace
