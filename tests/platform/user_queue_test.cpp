// The queue and loop: retrieval order, quit, hooks that rewrite messages, translation, timers
// with and without a TIMERPROC, and waits that run scripted actions or fail instead of hanging.
#include "user_fixture.h"

using QueueTest = UserTest;

TEST_F(QueueTest, RetrievalOrderIsPostedInputQuitPaintTimer) {
  HWND w = Top(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
  Pump();  // the first paint and activation
  // The sources are set up in the reverse of the expected order: timer, paint, quit, key, then
  // posted messages. The sequence read back therefore follows from priority and not from arrival.
  // The clock is moved past the 10 ms period, so the timer is already due.
  SetTimer(w, 1, 10, nullptr);
  plat_test_advance_clock(20);
  InvalidateRect(w, nullptr, FALSE);
  PostQuitMessage(3);
  plat_test_key(VK_SPACE);
  PostMessageA(w, WM_USER, 1, 0);
  PostMessageA(w, WM_USER, 2, 0);
  std::vector<UINT> got;
  MSG m;
  // The bound of 20 ends the loop even if some message keeps coming back.
  for (int i = 0; i < 20 && PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE); ++i) {
    got.push_back(m.message);
    if (m.message == WM_USER) {
      // The posted wParams are 1 and 2, and got has size 1 and 2 when they arrive, so equality
      // means both came first and in order.
      EXPECT_EQ(m.wParam, got.size());  // FIFO
    }
    if (m.message == WM_QUIT) {
      EXPECT_EQ(m.wParam, 3u);
    }
    // WM_PAINT is generated for as long as an update region exists. Without the dispatch it would
    // come back on each pass and the timer would not be reached.
    if (m.message == WM_PAINT) DispatchMessageA(&m);  // validates
    if (m.message == WM_TIMER) break;
  }
  std::vector<UINT> want{WM_USER, WM_USER, WM_KEYDOWN, WM_KEYUP, WM_QUIT, WM_PAINT, WM_TIMER};
  EXPECT_EQ(got, want);
}

TEST_F(QueueTest, PaintStaysPendingUntilValidatedAndNoRemoveLeavesMessages) {
  HWND w = Top(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
  Pump();
  InvalidateRect(w, nullptr, TRUE);
  MSG m;
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_PAINT));
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));  // not validated: still there
  EXPECT_EQ(m.message, static_cast<UINT>(WM_PAINT));
  // Validating empties the update region, which ends the WM_PAINT messages without painting
  // anything.
  ValidateRect(w, nullptr);
  EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  PostMessageA(w, WM_USER, 0, 0);
  EXPECT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE));
  // The filtered peek finds the message that PM_NOREMOVE left behind and removes it, so the last
  // peek finds nothing.
  EXPECT_TRUE(PeekMessageA(&m, w, WM_USER, WM_USER, PM_REMOVE));
  EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
}

namespace {
// A hook procedure takes no user pointer, so the recording vector and the hook handle are globals.
std::vector<WPARAM>* g_hook_seen;
HHOOK g_hook;
// Records the remove flag from wParam, then turns the key-down of 'A' into WM_DEADCHAR in place.
// The change is made before the caller gets the message, so TranslateMessage no longer sees a
// key-down to translate.
LRESULT CALLBACK RewriteHook(int code, WPARAM wp, LPARAM lp) {
  auto* m = reinterpret_cast<MSG*>(lp);
  if (g_hook_seen) g_hook_seen->push_back(wp);
  if (code == HC_ACTION && m->message == WM_KEYDOWN && m->wParam == 'A') m->message = WM_DEADCHAR;
  return CallNextHookEx(g_hook, code, wp, lp);
}
}  // namespace

TEST_F(QueueTest, GetMessageHookRewritesWhatTheCallerGets) {
  HWND w = Top(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
  Pump();
  std::vector<WPARAM> seen;
  // Points at a local vector, so it is reset to null before the test ends.
  g_hook_seen = &seen;
  g_hook = SetWindowsHookExA(WH_GETMESSAGE, RewriteHook, nullptr, GetCurrentThreadId());
  ASSERT_TRUE(g_hook);
  log.clear();
  plat_test_key('A');
  plat_test_key('B');
  Pump();
  std::vector<WPARAM> chars;
  for (const Logged& l : log)
    if (l.msg == WM_CHAR) chars.push_back(l.wp);
  EXPECT_EQ(chars, std::vector<WPARAM>{'b'});  // the rewritten key gave no character
  EXPECT_EQ(Count(w, WM_DEADCHAR), 1);
  MSG m;
  PostMessageA(w, WM_USER, 0, 0);
  seen.clear();
  PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE);
  PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE);
  // The hook runs for each retrieval, even for one that leaves the message queued, and wParam
  // tells the two apart.
  EXPECT_EQ(seen, (std::vector<WPARAM>{PM_NOREMOVE, PM_REMOVE}));
  EXPECT_TRUE(UnhookWindowsHookEx(g_hook));
  EXPECT_FALSE(UnhookWindowsHookEx(g_hook));
  g_hook_seen = nullptr;
  // WH_CBT is not accepted here, and the refusal is a null handle.
  EXPECT_EQ(SetWindowsHookExA(WH_CBT, RewriteHook, nullptr, 0), nullptr);
}

