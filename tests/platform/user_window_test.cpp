// Windows: creation and destruction sequences, parent and owner, stale and wrong-kind handles,
// window longs and subclassing, text.
#include "user_fixture.h"

using WindowTest = UserTest;

TEST_F(WindowTest, TopLevelCreationSendsTheMessagesInOrder) {
  HWND w = Top(WS_OVERLAPPEDWINDOW, 10, 20, 300, 200);
  ASSERT_TRUE(w);
  // WM_GETMINMAXINFO comes even before WM_NCCREATE, so a window procedure cannot count on
  // WM_NCCREATE being its first message. No WM_SHOWWINDOW appears because the style lacks
  // WS_VISIBLE.
  std::vector<UINT> want{WM_GETMINMAXINFO, WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE};
  EXPECT_EQ(Msgs(w), want);
  char buf[16];
  EXPECT_EQ(GetWindowTextA(w, buf, sizeof buf), 3);
  EXPECT_STREQ(buf, "top");
}

TEST_F(WindowTest, ChildCreationNotifiesItsParentsAndVisibleCreationShows) {
  HWND top = Top(WS_POPUP, 0, 0, 200, 200);
  // The final 0 leaves out WS_VISIBLE, so mid stays hidden. Its own creation notifies top, and the
  // log is cleared afterwards so that only c's notification is counted.
  HWND mid = Child(top, 5, 0, 0, 100, 100, 0);
  log.clear();
  HWND c = Child(mid, 7, 1, 2, 30, 40);
  ASSERT_TRUE(c);
  auto seq = Msgs(c);
  ASSERT_GE(seq.size(), 5u);
  // Only the first five are compared, since showing the window adds further messages behind them.
  EXPECT_EQ(std::vector<UINT>(seq.begin(), seq.begin() + 5),
            (std::vector<UINT>{WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE}));
  EXPECT_EQ(Count(c, WM_SHOWWINDOW), 1);
  const Logged* pn = Last(mid, WM_PARENTNOTIFY);
  ASSERT_TRUE(pn);
  // WM_PARENTNOTIFY packs the event into the low word and the child's id, here 7, into the high
  // word.
  EXPECT_EQ(LOWORD(pn->wp), WM_CREATE);
  EXPECT_EQ(HIWORD(pn->wp), 7);
  EXPECT_EQ(reinterpret_cast<HWND>(pn->lp), c);
  EXPECT_EQ(Count(top, WM_PARENTNOTIFY), 1);  // passed on up the chain
  EXPECT_FALSE(IsWindowVisible(c));            // its parent is hidden
  // The style bit is the window's own, while IsWindowVisible also needs every ancestor to be
  // visible, so the two differ here.
  EXPECT_TRUE(GetWindowLongA(c, GWL_STYLE) & WS_VISIBLE);
}

TEST_F(WindowTest, CreationAbortsWhenNcCreateOrCreateRefuses) {
  static UINT refuse;
  // One hook serves both rounds: WM_NCCREATE refuses with FALSE and WM_CREATE with -1.
  hook_ = [](HWND, UINT msg, WPARAM, LPARAM, LRESULT* out) {
    if (msg != refuse) return false;
    *out = msg == WM_NCCREATE ? FALSE : -1;
    return true;
  };
  for (UINT m : {static_cast<UINT>(WM_NCCREATE), static_cast<UINT>(WM_CREATE)}) {
    refuse = m;
    int before = plat_test_live_windows();
    log.clear();
    EXPECT_EQ(Top(WS_POPUP, 0, 0, 10, 10), nullptr);
    EXPECT_EQ(plat_test_live_windows(), before);
    // The log is read for all windows because a failed creation returns no handle to filter by.
    // Even a refused window ends with WM_NCDESTROY, where per-window data can be released.
    EXPECT_EQ(Msgs().back(), static_cast<UINT>(WM_NCDESTROY));
  }
}

TEST_F(WindowTest, UnknownClassAndChildWithoutParentFail) {
  // Cleared first, so that the code read afterwards comes from the failed creation.
  SetLastError(0);
  EXPECT_EQ(CreateWindowExA(0, "NoSuchClass", "", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CANNOT_FIND_WND_CLASS));
  EXPECT_EQ(CreateWindowExA(0, "Rec", "", WS_CHILD, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TLW_WITH_WSCHILD));
}

