// tooltips_class32: the tool list, and the tip a resting pointer brings up over a tool window.
#include "controls_fixture.h"

// The fixture gives each test a new tooltip window and one push button to serve as its tool. A
// test builds a record with info(), sends it to the tip, moves the pointer and the test clock with
// hover(), and reads the control's own view back through state(). The base SetUp runs first
// because the button is created by its child() helper.
class TooltipTest : public ControlsTest {
 protected:
  HWND tip = nullptr;
  HWND tool = nullptr;
  void SetUp() override {
    ControlsTest::SetUp();
    tip = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, TTS_ALWAYSTIP, CW_USEDEFAULT,
                          CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(tip, nullptr);
    tool = child("BUTTON", "tool", BS_PUSHBUTTON, 20, 20, 80, 30, 51);
  }
  // The toolkit's record: the older size, id is the window, watched by the control itself.
  TTTOOLINFOA info(const char* text) {
    TTTOOLINFOA ti{};
    ti.cbSize = TTTOOLINFOA_V2_SIZE;
    ti.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    ti.uId = reinterpret_cast<UINT_PTR>(tool);
    ti.lpszText = const_cast<char*>(text);
    return ti;
  }
  PlatTooltipState state() {
    PlatTooltipState st;
    EXPECT_TRUE(plat_test_tooltip_state(tip, &st));
    return st;
  }
  // The first pump lets the move be handled before time passes, and the second delivers whatever
  // fell due meanwhile. With 0 ms it is just a move.
  void hover(HWND over, int ms) {
    const POINT p = at(over, 5, 5);
    plat_test_mouse_move(p.x, p.y);
    plat_test_pump();
    plat_test_advance_clock(static_cast<DWORD>(ms));
    plat_test_pump();
  }
};

TEST_F(TooltipTest, ItIsAnInactiveTopmostPopup) {
  const LONG style = GetWindowLongA(tip, GWL_STYLE);
  EXPECT_TRUE(style & WS_POPUP);
  // WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME. Comparing with the whole mask lets a tip
  // with a plain border pass.
  EXPECT_FALSE((style & WS_CAPTION) == WS_CAPTION);
  EXPECT_TRUE(GetWindowLongA(tip, GWL_EXSTYLE) & WS_EX_TOPMOST);
  EXPECT_FALSE(IsWindowVisible(tip));
}

TEST_F(TooltipTest, ToolsAddUpdateAndDelete) {
  const LONG_PTR proc = GetWindowLongPtrA(tool, GWLP_WNDPROC);
  TTTOOLINFOA ti = info("first");
  ASSERT_TRUE(SendMessageA(tip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&ti)));
  ASSERT_TRUE(SendMessageA(tip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&ti)));  // a second one
  EXPECT_EQ(SendMessageA(tip, TTM_GETTOOLCOUNT, 0, 0), 2);
  EXPECT_EQ(GetWindowLongPtrA(tool, GWLP_WNDPROC), proc);  // watched, not subclassed
  ti.lpszText = const_cast<char*>("second");
  SendMessageA(tip, TTM_UPDATETIPTEXTA, 0, reinterpret_cast<LPARAM>(&ti));
  PlatTooltipState st = state();
  ASSERT_EQ(st.tools.size(), 2u);
  EXPECT_EQ(st.tools[0].text, "second");  // the first match only
  EXPECT_EQ(st.tools[1].text, "first");
  char buf[80] = {0};
  // TTM_GETTEXTA writes through lpszText, so this record is built around a writable buffer instead
  // of a literal.
  TTTOOLINFOA q = info(buf);
  SendMessageA(tip, TTM_GETTEXTA, 0, reinterpret_cast<LPARAM>(&q));
  EXPECT_STREQ(buf, "second");
  SendMessageA(tip, TTM_DELTOOLA, 0, reinterpret_cast<LPARAM>(&ti));
  EXPECT_EQ(SendMessageA(tip, TTM_GETTOOLCOUNT, 0, 0), 1);
  // The copy is a valid record apart from its size, so the size alone explains the refusal.
  TTTOOLINFOA tiny = ti;
  tiny.cbSize = 8;  // too small for any layout
  EXPECT_FALSE(SendMessageA(tip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tiny)));
}

TEST_F(TooltipTest, RestingPointerShowsTheTipAfterTheInitialDelay) {
  TTTOOLINFOA ti = info("line one\r\nline two");
  SendMessageA(tip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&ti));
  // The tip is still hidden at 400 ms and up at 400 + 100 = 500 ms, which brackets the initial
  // delay.
  hover(tool, 400);
  EXPECT_FALSE(state().shown);
  plat_test_advance_clock(100);
  plat_test_pump();
  PlatTooltipState st = state();
  ASSERT_TRUE(st.shown);
  EXPECT_EQ(st.lines, std::vector<std::string>{"line oneline two"});  // one line without a width
  EXPECT_TRUE(IsWindowVisible(tip));
  // A click hides it.
  click(tool, 5, 5);
  EXPECT_FALSE(state().shown);
}

TEST_F(TooltipTest, AMaximumWidthHonoursLineBreaks) {
  TTTOOLINFOA ti = info("line one\r\nline two");
  SendMessageA(tip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&ti));
  // 3000 leaves ample room for both lines, so the split comes from the line break and not from
  // wrapping.
  SendMessageA(tip, TTM_SETMAXTIPWIDTH, 0, 3000);
  hover(tool, 500);
  const PlatTooltipState st = state();
  ASSERT_TRUE(st.shown);
  EXPECT_EQ(st.lines, (std::vector<std::string>{"line one", "line two"}));
  RECT rc;
  GetWindowRect(tip, &rc);
  EXPECT_GT(rc.bottom - rc.top, 2 * 10);  // two rows of text
  hover(parent, 0);  // leaving the tool hides it
  EXPECT_FALSE(state().shown);
}

TEST_F(TooltipTest, HiddenOrInactiveTipsKeepTheirTools) {
  TTTOOLINFOA ti = info("text");
  SendMessageA(tip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&ti));
  hover(tool, 500);
  ASSERT_TRUE(state().shown);
  ShowWindow(tip, SW_HIDE);
  EXPECT_FALSE(state().shown);
  EXPECT_EQ(state().tools.size(), 1u);
  SendMessageA(tip, TTM_ACTIVATE, FALSE, 0);
  // The pointer leaves the tool first, so that the next hover is a new entry. The 600 ms there
  // exceed the 500 ms that showed the tip above, so a tip that stays away is due to the
  // deactivation.
  hover(parent, 10);
  hover(tool, 600);
  EXPECT_FALSE(state().shown);
  SendMessageA(tip, TTM_ACTIVATE, TRUE, 0);
  hover(parent, 10);
  hover(tool, 600);
  EXPECT_TRUE(state().shown);  // the old text again
}
