// MessageBox: default buttons, scripted answers, the log, and its modal window (owner disabled,
// activation taken and given back, the queue delivered while it is up).
#include "user_fixture.h"

using MessageBoxTest = UserTest;

// No answer is scripted here, so the style alone decides. MB_DEFBUTTONn picks the nth button of
// the set: MB_ABORTRETRYIGNORE with MB_DEFBUTTON2 gives Retry, and a style without it takes the
// first, as MB_YESNO gives Yes.
TEST_F(MessageBoxTest, UnansweredBoxesGiveTheirDefaultButton) {
  struct Case {
    UINT type;
    int want;
  };
  for (Case c : {Case{MB_OK, IDOK}, Case{MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL}, Case{MB_YESNO, IDYES},
                 Case{MB_YESNO | MB_DEFBUTTON2, IDNO}, Case{MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
                 Case{MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, IDRETRY}, Case{MB_RETRYCANCEL, IDRETRY}})
    EXPECT_EQ(MessageBoxA(nullptr, "t", "c", c.type), c.want) << c.type;
  // Boxes must be destroyed by the time MessageBoxA returns; one left behind by any of the seven
  // calls shows up here.
  EXPECT_EQ(plat_test_live_windows(), 0);
}

TEST_F(MessageBoxTest, ScriptedAnswersComeInOrderAndEveryCallIsLogged) {
  // Answers are used up first in, first out. Two are queued for three calls, so the third falls
  // back to its default button, IDOK.
  plat_test_answer_messagebox(IDNO);
  plat_test_answer_messagebox(IDCANCEL);
  EXPECT_EQ(MessageBoxA(nullptr, "one", "Q", MB_YESNO), IDNO);
  EXPECT_EQ(MessageBoxA(nullptr, "two", nullptr, MB_OKCANCEL), IDCANCEL);
  EXPECT_EQ(MessageBoxA(nullptr, "three", "Q", MB_OK | MB_ICONINFORMATION), IDOK);
  const auto& l = plat_test_messagebox_log();
  // An ASSERT, because the indexing below would run past the end of a shorter log.
  ASSERT_EQ(l.size(), 3u);
  EXPECT_EQ(l[1].text, "two");
  EXPECT_EQ(l[1].caption, "Error");  // the default caption
  EXPECT_EQ(l[2].type, static_cast<UINT>(MB_OK | MB_ICONINFORMATION));
}

TEST_F(MessageBoxTest, TheBoxIsModalForItsOwnersTopLevelWindow) {
  HWND top = Top(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200);
  HWND child = Child(top, 5, 10, 10, 50, 20);
  // The timer is due after 20 ms and the clock moves 30 before the box opens. Nothing here pumps
  // messages in between, so the one WM_TIMER has to come from the box's own loop.
  SetTimer(top, 3, 20, nullptr);
  plat_test_advance_clock(30);
  HWND seen_box = nullptr;
  // The callback runs while the box is up, and what it returns becomes the result of MessageBoxA.
  // Checks on the modal state belong in here, since it is undone by the time the call returns.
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
  // Cleared right before the call, so that the count in the callback covers only messages
  // delivered from here on.
  log.clear();
  EXPECT_EQ(MessageBoxA(child, "Text", "Title", MB_RETRYCANCEL), IDRETRY);
  // Retry is also this style's default button, so the result above does not prove that the
  // callback ran. A null handle would pass the IsWindow check below as well.
  ASSERT_TRUE(seen_box);
  EXPECT_FALSE(IsWindow(seen_box));
  EXPECT_TRUE(IsWindowEnabled(top));
  EXPECT_EQ(GetActiveWindow(), top);
  // The log keeps the owner as the caller passed it, the child, while GW_OWNER of the box is the
  // child's top-level window.
  EXPECT_EQ(plat_test_messagebox_log()[0].owner, child);
}

TEST_F(MessageBoxTest, TaskModalWithoutOwnerDisablesEveryTopLevelWindow) {
  HWND a = Top(WS_POPUP | WS_VISIBLE, 0, 0, 50, 50);
  HWND b = Top(WS_POPUP | WS_VISIBLE, 60, 0, 50, 50);
  // One window is disabled beforehand, so closing the box must re-enable only the windows that the
  // box itself disabled.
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
  // Both start false, so the test fails if the callback never runs.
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

// Enter presses the default button and Escape sends Cancel, through the dialog manager of the
// box itself.
namespace {
// A window procedure cannot capture, so the recorder reaches its state through globals. This one
// points at a vector local to the loop body and is null whenever nothing is to be recorded.
std::vector<int>* g_commands = nullptr;
WNDPROC g_box_proc = nullptr;
// Notes the control ID in the low word of WM_COMMAND, then hands every message to the box's
// previous procedure, which still has to do the real work.
LRESULT CALLBACK RecordCommands(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_COMMAND && g_commands) g_commands->push_back(LOWORD(wp));
  return CallWindowProcA(g_box_proc, hwnd, msg, wp, lp);
}
}  // namespace

TEST_F(MessageBoxTest, EnterPressesTheDefaultButtonAndEscapeSendsCancel) {
  struct Case {
    UINT type;
    int enter;
  };
  for (Case c : {Case{MB_YESNO | MB_ICONQUESTION, IDYES}, Case{MB_YESNO | MB_DEFBUTTON2, IDNO},
                 Case{MB_OKCANCEL, IDOK}, Case{MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
                 Case{MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, IDRETRY}}) {
    std::vector<int> commands;
    plat_test_answer_messagebox_with([&](HWND box) {
      g_commands = &commands;
      g_box_proc = reinterpret_cast<WNDPROC>(
          SetWindowLongPtrA(box, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(RecordCommands)));
      // The same box takes both keys, so the command from Return must not destroy it before Escape
      // arrives. The focus is read anew for each key.
      for (WPARAM key : {VK_RETURN, VK_ESCAPE}) {
        MSG m{GetFocus(), WM_KEYDOWN, key, 0, 0, {}};
        EXPECT_TRUE(IsDialogMessageA(box, &m));
      }
      // The box stays subclassed until it is destroyed. With the pointer null, later commands are
      // passed on without being recorded.
      g_commands = nullptr;
      return IDOK;
    });
    MessageBoxA(nullptr, "Go on?", "Q", c.type);
    // The whole sequence is compared, so a stray extra command fails too. Escape gives IDCANCEL
    // even for MB_YESNO, which has no Cancel button.
    EXPECT_EQ(commands, (std::vector<int>{c.enter, IDCANCEL})) << c.type;
  }
}

// The box takes the size its text, icon and buttons need, within the work area: no line is cut,
// the buttons lie below the text, the icon (when the style names one) at its left.
TEST_F(MessageBoxTest, TheBoxFitsItsTextIconAndButtons) {
  std::string long_line;
  for (int i = 0; i < 60; ++i) long_line += "wrapping words ";
  std::string many_lines;
  for (int i = 0; i < 200; ++i) many_lines += "line\n";
  struct Case {
    std::string text;
    UINT type;
    // A lower bound on the lines the text control must have room for. The value 20 also marks the
    // text of 200 lines, which may be taller than the work area and is therefore excused from the
    // check that nothing is cut.
    int min_lines;
  };
  const Case cases[] = {
      {"Hello there", MB_OK, 1},
      {"name.txt\nThis file does not exist.\nDo you want to create it?", MB_YESNO | MB_ICONQUESTION, 3},
      {long_line, MB_OKCANCEL | MB_ICONWARNING, 3},
      {many_lines, MB_OK | MB_ICONERROR, 20},
  };
  RECT work{};
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  const int screen_w = GetSystemMetrics(SM_CXSCREEN);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 30));
    plat_test_answer_messagebox_with([&](HWND box) {
      RECT wr, cr;
      GetWindowRect(box, &wr);
      GetClientRect(box, &cr);
      EXPECT_GE(wr.left, work.left);
      EXPECT_GE(wr.top, work.top);
      EXPECT_LE(wr.right, work.right);
      EXPECT_LE(wr.bottom, work.bottom);
      EXPECT_LE(wr.right - wr.left, screen_w * 2 / 3 + 2 * GetSystemMetrics(SM_CXDLGFRAME));
      HWND text = GetDlgItem(box, 0xFFFF);
      EXPECT_TRUE(text);
      RECT tr;
      GetWindowRect(text, &tr);
      // A RECT is mapped as two points, from screen to client coordinates, so that it can be
      // compared with the client rectangle, whose origin is 0,0.
      MapWindowPoints(nullptr, box, reinterpret_cast<POINT*>(&tr), 2);
      // The text as the control draws it, measured at the control's width.
      HDC dc = GetDC(text);
      // A fresh DC has the system font; measuring with anything but the control's own font would
      // give other line breaks and heights.
      SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(text, WM_GETFONT, 0, 0)));
      TEXTMETRICA tm;
      GetTextMetricsA(dc, &tm);
      RECT need{0, 0, tr.right - tr.left, 0};
      DrawTextA(dc, c.text.c_str(), -1, &need, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS);
      ReleaseDC(text, dc);
      if (c.min_lines < 20) {
        EXPECT_GE(tr.bottom - tr.top, need.bottom) << "the text is cut";
      }
      EXPECT_GE(tr.bottom - tr.top, c.min_lines * tm.tmHeight);
      // DT_CALCRECT widens the rectangle when a single word is broader than it, so this catches a
      // word that sticks out sideways.
      EXPECT_LE(need.right, tr.right - tr.left);
      for (int id : {IDOK, IDCANCEL, IDYES, IDNO}) {
        HWND b = GetDlgItem(box, id);
        // The list covers the buttons of all four cases; those the current style lacks are
        // skipped.
        if (!b) continue;
        RECT br;
        GetWindowRect(b, &br);
        MapWindowPoints(nullptr, box, reinterpret_cast<POINT*>(&br), 2);
        EXPECT_GE(br.top, tr.bottom) << id;
        EXPECT_LE(br.bottom, cr.bottom) << id;
        EXPECT_GE(br.left, 0) << id;
        EXPECT_LE(br.right, cr.right) << id;
      }
      HWND icon = GetDlgItem(box, 20);
      EXPECT_EQ(icon != nullptr, (c.type & MB_ICONMASK) != 0);
      if (icon) {
        RECT ir;
        GetWindowRect(icon, &ir);
        MapWindowPoints(nullptr, box, reinterpret_cast<POINT*>(&ir), 2);
        EXPECT_LE(ir.right, tr.left);
      }
      return IDOK;
    });
    MessageBoxA(nullptr, c.text.c_str(), "Sized", c.type);
  }
  EXPECT_EQ(plat_test_live_windows(), 0);
}

