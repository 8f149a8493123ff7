// MessageBox: default buttons, scripted answers, the log, and its modal window (owner disabled,
// activation taken and given back, the queue delivered while it is up).
#include "user_fixture.h"

using MessageBoxTest = UserTest;

TEST_F(MessageBoxTest, UnansweredBoxesGiveTheirDefaultButton) {
  struct Case {
    UINT type;
    int want;
  };
  for (Case c : {Case{MB_OK, IDOK}, Case{MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL}, Case{MB_YESNO, IDYES},
                 Case{MB_YESNO | MB_DEFBUTTON2, IDNO}, Case{MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
                 Case{MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, IDRETRY}, Case{MB_RETRYCANCEL, IDRETRY}})
    EXPECT_EQ(MessageBoxA(nullptr, "t", "c", c.type), c.want) << c.type;
  EXPECT_EQ(plat_test_live_windows(), 0);
}

TEST_F(MessageBoxTest, ScriptedAnswersComeInOrderAndEveryCallIsLogged) {
  plat_test_answer_messagebox(IDNO);
  plat_test_answer_messagebox(IDCANCEL);
  EXPECT_EQ(MessageBoxA(nullptr, "one", "Q", MB_YESNO), IDNO);
  EXPECT_EQ(MessageBoxA(nullptr, "two", nullptr, MB_OKCANCEL), IDCANCEL);
  EXPECT_EQ(MessageBoxA(nullptr, "three", "Q", MB_OK | MB_ICONINFORMATION), IDOK);
  const auto& l = plat_test_messagebox_log();
  ASSERT_EQ(l.size(), 3u);
  EXPECT_EQ(l[1].text, "two");
  EXPECT_EQ(l[1].caption, "Error");  // the default caption
  EXPECT_EQ(l[2].type, static_cast<UINT>(MB_OK | MB_ICONINFORMATION));
}

TEST_F(MessageBoxTest, TheBoxIsModalForItsOwnersTopLevelWindow) {
  HWND top = Top(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200);
  HWND child = Child(top, 5, 10, 10, 50, 20);
  SetTimer(top, 3, 20, nullptr);
  plat_test_advance_clock(30);
  HWND seen_box = nullptr;
  plat_test_answer_messagebox_with([&](HWND box) {
    seen_box = box;
    EXPECT_FALSE(IsWindowEnabled(top));
    EXPECT_EQ(GetActiveWindow(), box);
    EXPECT_EQ(GetWindow(box, GW_OWNER), top);
    char caption[16];
    GetWindowTextA(box, caption, sizeof caption);
    EXPECT_STREQ(caption, "Title");
    EXPECT_EQ(Count(top, WM_TIMER), 1);  // the nested loop delivered the timer
    return IDRETRY;
  });
  log.clear();
  EXPECT_EQ(MessageBoxA(child, "Text", "Title", MB_RETRYCANCEL), IDRETRY);
  ASSERT_TRUE(seen_box);
  EXPECT_FALSE(IsWindow(seen_box));
  EXPECT_TRUE(IsWindowEnabled(top));
  EXPECT_EQ(GetActiveWindow(), top);
  EXPECT_EQ(plat_test_messagebox_log()[0].owner, child);
}

TEST_F(MessageBoxTest, TaskModalWithoutOwnerDisablesEveryTopLevelWindow) {
  HWND a = Top(WS_POPUP | WS_VISIBLE, 0, 0, 50, 50);
  HWND b = Top(WS_POPUP | WS_VISIBLE, 60, 0, 50, 50);
  EnableWindow(b, FALSE);
  bool all_off = false;
  plat_test_answer_messagebox_with([&](HWND) {
    all_off = !IsWindowEnabled(a) && !IsWindowEnabled(b);
    return IDOK;
  });
  MessageBoxA(nullptr, "x", "y", MB_OK | MB_TASKMODAL);
  EXPECT_TRUE(all_off);
  EXPECT_TRUE(IsWindowEnabled(a));
  EXPECT_FALSE(IsWindowEnabled(b));  // it was disabled before the box
}

TEST_F(MessageBoxTest, TheDesktopAsOwnerDisablesNothing) {
  HWND a = Top(WS_POPUP | WS_VISIBLE, 0, 0, 50, 50);
  bool desktop_on = false, a_on = false;
  plat_test_answer_messagebox_with([&](HWND box) {
    desktop_on = IsWindowEnabled(GetDesktopWindow()) != FALSE;
    a_on = IsWindowEnabled(a) != FALSE;
    EXPECT_EQ(GetWindow(box, GW_OWNER), nullptr);
    return IDOK;
  });
  MessageBoxA(GetDesktopWindow(), "x", "y", MB_OK);
  EXPECT_TRUE(desktop_on);
  EXPECT_TRUE(a_on);
}