TEST_F(WindowTest, DefaultPositionsAndOverlappedStyle) {
  // Style 0 is WS_OVERLAPPED, and creation adds WS_CAPTION and WS_CLIPSIBLINGS to it.
  HWND ov = Top(0, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT);
  DWORD st = static_cast<DWORD>(GetWindowLongA(ov, GWL_STYLE));
  // WS_CAPTION consists of two bits, WS_BORDER and WS_DLGFRAME, so the whole mask is compared and
  // not just tested for non-zero.
  EXPECT_EQ(st & WS_CAPTION, static_cast<DWORD>(WS_CAPTION));
  EXPECT_TRUE(st & WS_CLIPSIBLINGS);
  RECT r;
  GetWindowRect(ov, &r);
  EXPECT_GT(r.right - r.left, 0);
  // CW_USEDEFAULT has a meaning only for overlapped windows; a popup gets position and size 0.
  HWND pop = Top(WS_POPUP, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT);
  GetWindowRect(pop, &r);
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.right, 0);
  EXPECT_FALSE(GetWindowLongA(pop, GWL_STYLE) & WS_CAPTION);
}

TEST_F(WindowTest, ParentAndOwnerAsGetParentReportsThem) {
  HWND owner = Top(WS_OVERLAPPED, 0, 0, 200, 200);
  HWND popup = Top(WS_POPUP, 0, 0, 50, 50, owner);
  HWND overlapped = Top(WS_OVERLAPPED, 0, 0, 150, 150, owner);
  HWND child = Child(owner, 3, 0, 0, 10, 10);
  EXPECT_EQ(GetParent(popup), owner);
  EXPECT_EQ(GetParent(overlapped), nullptr);  // owned, but not a popup
  EXPECT_EQ(GetWindow(overlapped, GW_OWNER), owner);
  EXPECT_EQ(GetParent(child), owner);
  EXPECT_EQ(GetParent(owner), nullptr);
  EXPECT_TRUE(IsChild(owner, child));
  // Ownership is not parentage: IsChild follows parent links only, though GetParent reports the
  // owner for a popup.
  EXPECT_FALSE(IsChild(owner, popup));
  EXPECT_EQ(GetAncestor(child, GA_ROOT), owner);
  EXPECT_EQ(GetDlgItem(owner, 3), child);
  EXPECT_EQ(GetDlgCtrlID(child), 3);
}

TEST_F(WindowTest, DestroySendsDestroyParentFirstAndNcDestroyChildFirst) {
  HWND owner = Top(WS_POPUP | WS_VISIBLE, 0, 0, 200, 200);
  HWND owned = Top(WS_POPUP, 0, 0, 20, 20, owner);
  HWND child = Child(owner, 1, 0, 0, 10, 10);
  SetTimer(owner, 1, 100, nullptr);
  log.clear();
  EXPECT_TRUE(DestroyWindow(owner));
  auto seq = Only({WM_DESTROY, WM_NCDESTROY});
  // The owned window is destroyed completely before the owner gets WM_DESTROY. The child still
  // exists at that moment, and is gone by the time the owner gets WM_NCDESTROY, so child access
  // belongs in WM_DESTROY.
  std::vector<std::pair<HWND, UINT>> want{{owned, WM_DESTROY},  {owned, WM_NCDESTROY}, {owner, WM_DESTROY},
                                          {child, WM_DESTROY},  {child, WM_NCDESTROY}, {owner, WM_NCDESTROY}};
  EXPECT_EQ(seq, want);
  EXPECT_FALSE(IsWindow(owner));
  EXPECT_FALSE(IsWindow(child));
  EXPECT_FALSE(IsWindow(owned));
  // The destroyed window's timer is gone: a wait now has nothing to do.
  MSG m;
  EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(WindowTest, StaleAndWrongKindHandlesAreRefusedHarmlessly) {
  HWND w = Top(WS_POPUP, 0, 0, 10, 10);
  DestroyWindow(w);
  // Created right after the destruction, when a reused slot would be most likely to give the same
  // handle value again.
  HWND again = Top(WS_POPUP, 0, 0, 10, 10);
  EXPECT_NE(again, w);  // never reused
  SetLastError(0);
  EXPECT_FALSE(ShowWindow(w, SW_SHOW));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
  // A live handle that is not a window, so the refusal must come from checking its kind and not
  // just its existence.
  HBRUSH brush = CreateSolidBrush(0);
  ASSERT_TRUE(brush);
  EXPECT_FALSE(ShowWindow(reinterpret_cast<HWND>(brush), SW_SHOW));  // a handle of another kind
  EXPECT_FALSE(IsWindow(reinterpret_cast<HWND>(static_cast<uintptr_t>(0x12345))));
  // A send to a dead window returns 0, the same as many real answers; PostMessage reports the
  // failure as FALSE.
  EXPECT_EQ(SendMessageA(w, WM_USER, 0, 0), 0);
  EXPECT_FALSE(PostMessageA(w, WM_USER, 0, 0));
  EXPECT_FALSE(DestroyWindow(w));
  EXPECT_EQ(GetWindowLongPtrA(w, GWL_STYLE), 0);
  DeleteObject(brush);
}

TEST_F(WindowTest, SubclassingReplacesTheProcedureAndCallWindowProcChains) {
  // Static because the replacement procedure is a captureless lambda. It forwards through saved,
  // which is set only after the exchange returns, so no message may reach the window in between.
  static WNDPROC saved;
  static int seen;
  HWND w = Top(WS_POPUP, 0, 0, 10, 10);
  WNDPROC sub = [](HWND h, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
    if (m == WM_USER + 1) {
      ++seen;
      // Adding 100 marks the result: the fixture's procedure answers 0, so the sender gets exactly
      // 100 if both procedures ran.
      return CallWindowProcA(saved, h, m, wp, lp) + 100;
    }
    return CallWindowProcA(saved, h, m, wp, lp);
  };
  seen = 0;
  saved = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(sub)));
  EXPECT_EQ(saved, &UserTest::Proc);
  log.clear();
  EXPECT_EQ(SendMessageA(w, WM_USER + 1, 0, 0), 100);
  EXPECT_EQ(seen, 1);
  EXPECT_EQ(Msgs(w), std::vector<UINT>{WM_USER + 1});  // the saved procedure still ran
  // The 32-bit form refuses pointer-sized slots.
  SetLastError(0);
  // 0 could also be a stored value, so the last error, cleared above, is what shows that the index
  // was refused.
  EXPECT_EQ(GetWindowLongA(w, GWL_WNDPROC), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_INDEX));
}