// Each icon style draws its own sign: its colour fills the icon's middle.
TEST_F(MessageBoxTest, TheIconIsTheOneTheStyleNames) {
  struct Case {
    UINT icon;
    COLORREF middle;
  };
  for (Case c : {Case{MB_ICONHAND, RGB(255, 0, 0)}, Case{MB_ICONQUESTION, RGB(0, 0, 255)},
                 Case{MB_ICONEXCLAMATION, RGB(255, 255, 0)}, Case{MB_ICONINFORMATION, RGB(0, 0, 255)}}) {
    plat_test_answer_messagebox_with([&](HWND box) {
      HWND icon = GetDlgItem(box, 20);
      EXPECT_TRUE(icon);
      // Has pending painting done now, before the pixels are read.
      UpdateWindow(box);
      PlatPixels p = plat_test_window_pixels(icon);
      EXPECT_EQ(p.width, 32);
      // ASSERT cannot be used in a lambda that returns a value, so this check keeps the reads
      // below inside the image.
      if (p.width == 32) {
        EXPECT_EQ(p.at(8, 22), c.middle) << c.icon;  // off the sign drawn over the middle
        EXPECT_EQ(p.at(0, 0), GetSysColor(COLOR_BTNFACE)) << c.icon;
      }
      return IDOK;
    });
    MessageBoxA(nullptr, "t", "c", MB_OK | c.icon);
  }
}