TEST_F(QueueTest, TranslationFollowsShiftCapsAndControl) {
  Top(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
  Pump();
  // One row holds a key sequence and the WM_CHAR values it should give. Rows are not independent:
  // the third turns Caps Lock on and leaves it on, so in the fourth Shift with Caps gives 'a'
  // before Caps is turned off again. Control with 'C' gives 0x43 & 0x1F = 3.
  struct Case {
    std::vector<std::pair<int, bool>> keys;  // (vk, down)
    std::vector<WPARAM> chars;
  } cases[] = {
      {{{'A', true}, {'A', false}}, {'a'}},
      {{{VK_SHIFT, true}, {'A', true}, {'A', false}, {VK_SHIFT, false}}, {'A'}},
      {{{VK_CAPITAL, true}, {VK_CAPITAL, false}, {'A', true}, {'A', false}}, {'A'}},
      {{{VK_SHIFT, true}, {'A', true}, {'A', false}, {VK_SHIFT, false}, {VK_CAPITAL, true}, {VK_CAPITAL, false}},
       {'a'}},
      {{{VK_CONTROL, true}, {'C', true}, {'C', false}, {VK_CONTROL, false}}, {3}},
      {{{VK_SHIFT, true}, {'2', true}, {'2', false}, {VK_SHIFT, false}}, {'@'}},
      {{{VK_RETURN, true}, {VK_RETURN, false}, {VK_OEM_1, true}, {VK_OEM_1, false}}, {13, ';'}},
  };
  for (const Case& c : cases) {
    log.clear();
    for (auto [vk, down] : c.keys) down ? plat_test_key_down(vk) : plat_test_key_up(vk);
    Pump();
    std::vector<WPARAM> chars;
    for (const Logged& l : log)
      if (l.msg == WM_CHAR) chars.push_back(l.wp);
    EXPECT_EQ(chars, c.chars);
  }
  // The low bit of GetKeyState is the toggle state; two presses bring it back to 0.
  EXPECT_EQ(GetKeyState(VK_CAPITAL) & 1, 0);  // toggled twice in the table
}

TEST_F(QueueTest, AbntLayoutAltGrAndDeadKeys) {
  plat_test_set_keyboard_layout(reinterpret_cast<HKL>(static_cast<uintptr_t>(0x04160416)));
  HWND w = Top(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
  Pump();
  // The high word of the handle set above, 0x04160416, is 0x0416.
  EXPECT_EQ(HIWORD(reinterpret_cast<uintptr_t>(GetKeyboardLayout(0))), 0x416);
  log.clear();
  // Control and Alt held together act as AltGr, so '2' gives the layout's third character for that
  // key.
  plat_test_key_down(VK_CONTROL);
  plat_test_key_down(VK_MENU);
  plat_test_key('2');
  plat_test_key_up(VK_MENU);
  plat_test_key_up(VK_CONTROL);
  plat_test_key(VK_OEM_4);  // dead acute
  plat_test_key('A');
  Pump();
  std::vector<int> chars;
  // Narrowing to signed char makes the comparison independent of how wParam was extended: 0xB2
  // becomes 178 - 256 = -78.
  for (const Logged& l : log)
    if (l.msg == WM_CHAR) chars.push_back(static_cast<signed char>(l.wp));
  // Three keys are typed but only two characters arrive: the dead key gives WM_DEADCHAR alone,
  // then merges with the 'A' into one accented letter.
  EXPECT_EQ(chars, (std::vector<int>{-78, static_cast<signed char>('\xE1')}));
  EXPECT_EQ(Count(w, WM_SYSKEYDOWN), 0);  // AltGr (Ctrl+Alt) keys are plain key messages
  EXPECT_EQ(Count(w, WM_DEADCHAR), 1);
}

TEST_F(QueueTest, TimersCoalesceHaveAFloorAndCallTheirProcedure) {
  // A lambda must be captureless to convert to a TIMERPROC, so it reaches the local vector through
  // this static pointer, which is cleared at the end.
  static std::vector<UINT_PTR>* fired;
  std::vector<UINT_PTR> f;
  fired = &f;
  HWND w = Top(WS_POPUP, 0, 0, 10, 10);
  TIMERPROC proc = [](HWND, UINT msg, UINT_PTR id, DWORD) {
    if (msg == WM_TIMER) fired->push_back(id);
  };
  SetTimer(w, 7, 1, proc);  // raised to 10 ms
  SetTimer(w, 8, 50, nullptr);
  // Five milliseconds is past the requested period of 1 but short of the floor of 10, so nothing
  // may be due yet.
  plat_test_advance_clock(5);
  MSG m;
  EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  plat_test_advance_clock(100);  // both expired many times over: one message each
  int timers = 0;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    ++timers;
    DispatchMessageA(&m);
  }
  EXPECT_EQ(timers, 2);
  // DispatchMessage hands timer 7 straight to its procedure, so the window procedure does not see
  // it.
  EXPECT_EQ(f, std::vector<UINT_PTR>{7});
  EXPECT_EQ(Count(w, WM_TIMER), 1);  // only the one without a procedure reached the window
  plat_test_advance_clock(100);
  EXPECT_TRUE(KillTimer(w, 8));
  EXPECT_FALSE(KillTimer(w, 8));
  // Both timers were due again, but killing timer 8 leaves only 7 to retrieve. This message is not
  // dispatched, so f still holds a single entry when it is checked below.
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.wParam, 7u);
  // A forged WM_TIMER with a procedure that is no timer's is not called.
  MSG forged{w, WM_TIMER, 99, reinterpret_cast<LPARAM>(proc), 0, {}};
  DispatchMessageA(&forged);
  EXPECT_EQ(f, std::vector<UINT_PTR>{7});
  fired = nullptr;
}