TEST_F(WindowTest, StyleChangesSendChangingAndChanged) {
  HWND w = Top(WS_POPUP, 0, 0, 10, 10);
  log.clear();
  // The whole style word is replaced, not merged, so WS_POPUP has to be repeated to keep it.
  SetWindowLongA(w, GWL_STYLE, static_cast<LONG>(WS_POPUP | WS_BORDER));
  EXPECT_EQ(Msgs(w), (std::vector<UINT>{WM_STYLECHANGING, WM_STYLECHANGED}));
  EXPECT_TRUE(GetWindowLongA(w, GWL_STYLE) & WS_BORDER);
}

TEST_F(WindowTest, TextAndClassNameTruncateToTheBuffer) {
  HWND w = Top(WS_POPUP, 0, 0, 10, 10);
  SetWindowTextA(w, "abcdef");
  char buf[4];
  // The size includes the terminator: 4 bytes hold "abc" and a null, and the return value counts
  // 3. The class name "Rec" is cut to "Re" by a size of 3 in the same way.
  EXPECT_EQ(GetWindowTextA(w, buf, 4), 3);
  EXPECT_STREQ(buf, "abc");
  // The length query is not limited by a buffer and still gives the full 6.
  EXPECT_EQ(GetWindowTextLengthA(w), 6);
  EXPECT_EQ(GetClassNameA(w, buf, 3), 2);
  EXPECT_STREQ(buf, "Re");
  // A size of 0 leaves no room even for a terminator, so the result is 0.
  EXPECT_EQ(GetWindowTextA(w, buf, 0), 0);
}

TEST_F(WindowTest, DesktopAndForeignWindowsBelongToAnotherThread) {
  HWND foreign = plat_test_create_foreign_window(RECT{0, 0, 50, 50});
  HWND mine = Top(WS_POPUP, 0, 0, 10, 10);
  EXPECT_EQ(GetWindowThreadProcessId(mine, nullptr), GetCurrentThreadId());
  EXPECT_NE(GetWindowThreadProcessId(foreign, nullptr), GetCurrentThreadId());
  EXPECT_NE(GetWindowThreadProcessId(GetDesktopWindow(), nullptr), GetCurrentThreadId());
  RECT r;
  GetWindowRect(GetDesktopWindow(), &r);
  EXPECT_EQ(r.right, 1024);
  EXPECT_EQ(r.bottom, 768);
  // Only the thread that created a window may destroy it.
  EXPECT_FALSE(DestroyWindow(foreign));
}

