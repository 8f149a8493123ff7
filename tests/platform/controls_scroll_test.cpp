// Window scroll bars: clamping of range, page and position, and the message sequences of the
// user's arrow, trough and thumb actions.
#include "controls_fixture.h"

namespace {

// Pairs of request code and position, in order of arrival. It points at the running test's
// `scrolls`; when it is null, `ScrollTarget` hands scroll messages to `DefWindowProcA`.
std::vector<std::pair<int, int>>* g_scrolls = nullptr;

// Records scroll requests without acting on them, so the bar's own position stays put unless a
// test sets it. The position is a signed 16-bit half of `wp`, which is why the tests stay below
// 32768.
LRESULT CALLBACK ScrollTarget(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if ((msg == WM_VSCROLL || msg == WM_HSCROLL) && g_scrolls) {
    g_scrolls->push_back({LOWORD(wp), static_cast<SHORT>(HIWORD(wp))});
    return 0;
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}

// Reads SIF_TRACKPOS while SB_THUMBTRACK arrives.
WNDPROC g_track_saved = nullptr;
// -1 means that no SB_THUMBTRACK has arrived yet, as the drag itself yields a position of 0 or
// more.
int g_track_seen = -1;
// Stands in front of the window's own procedure during a drag. It asks for the track position
// inside the message, while the drag is still going on, and then passes every message on.
LRESULT CALLBACK ReadTrackPos(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_VSCROLL && LOWORD(wp) == SB_THUMBTRACK) {
    SCROLLINFO si{sizeof si, SIF_TRACKPOS, 0, 0, 0, 0, 0};
    GetScrollInfo(hwnd, SB_VERT, &si);
    g_track_seen = si.nTrackPos;
  }
  return CallWindowProcA(g_track_saved, hwnd, msg, wp, lp);
}

}  // namespace

class ScrollTest : public ControlsTest {
 protected:
  std::vector<std::pair<int, int>> scrolls;
  HWND target = nullptr;
  // The base class goes first because it creates `parent`, which `child` needs. Recording starts
  // after the window is made, so each test begins with an empty list.
  void SetUp() override {
    ControlsTest::SetUp();
    WNDCLASSA wc{};
    wc.lpfnWndProc = ScrollTarget;
    wc.lpszClassName = "ScrollTarget";
    RegisterClassA(&wc);
    target = child("ScrollTarget", "", WS_VSCROLL | WS_HSCROLL, 10, 10, 200, 150, 51);
    g_scrolls = &scrolls;
  }
  void TearDown() override {
    // Detached before the base class tears the windows down, as `scrolls` goes away with the
    // fixture.
    g_scrolls = nullptr;
    ControlsTest::TearDown();
  }
  // SIF_DISABLENOSCROLL keeps a bar that has nothing to scroll visible but disabled; otherwise it
  // would be hidden. The disabled cases depend on that.
  void set(int min, int max, int page, int pos) {
    SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL, min, max,
                  static_cast<UINT>(page), pos, 0};
    SetScrollInfo(target, SB_VERT, &si, TRUE);
  }
  SCROLLINFO get() {
    SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
    EXPECT_TRUE(GetScrollInfo(target, SB_VERT, &si));
    return si;
  }
};

// The page is clamped first, to at most max - min + 1, and the position then to max - (page - 1).
// With 1 to 30000 and a page of 3000 that is 30000 - 2999 = 27001. With a page of 0 nothing is
// taken off, so 250 becomes the maximum itself, 100.
TEST_F(ScrollTest, PositionIsClampedToTheRangeLessThePage) {
  struct Case {
    int min, max, page, pos;
    int expect_pos, expect_page;
    bool disabled;
  } cases[] = {
      {1, 30000, 3000, 15000, 15000, 3000, false},
      {1, 30000, 3000, 30000, 27001, 3000, false},  // max - (page - 1)
      {1, 30000, 3000, 0, 1, 3000, false},
      {1, 30000, 30000, 15000, 1, 30000, true},     // the page covers the range
      {1, 30000, 40000, 5, 1, 30000, true},         // a page is at most the range
      {0, 100, 0, 250, 100, 0, false},
  };
  for (const Case& c : cases) {
    set(c.min, c.max, c.page, c.pos);
    const SCROLLINFO si = get();
    EXPECT_EQ(si.nPos, c.expect_pos) << "page " << c.page << " pos " << c.pos;
    EXPECT_EQ(static_cast<int>(si.nPage), c.expect_page);
    PlatScrollState st;
    ASSERT_TRUE(plat_test_scroll_state(target, SB_VERT, &st));
    EXPECT_EQ(st.disabled, c.disabled);
  }
  set(1, 30000, 3000, 5000);
  // `SetScrollPos` returns the position before the call, while the new one is clamped just as in
  // `SetScrollInfo`.
  EXPECT_EQ(SetScrollPos(target, SB_VERT, 29000, TRUE), 5000);
  EXPECT_EQ(GetScrollPos(target, SB_VERT), 27001);
}