TEST_F(QueueTest, GetMessageWaitsByRunningScriptedActionsAndJumpingToTimers) {
  HWND w = Top(WS_POPUP, 0, 0, 10, 10);
  DWORD start = GetTickCount();
  SetTimer(w, 1, 250, nullptr);
  MSG m;
  // The queue is empty, so the wait moves the clock to the timer's due time: exactly 250 ticks
  // pass.
  ASSERT_TRUE(GetMessageA(&m, nullptr, 0, 0));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_TIMER));
  EXPECT_EQ(GetTickCount() - start, 250u);
  // Without the timer, the next wait has only the scripted action to wake it. That action runs
  // inside GetMessage and posts the message which GetMessage then returns.
  KillTimer(w, 1);
  plat_test_script([w] { PostMessageA(w, WM_USER + 5, 0, 0); });
  ASSERT_TRUE(GetMessageA(&m, nullptr, 0, 0));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_USER + 5));
  EXPECT_EQ(plat_test_pending_actions(), 0u);
  EXPECT_TRUE(failures.empty());
}

TEST_F(QueueTest, AWaitWithNothingScriptedFailsWithADiagnosticInsteadOfHanging) {
  HWND w = Top(WS_POPUP | WS_VISIBLE, 0, 0, 10, 10);
  // The title is set because the diagnostic is expected to name the window.
  SetWindowTextA(w, "Lonely");
  Pump();
  MSG m;
  EXPECT_FALSE(GetMessageA(&m, nullptr, 0, 0));  // the loop ends with WM_QUIT
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_NE(failures[0].find("would wait forever"), std::string::npos);
  EXPECT_NE(failures[0].find("Lonely"), std::string::npos);
  EXPECT_NE(failures[0].find("loop depth 1"), std::string::npos);
  // An idle loop that only polls is driven by the poll budget the same way.
  plat_test_set_poll_budget(5);
  bool ran = false;
  plat_test_script([&] { ran = true; });
  // Six empty polls are one more than the budget of 5, enough for the scripted action to run.
  for (int i = 0; i < 6; ++i) PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE);
  EXPECT_TRUE(ran);
}

TEST_F(QueueTest, QuitIsTakenByTheInnermostLoop) {
  // Static because the hook lambda captures nothing, and set to 0 separately because a static is
  // initialised only once.
  static int inner_quits;
  inner_quits = 0;
  // Answers WM_USER + 1 by posting a quit and running a nested loop until that quit is taken.
  // Posted messages come before the quit, so WM_USER + 2 is handled in the nested loop.
  hook_ = [](HWND, UINT msg, WPARAM, LPARAM, LRESULT*) {
    if (msg != WM_USER + 1) return false;
    PostQuitMessage(0);
    MSG m;
    while (GetMessageA(&m, nullptr, 0, 0)) DispatchMessageA(&m);
    ++inner_quits;
    return true;
  };
  HWND w = Top(WS_POPUP, 0, 0, 10, 10);
  PostMessageA(w, WM_USER + 1, 0, 0);
  PostMessageA(w, WM_USER + 2, 0, 0);
  // Runs only once the outer loop finds the queue empty, after the inner loop has used up the
  // first quit. The exit code 1 seen in m.wParam is thus the outer loop's own.
  plat_test_script([] { PostQuitMessage(1); });
  MSG m;
  int outer = 0;
  while (GetMessageA(&m, nullptr, 0, 0)) {
    DispatchMessageA(&m);
    ++outer;
  }
  EXPECT_EQ(inner_quits, 1);
  // The message posted before the quit went to the inner loop; the outer one saw only its own.
  EXPECT_EQ(outer, 1);
  EXPECT_EQ(Count(w, WM_USER + 2), 1);
  EXPECT_EQ(m.wParam, 1u);
  EXPECT_TRUE(failures.empty());
}

TEST_F(QueueTest, ALoopThatIgnoresQuitIsStoppedRatherThanLeftSpinning) {
  // The statement runs in a child process that is expected to die with this text on stderr. The
  // loop ignores the 0 that GetMessage returns for WM_QUIT and simply waits again.
  EXPECT_DEATH(
      {
        MSG m;
        for (;;) GetMessageA(&m, nullptr, 0, 0);  // never looks at WM_QUIT
      },
      "keeps waiting after WM_QUIT");
}