TEST_F(WindowTest, FindWindowExIconsAndClassBrushes) {
  HWND top = Top(WS_POPUP, 0, 0, 50, 50);
  HWND a = Child(top, 1, 0, 0, 5, 5);
  HWND b = Child(top, 2, 0, 0, 5, 5);
  SetWindowTextA(b, "second");
  EXPECT_EQ(FindWindowExA(top, nullptr, "Rec", nullptr), a);
  // The search starts after the child passed in, so a leads on to b, and starting after b finds
  // nothing. A null class or title matches anything.
  EXPECT_EQ(FindWindowExA(top, a, "Rec", nullptr), b);
  EXPECT_EQ(FindWindowExA(top, nullptr, nullptr, "second"), b);
  EXPECT_EQ(FindWindowExA(top, b, nullptr, nullptr), nullptr);
  EXPECT_EQ(FindWindowA("Rec", "top"), top);
  HICON icon = LoadIconA(nullptr, IDI_APPLICATION);
  // WM_SETICON returns the icon it replaces, which is none at first. The big and small icons are
  // separate, so the small one is still 0 below.
  EXPECT_EQ(SendMessageA(top, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon)), 0);
  EXPECT_EQ(reinterpret_cast<HICON>(SendMessageA(top, WM_GETICON, ICON_BIG, 0)), icon);
  EXPECT_EQ(SendMessageA(top, WM_GETICON, ICON_SMALL, 0), 0);
  // A class with a real brush deletes it when unregistered; not while it has windows.
  WNDCLASSA wc{};
  wc.lpfnWndProc = DefWindowProcA;
  wc.lpszClassName = "Brushed";
  // Once the registration succeeds the class owns this brush, so the test does not delete it.
  wc.hbrBackground = CreateSolidBrush(RGB(1, 2, 3));
  ASSERT_TRUE(RegisterClassA(&wc));
  EXPECT_FALSE(RegisterClassA(&wc));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_ALREADY_EXISTS));
  HWND bw = CreateWindowExA(0, "Brushed", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  // The window bw still uses the class, so the class and its brush have to stay until bw is
  // destroyed.
  EXPECT_FALSE(UnregisterClassA("Brushed", nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_HAS_WINDOWS));
  DestroyWindow(bw);
  EXPECT_TRUE(UnregisterClassA("Brushed", nullptr));
  // A type of 0 means that the handle no longer names a GDI object: the brush went with the class.
  EXPECT_EQ(GetObjectType(wc.hbrBackground), 0u);
}

TEST_F(WindowTest, GetWindowTextNeverReportsMoreThanTheBufferHolds) {
  hook_ = [](HWND, UINT msg, WPARAM, LPARAM, LRESULT* out) {
    if (msg != WM_GETTEXT) return false;
    *out = 1000;  // a procedure that answers nonsense and writes nothing
    return true;
  };
  HWND w = Top(WS_POPUP, 0, 0, 10, 10);
  char buf[8];
  // The answer of 1000 is cut to the 7 characters that fit beside a terminator in 8 bytes. The
  // hook writes nothing, so the null in the last byte comes from GetWindowText itself.
  EXPECT_EQ(GetWindowTextA(w, buf, sizeof buf), 7);
  EXPECT_EQ(buf[7], 0);
}

TEST_F(WindowTest, AHookMayUnhookItselfWhileItRuns) {
  // Static, so that the captureless hook can name its own handle.
  static HHOOK self;
  self = SetWindowsHookExA(
      WH_GETMESSAGE,
      [](int code, WPARAM wp, LPARAM lp) -> LRESULT {
        // The hook is removed while it is still running, so the hook list must survive losing the
        // entry in use.
        UnhookWindowsHookEx(self);
        return CallNextHookEx(nullptr, code, wp, lp);
      },
      nullptr, GetCurrentThreadId());
  ASSERT_TRUE(self);
  HWND w = Top(WS_POPUP, 0, 0, 10, 10);
  PostMessageA(w, WM_USER, 0, 0);
  // The first retrieval runs the hook and removes it, and the second goes through without it. Both
  // messages must still arrive.
  PostMessageA(w, WM_USER, 0, 0);
  Pump();
  EXPECT_EQ(Count(w, WM_USER), 2);
  // Fails because the hook has already removed itself.
  EXPECT_FALSE(UnhookWindowsHookEx(self));
}