// The parent has no scroll bar style, and 7 names no bar. The horizontal bar of `target` was never
// set up by the fixture, so it shows the default range of 0 to 100.
TEST_F(ScrollTest, AWindowWithoutABarHasNoInfo) {
  SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
  EXPECT_FALSE(GetScrollInfo(parent, SB_VERT, &si));
  EXPECT_FALSE(GetScrollInfo(target, 7, &si));
  EXPECT_EQ(SetScrollInfo(nullptr, SB_VERT, &si, TRUE), 0);
  EXPECT_TRUE(GetScrollInfo(target, SB_HORZ, &si));  // the style gives a default bar
  EXPECT_EQ(si.nMin, 0);
  EXPECT_EQ(si.nMax, 100);
}

TEST_F(ScrollTest, UserActionsSendTheirSequences) {
  set(1, 30000, 3000, 100);
  // The position travels with the thumb messages alone; line, page and end requests carry 0. Three
  // arrow steps share a single SB_ENDSCROLL.
  ASSERT_TRUE(plat_test_scroll_arrow(target, SB_VERT, 3));
  EXPECT_EQ(scrolls, (std::vector<std::pair<int, int>>{
                         {SB_LINEDOWN, 0}, {SB_LINEDOWN, 0}, {SB_LINEDOWN, 0}, {SB_ENDSCROLL, 0}}));
  scrolls.clear();
  ASSERT_TRUE(plat_test_scroll_page(target, SB_VERT, -1));
  EXPECT_EQ(scrolls, (std::vector<std::pair<int, int>>{{SB_PAGEUP, 0}, {SB_ENDSCROLL, 0}}));
  scrolls.clear();
  // The second point lies past the last reachable position and is reported as 27001, both while
  // tracking and on release.
  ASSERT_TRUE(plat_test_scroll_drag(target, SB_VERT, {10000, 29999}));
  EXPECT_EQ(scrolls, (std::vector<std::pair<int, int>>{{SB_THUMBTRACK, 10000},
                                                       {SB_THUMBTRACK, 27001},
                                                       {SB_THUMBPOSITION, 27001},
                                                       {SB_ENDSCROLL, 0}}));
  EXPECT_EQ(get().nPos, 100);  // the bar moves only when its owner sets the position
}

TEST_F(ScrollTest, TrackPosIsReportedWhileDragging) {
  set(0, 100, 10, 5);
  // The sequence doesn't matter here, so recording is switched off.
  g_scrolls = nullptr;
  // The call returns the procedure it replaces, which `ReadTrackPos` needs to pass messages on.
  g_track_saved = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(target, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ReadTrackPos)));
  ASSERT_TRUE(plat_test_scroll_drag(target, SB_VERT, {40}));
  EXPECT_EQ(g_track_seen, 40);
  EXPECT_EQ(get().nTrackPos, 5);  // after the drag it is the position again
}

// A page of 30000 covers 1 to 30000 completely, so there is nowhere to scroll and the bar refuses
// the actions.
TEST_F(ScrollTest, ADisabledBarSendsNothing) {
  set(1, 30000, 30000, 1);
  EXPECT_FALSE(plat_test_scroll_arrow(target, SB_VERT, 1));
  EXPECT_FALSE(plat_test_scroll_drag(target, SB_VERT, {100}));
  EXPECT_TRUE(scrolls.empty());
}

