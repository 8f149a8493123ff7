// The controls under the dialog manager: what their WM_GETDLGCODE answers make Tab, arrows and
// Space do in a dialog.
#include "controls_fixture.h"

// WS_EX_CONTROLPARENT marks the parent as a container whose children take part in dialog
// navigation.
class DialogControlsTest : public ControlsTest {
 protected:
  void SetUp() override {
    // The base set-up goes first because the next line needs the parent window. The new bit is
    // added to the styles already there.
    ControlsTest::SetUp();
    SetWindowLongA(parent, GWL_EXSTYLE, GetWindowLongA(parent, GWL_EXSTYLE) | WS_EX_CONTROLPARENT);
  }
};

// WS_GROUP on r1 opens the group and WS_GROUP on the push button ends it, so Down can only go from
// r1 to r2. Reaching r2 also checks it, clears r1 and sends a single click notification.
TEST_F(DialogControlsTest, ArrowsMoveThroughARadioGroupCheckingAsTheyGo) {
  HWND r1 = child("BUTTON", "a", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 10, 10, 80, 20, 51);
  HWND r2 = child("BUTTON", "b", BS_AUTORADIOBUTTON, 10, 30, 80, 20, 52);
  HWND after = child("BUTTON", "next", BS_PUSHBUTTON | WS_GROUP | WS_TABSTOP, 10, 60, 80, 20, 53);
  SendMessageA(r1, BM_SETCHECK, BST_CHECKED, 0);
  SetFocus(r1);
  log.clear();
  key(VK_DOWN);
  EXPECT_EQ(GetFocus(), r2);
  EXPECT_EQ(SendMessageA(r2, BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(SendMessageA(r1, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  EXPECT_EQ(codes(r2), std::vector<int>{BN_CLICKED});
  // Tab leaves the group from r2 even though r2 has no WS_TABSTOP itself.
  key(VK_TAB);
  EXPECT_EQ(GetFocus(), after);
}

// The edit claims the arrow keys for itself but not Tab. Left therefore moves the caret from 3 to
// 2, and with two tab stops in the parent the second Tab wraps round to the edit.
TEST_F(DialogControlsTest, TabLeavesAnEditButArrowsStayInIt) {
  HWND e = child("EDIT", "abc", ES_AUTOHSCROLL | WS_TABSTOP, 10, 10, 100, 20, 51);
  HWND b = child("BUTTON", "ok", BS_PUSHBUTTON | WS_TABSTOP, 10, 40, 80, 20, 52);
  SetFocus(e);
  SendMessageA(e, EM_SETSEL, 3, 3);
  key(VK_LEFT);
  EXPECT_EQ(GetFocus(), e);
  PlatEditState st;
  ASSERT_TRUE(plat_test_edit_state(e, &st));
  EXPECT_EQ(st.caret, 2);
  key(VK_TAB);
  EXPECT_EQ(GetFocus(), b);
  key(VK_TAB);  // back into the edit: it answers DLGC_HASSETSEL, so all is selected
  EXPECT_EQ(GetFocus(), e);
  ASSERT_TRUE(plat_test_edit_state(e, &st));
  EXPECT_EQ(st.sel_start, 0);
  EXPECT_EQ(st.sel_end, 3);
}

// One press must toggle once and notify once. A second toggle would leave the box unchecked, and a
// second BN_CLICKED would break the exact comparison.
TEST_F(DialogControlsTest, SpaceOnAFocusedCheckBoxInADialog) {
  HWND c = child("BUTTON", "c", BS_AUTOCHECKBOX | WS_TABSTOP, 10, 10, 80, 20, 51);
  SetFocus(c);
  key(VK_SPACE);
  EXPECT_EQ(SendMessageA(c, BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(codes(c), std::vector<int>{BN_CLICKED});
}
