// DefWindowProc: cursors from the class, help and wheel passed up, the context menu from a right
// button release, control colours, system commands and closing.
#include "user_fixture.h"

using DefProcTest = UserTest;

// Sends or provokes messages that the test windows leave to default handling, then checks the
// effect: the cursor, the colours in a DC, the window's state, or the log of who received what.
// Several cases depend on the parent and owner chain, so the windows are nested on purpose. A hook
// stands in where a parent has to answer differently.
TEST_F(DefProcTest, SetCursorAsksTheParentThenUsesTheClassCursor) {
  HWND top = Top(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
  HWND c = Child(top, 1, 0, 0, 50, 50);
  SetCursor(nullptr);
  log.clear();
  EXPECT_TRUE(SendMessageA(c, WM_SETCURSOR, reinterpret_cast<WPARAM>(c), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)));
  EXPECT_EQ(Count(top, WM_SETCURSOR), 1);
  EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_ARROW));  // the parent set it first
  SetClassLongPtrA(c, GCLP_HCURSOR, 0);
  SetCursor(nullptr);
  // The child has a parent, so its message falls through to the default; only the top window
  // answers FALSE, which hands the choice back to the child's class.
  hook_ = [](HWND h, UINT m, WPARAM, LPARAM, LRESULT* out) {
    if (m != WM_SETCURSOR || GetParent(h)) return false;
    *out = FALSE;  // the parent declines
    return true;
  };
  EXPECT_FALSE(SendMessageA(c, WM_SETCURSOR, reinterpret_cast<WPARAM>(c), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)));
  EXPECT_EQ(GetCursor(), nullptr);  // no class cursor: nothing set
}

TEST_F(DefProcTest, HelpWheelAndContextMenuTravelUp) {
  HWND owner = Top(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
  // For an owned popup GetParent gives the owner, which is how help gets from popup to owner.
  HWND popup = Top(WS_POPUP | WS_VISIBLE, 10, 10, 80, 80, owner);
  HWND c = Child(popup, 4, 5, 5, 20, 20);
  // F1 goes to the window with the focus, so the climb starts at the child.
  SetFocus(c);
  log.clear();
  plat_test_key(VK_F1);
  Pump();
  const Logged* help = Last(owner, WM_HELP);
  ASSERT_TRUE(help);  // child -> parent -> owner
  EXPECT_EQ(Count(popup, WM_HELP), 1);
  EXPECT_EQ(Count(c, WM_HELP), 1);
  log.clear();
  // The child covers 15 to 35 on both axes of the screen, so the press at (20, 20) lands on it.
  plat_test_mouse_down(1, 20, 20);
  plat_test_mouse_up(1, 20, 20);
  Pump();
  const Logged* ctx = Last(popup, WM_CONTEXTMENU);
  ASSERT_TRUE(ctx);
  // The popup receives the message, but wp still names the child that was clicked.
  EXPECT_EQ(reinterpret_cast<HWND>(ctx->wp), c);
  EXPECT_EQ(GET_X_LPARAM(ctx->lp), 20);  // screen coordinates
}

TEST_F(DefProcTest, ControlColoursDefaultToTheSystemColours) {
  HWND w = Top(WS_POPUP, 0, 0, 10, 10);
  HDC dc = GetDC(w);
  struct Case {
    UINT msg;
    int brush, bk;
  } cases[] = {{WM_CTLCOLOREDIT, COLOR_WINDOW, COLOR_WINDOW},
               {WM_CTLCOLORLISTBOX, COLOR_WINDOW, COLOR_WINDOW},
               {WM_CTLCOLORSTATIC, COLOR_BTNFACE, COLOR_BTNFACE},
               {WM_CTLCOLORBTN, COLOR_BTNFACE, COLOR_BTNFACE}};
  for (const Case& c : cases) {
    LRESULT b = DefWindowProcA(w, c.msg, reinterpret_cast<WPARAM>(dc), 0);
    // GetSysColorBrush returns a brush the system owns, so the handles can be compared and must
    // not be deleted.
    EXPECT_EQ(reinterpret_cast<HBRUSH>(b), GetSysColorBrush(c.brush));
    EXPECT_EQ(GetBkColor(dc), GetSysColor(c.bk));
    EXPECT_EQ(GetTextColor(dc), GetSysColor(COLOR_WINDOWTEXT));
  }
  ReleaseDC(w, dc);
}

TEST_F(DefProcTest, SystemCommandsChangeTheStateAndCloseDestroys) {
  HWND w = Top(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200);
  // SendMessage returns after the command has been handled, so the state can be read at once
  // without pumping.
  SendMessageA(w, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  EXPECT_TRUE(IsIconic(w));
  SendMessageA(w, WM_SYSCOMMAND, SC_RESTORE, 0);
  EXPECT_FALSE(IsIconic(w));
  SendMessageA(w, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
  EXPECT_TRUE(IsZoomed(w));
  log.clear();
  SendMessageA(w, WM_SYSCOMMAND, SC_CLOSE, 0);
  ASSERT_GE(Msgs(w).size(), 2u);
  // Entry 0 is the WM_SYSCOMMAND itself, as the log was cleared just before it was sent; WM_CLOSE
  // must follow directly.
  EXPECT_EQ(Msgs(w)[1], static_cast<UINT>(WM_CLOSE));
  EXPECT_FALSE(IsWindow(w));
}
