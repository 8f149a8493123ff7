// The dialog manager: Tab and group navigation, Enter and Escape, WM_GETDLGCODE answers, and
// messages outside the dialog.
#include "user_fixture.h"

namespace {
// Drives the dialog manager with synthetic keys and checks where the focus lands and which
// messages reach the dialog or its controls. The WM_GETDLGCODE answers sit in a static table
// indexed by control id, because the hook is a plain function pointer and cannot reach the fixture
// object. A test sets the focus, may write a table entry so that a control claims keys, then
// presses a key, which is queued and drained through IsDialogMessage.
struct DlgCodes {
  static inline LRESULT code_for[64] = {};
};
}  // namespace

class DialogTest : public UserTest {
 protected:
  HWND dlg = nullptr;
  HWND c[5]{};
  void SetUp() override {
    UserTest::SetUp();
    // The table is static and outlives a test, so answers left by an earlier one must be wiped
    // here.
    for (auto& v : DlgCodes::code_for) v = 0;
    // Install this after UserTest::SetUp, which resets hook_ to null.
    hook_ = [](HWND h, UINT msg, WPARAM, LPARAM, LRESULT* out) {
      if (msg != WM_GETDLGCODE) return false;
      int id = GetDlgCtrlID(h);
      *out = id >= 0 && id < 64 ? DlgCodes::code_for[id] : 0;
      return true;
    };
    dlg = Top(WS_POPUP | WS_VISIBLE, 0, 0, 300, 200);
    // 51..55: tab stops, except 53 (disabled) and 55 (no tab stop); 52..54 form a group.
    c[0] = Child(dlg, 51, 0, 0, 10, 10, WS_VISIBLE | WS_TABSTOP);
    c[1] = Child(dlg, 52, 20, 0, 10, 10, WS_VISIBLE | WS_TABSTOP | WS_GROUP);
    c[2] = Child(dlg, 53, 40, 0, 10, 10, WS_VISIBLE | WS_TABSTOP | WS_DISABLED);
    c[3] = Child(dlg, 54, 60, 0, 10, 10, WS_VISIBLE | WS_TABSTOP);
    c[4] = Child(dlg, 55, 80, 0, 10, 10, WS_VISIBLE | WS_GROUP);
    Pump();
  }
  // Feeds queued input through IsDialogMessage, as the toolkit's loop does.
  void DialogPump() {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
      if (!IsDialogMessageA(dlg, &m)) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
      }
    }
  }
  void Key(int vk, bool shift = false) {
    // Shift is already up again when DialogPump runs, so a backward Tab depends on the key state
    // as of the retrieved message, not the current one.
    if (shift) plat_test_key_down(VK_SHIFT);
    plat_test_key(vk);
    if (shift) plat_test_key_up(VK_SHIFT);
    DialogPump();
  }
};

TEST_F(DialogTest, TabWalksTheTabStopsSkippingDisabledAndWraps) {
  SetFocus(c[0]);
  Key(VK_TAB);
  EXPECT_EQ(GetFocus(), c[1]);
  Key(VK_TAB);
  EXPECT_EQ(GetFocus(), c[3]);
  Key(VK_TAB);
  EXPECT_EQ(GetFocus(), c[0]);  // wrapped
  // Backwards from 51 the walk wraps to the end, passes 55 (no tab stop) and stops at 54.
  Key(VK_TAB, true);
  EXPECT_EQ(GetFocus(), c[3]);
  EXPECT_EQ(Count(c[3], WM_GETDLGCODE) >= 1, true);
  const Logged* q = Last(c[0], WM_GETDLGCODE);
  ASSERT_TRUE(q);
  EXPECT_EQ(q->wp, static_cast<WPARAM>(VK_TAB));
  EXPECT_NE(q->lp, 0);  // the message being processed
}

TEST_F(DialogTest, ControlsThatWantKeysKeepThem) {
  SetFocus(c[0]);
  DlgCodes::code_for[51] = DLGC_WANTTAB;
  log.clear();
  Key(VK_TAB);
  EXPECT_EQ(GetFocus(), c[0]);
  EXPECT_EQ(Count(c[0], WM_KEYDOWN), 1);
  EXPECT_EQ(Count(c[0], WM_CHAR), 1);  // translated by the dialog manager
  DlgCodes::code_for[51] = DLGC_WANTALLKEYS;
  log.clear();
  Key(VK_RETURN);
  Key(VK_ESCAPE);
  EXPECT_EQ(Count(dlg, WM_COMMAND), 0);
  EXPECT_EQ(Count(c[0], WM_KEYDOWN), 2);
}

TEST_F(DialogTest, EnterAndEscapeSendIdOkAndIdCancel) {
  SetFocus(c[0]);
  log.clear();
  Key(VK_RETURN);
  Key(VK_ESCAPE);
  std::vector<std::pair<WPARAM, LPARAM>> cmds;
  // Collecting in log order checks the sequence of the two commands as well as their contents.
  for (const Logged& l : log)
    if (l.hwnd == dlg && l.msg == WM_COMMAND) cmds.emplace_back(l.wp, l.lp);
  std::vector<std::pair<WPARAM, LPARAM>> want{{MAKEWPARAM(IDOK, BN_CLICKED), 0},
                                              {MAKEWPARAM(IDCANCEL, BN_CLICKED), 0}};
  EXPECT_EQ(cmds, want);
  EXPECT_EQ(Count(c[0], WM_KEYDOWN), 0);
}

TEST_F(DialogTest, ArrowsMoveWithinTheGroup) {
  SetFocus(c[1]);
  Key(VK_DOWN);
  EXPECT_EQ(GetFocus(), c[3]);  // 53 is disabled
  Key(VK_RIGHT);
  EXPECT_EQ(GetFocus(), c[1]);  // wrapped inside 52..54
  Key(VK_UP);
  EXPECT_EQ(GetFocus(), c[3]);
  // 54 has the focus and now claims arrows, so the next Up must leave it there.
  DlgCodes::code_for[54] = DLGC_WANTARROWS;
  Key(VK_UP);
  EXPECT_EQ(GetFocus(), c[3]);
}

TEST_F(DialogTest, MessagesOutsideTheDialogAreNotProcessed) {
  HWND other = Top(WS_POPUP | WS_VISIBLE, 0, 0, 10, 10);
  MSG m{other, WM_KEYDOWN, VK_TAB, 0, 0, {}};
  EXPECT_FALSE(IsDialogMessageA(dlg, &m));
  MSG n{c[0], WM_USER, 0, 0, 0, {}};
  log.clear();
  EXPECT_TRUE(IsDialogMessageA(dlg, &n));
  EXPECT_EQ(Count(c[0], WM_USER), 1);  // dispatched by the dialog manager
  EXPECT_EQ(GetNextDlgTabItem(dlg, nullptr, FALSE), c[0]);
  // With no starting control, the backward search begins at the end; 55 is not a tab stop, so 54
  // is the last one.
  EXPECT_EQ(GetNextDlgTabItem(dlg, nullptr, TRUE), c[3]);
}