TEST_F(ScrollTest, ClicksOnTheBarGoThroughTheInputPath) {
  set(0, 100, 10, 50);
  RECT cr;
  GetClientRect(target, &cr);
  const int bar = GetSystemMetrics(SM_CXVSCROLL);
  // The bar lies outside the client area, just right of `cr.right`. It ends level with the client
  // area because the horizontal bar runs below it, so half a button up from the bottom hits the
  // down arrow.
  POINT down_arrow = at(target, cr.right + bar / 2, cr.bottom - bar / 2);
  plat_test_click(down_arrow.x, down_arrow.y);
  plat_test_pump();
  EXPECT_EQ(scrolls, (std::vector<std::pair<int, int>>{{SB_LINEDOWN, 0}, {SB_ENDSCROLL, 0}}));
  scrolls.clear();
  // Keeps the next click from being taken as a double click.
  plat_test_advance_clock(GetDoubleClickTime() + 1);
  // The top arrow is `bar` high, so two pixels further down is the start of the trough. Position
  // 50 keeps the thumb well away from it.
  POINT trough = at(target, cr.right + bar / 2, bar + 2);  // above the thumb, in the middle
  plat_test_click(trough.x, trough.y);
  plat_test_pump();
  EXPECT_EQ(scrolls, (std::vector<std::pair<int, int>>{{SB_PAGEUP, 0}, {SB_ENDSCROLL, 0}}));
}

TEST_F(ScrollTest, DraggingTheThumbWithTheMouseTracksUntilRelease) {
  set(0, 100, 10, 0);
  RECT cr;
  GetClientRect(target, &cr);
  const int bar = GetSystemMetrics(SM_CXVSCROLL);
  const POINT thumb = at(target, cr.right + bar / 2, bar + 3);  // the thumb sits at the top
  plat_test_mouse_down(0, thumb.x, thumb.y);
  plat_test_mouse_move(thumb.x, thumb.y + 30);
  // The pointer leaves the window, but tracking goes on and stops at 100 - (10 - 1) = 91.
  plat_test_mouse_move(thumb.x, thumb.y + 1000);  // far past the end
  plat_test_mouse_up(0, thumb.x, thumb.y + 1000);
  plat_test_pump();
  // Fatal on a mismatch, since the elements are read by index below.
  ASSERT_EQ(scrolls.size(), 4u);
  EXPECT_EQ(scrolls[0].first, SB_THUMBTRACK);
  // The 30 pixel move must land strictly between the two ends; the exact value depends on the size
  // of the bar.
  EXPECT_GT(scrolls[0].second, 0);
  EXPECT_LT(scrolls[0].second, 91);
  EXPECT_EQ(scrolls[1], (std::pair<int, int>{SB_THUMBTRACK, 91}));  // max - (page - 1)
  EXPECT_EQ(scrolls[2], (std::pair<int, int>{SB_THUMBPOSITION, 91}));
  EXPECT_EQ(scrolls[3], (std::pair<int, int>{SB_ENDSCROLL, 0}));
  // The release of the button must also give up the mouse capture.
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(get().nPos, 0);  // the owner did not set it
}

TEST_F(ScrollTest, RedrawingABarLeavesTheClientAreaAlone) {
  set(0, 100, 10, 0);
  // Gets the first paints out of the way, so that a WM_PAINT in the trace can come from the later
  // change alone.
  plat_test_pump();
  RECT cr;
  GetClientRect(target, &cr);
  const int bar = GetSystemMetrics(SM_CXVSCROLL);
  const POINT top = at(target, cr.right + bar / 2, bar + 3);
  // Just above the bottom arrow: trough while the position is 0, thumb once it is 91.
  const POINT bottom = at(target, cr.right + bar / 2, cr.bottom - bar - 3);
  RECT wr;
  GetWindowRect(target, &wr);
  // The trough is a checkerboard, the thumb a plain face: neighbours differ only in the trough.
  auto trough = [&](POINT p) {
    // The picture is indexed from the window's corner, so the window rectangle's origin is
    // subtracted from the screen point.
    const PlatPixels px = plat_test_window_pixels(target, true);
    return px.at(p.x - wr.left, p.y - wr.top) != px.at(p.x - wr.left + 1, p.y - wr.top);
  };
  EXPECT_FALSE(trough(top));
  EXPECT_TRUE(trough(bottom));
  plat_test_trace_start();
  set(0, 100, 10, 91);
  plat_test_pump();
  // The bar is outside the client area, so moving its thumb must not make the window repaint its
  // contents.
  for (const PlatTraceEntry& e : plat_test_trace()) EXPECT_FALSE(e.hwnd == target && e.message == WM_PAINT);
  EXPECT_TRUE(trough(top));  // the thumb moved to the bottom
  EXPECT_FALSE(trough(bottom));
}
