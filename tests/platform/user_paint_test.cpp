// Painting: update regions and erasing, BeginPaint clipping, clipping of children and siblings
// on the shared top-level surface, persistent DCs and the non-client frame.
#include "user_fixture.h"

namespace {
// A COLORREF is laid out as 0x00BBGGRR, so the red below has its 0xFF in the lowest byte.
constexpr COLORREF kFace = 0xC0C0C0;  // COLOR_BTNFACE, the test classes' background
constexpr COLORREF kRed = 0x0000FF;
// State for the paint hook, kept in static members because the hook lambda captures nothing. Tests
// switch painting on only after the first Pump has laid down the face colour.
struct Painter {
  static inline COLORREF fill = kRed;
  static inline bool enabled = false;
};
}  // namespace

// Adds a WM_PAINT answer to the fixture: when enabled, a window fills its whole client area with
// one colour, so a pixel that keeps the face colour shows where clipping held the fill back.
class PaintTest : public UserTest {
 protected:
  void SetUp() override {
    UserTest::SetUp();
    // Static members outlive a single test, so the switch is reset before each one.
    Painter::enabled = false;
    hook_ = [](HWND h, UINT msg, WPARAM, LPARAM, LRESULT* out) {
      // Returning false leaves the message to the normal handling. Control id 77 marks windows
      // that keep the default painting even while the painter is on.
      if (msg != WM_PAINT || !Painter::enabled || GetDlgCtrlID(h) == 77) return false;
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, &ps);
      RECT rc;
      GetClientRect(h, &rc);
      HBRUSH b = CreateSolidBrush(Painter::fill);
      // The fill covers the full client rectangle and not ps.rcPaint, so limiting it is left
      // entirely to the DC's clip region.
      FillRect(dc, &rc, b);
      DeleteObject(b);
      EndPaint(h, &ps);
      *out = 0;
      return true;
    };
  }
};

TEST_F(PaintTest, EraseComesOnlyWithAnErasingInvalidation) {
  HWND w = Top(WS_POPUP | WS_VISIBLE, 0, 0, 40, 30);
  Pump();
  EXPECT_EQ(plat_test_window_pixels(w).at(5, 5), kFace);  // erased with the class brush
  log.clear();
  // With FALSE the region is marked for painting but not for erasing, so WM_PAINT comes without
  // WM_ERASEBKGND.
  InvalidateRect(w, nullptr, FALSE);
  Pump();
  EXPECT_EQ(Count(w, WM_PAINT), 1);
  EXPECT_EQ(Count(w, WM_ERASEBKGND), 0);
  log.clear();
  InvalidateRect(w, nullptr, TRUE);
  UpdateWindow(w);  // synchronous
  EXPECT_EQ(Count(w, WM_PAINT), 1);
  EXPECT_EQ(Count(w, WM_ERASEBKGND), 1);
  log.clear();
  UpdateWindow(w);  // nothing left to paint
  EXPECT_EQ(Count(w, WM_PAINT), 0);
}

TEST_F(PaintTest, BeginPaintClipsToTheUpdateRegion) {
  HWND w = Top(WS_POPUP | WS_VISIBLE, 0, 0, 40, 30);
  Pump();
  Painter::enabled = true;
  // Right and bottom are exclusive, so the region covers 10 to 19 on both axes: (15,15) is inside,
  // while (5,5) and (25,15) are outside.
  RECT part{10, 10, 20, 20};
  InvalidateRect(w, &part, FALSE);
  Pump();
  PlatPixels px = plat_test_window_pixels(w);
  EXPECT_EQ(px.at(15, 15), kRed);
  EXPECT_EQ(px.at(5, 5), kFace);
  EXPECT_EQ(px.at(25, 15), kFace);
}

TEST_F(PaintTest, ParentsClipTheirChildrenOnlyWithClipChildren) {
  for (bool clip : {true, false}) {
    HWND top = Top(WS_POPUP | WS_VISIBLE | (clip ? WS_CLIPCHILDREN : 0), 0, 0, 60, 40);
    HWND child = Child(top, 77, 10, 10, 20, 20);  // keeps the default (face) painting
    Pump();
    Painter::enabled = true;
    InvalidateRect(top, nullptr, FALSE);
    // Takes the child out of the painting, so it cannot redraw its face colour over the parent's
    // fill. The pixel at (15,15) then shows only what the parent did: face if the child was
    // clipped out, red if not.
    ValidateRect(child, nullptr);
    UpdateWindow(top);
    // Switched off again so that the next round's first Pump lays down the face colour.
    Painter::enabled = false;
    PlatPixels px = plat_test_window_pixels(top);
    EXPECT_EQ(px.at(5, 5), kRed);
    EXPECT_EQ(px.at(15, 15), clip ? kFace : kRed) << clip;
    (void)child;
    DestroyWindow(top);
  }
}

TEST_F(PaintTest, SiblingsClipEachOtherWithClipSiblings) {
  HWND top = Top(WS_POPUP | WS_VISIBLE, 0, 0, 60, 40);
  HWND upper = Child(top, 77, 0, 0, 30, 30);                        // first: top of the z-order
  // upper covers x 0 to 29 and lower covers 20 to 49. They overlap at 20 to 29, so x 25 probes the
  // shared strip and x 40 a part that belongs to lower alone.
  HWND lower = Child(top, 2, 20, 0, 30, 30, WS_VISIBLE | WS_CLIPSIBLINGS);
  Pump();
  Painter::enabled = true;
  InvalidateRect(lower, nullptr, FALSE);
  UpdateWindow(lower);
  PlatPixels px = plat_test_window_pixels(top);
  EXPECT_EQ(px.at(25, 5), kFace);  // under the upper sibling
  EXPECT_EQ(px.at(40, 5), kRed);
  (void)upper;
}

TEST_F(PaintTest, OwnDcClassesKeepOnePersistentDc) {
  Register("OwnDc", CS_OWNDC);
  HWND w = Top(WS_POPUP | WS_VISIBLE, 0, 0, 40, 30, nullptr, 0, "OwnDc");
  HDC a = GetDC(w);
  // The white pen serves as a marker: it is still selected after ReleaseDC and a new GetDC only if
  // the DC keeps its state.
  HGDIOBJ pen = SelectObject(a, GetStockObject(WHITE_PEN));
  ReleaseDC(w, a);
  HDC b = GetDC(w);
  EXPECT_EQ(a, b);
  EXPECT_EQ(GetCurrentObject(b, OBJ_PEN), GetStockObject(WHITE_PEN));
  // The DC outlives ReleaseDC, so the original pen has to be put back by hand.
  SelectObject(b, pen);
  ReleaseDC(w, b);
  InvalidateRect(w, nullptr, FALSE);
  PAINTSTRUCT ps;
  EXPECT_EQ(BeginPaint(w, &ps), a);
  EndPaint(w, &ps);
  // A class without CS_OWNDC is the contrast: GetDC adds one DC to the count and ReleaseDC takes
  // it away again.
  HWND plain = Top(WS_POPUP, 0, 0, 10, 10);
  int before = plat_test_gdi_objects(OBJ_DC);
  HDC c = GetDC(plain);
  EXPECT_EQ(plat_test_gdi_objects(OBJ_DC), before + 1);
  ReleaseDC(plain, c);
  EXPECT_EQ(plat_test_gdi_objects(OBJ_DC), before);
}

TEST_F(PaintTest, TheFrameShowsACaptionInTheActiveColour) {
  HWND w = Top(WS_OVERLAPPED | WS_SYSMENU | WS_VISIBLE, 0, 0, 120, 80);
  Pump();
  PlatPixels px = plat_test_window_pixels(w, true);
  // Skips the top frame and goes two pixels into the caption. The x of 60 is the middle of the
  // 120-pixel window.
  int y = GetSystemMetrics(SM_CYDLGFRAME) + 2;
  EXPECT_EQ(px.at(60, y), GetSysColor(COLOR_ACTIVECAPTION));
  // Showing another top-level window takes the activation away, which changes the first caption's
  // colour. The pixels are fetched anew after the Pump.
  HWND other = Top(WS_POPUP | WS_VISIBLE, 300, 0, 20, 20);
  Pump();
  px = plat_test_window_pixels(w, true);
  EXPECT_EQ(px.at(60, y), GetSysColor(COLOR_INACTIVECAPTION));
  (void)other;
}

TEST_F(PaintTest, TheCaretHidesDuringPaintingAndCountsNesting) {
  HWND w = Top(WS_POPUP | WS_VISIBLE, 0, 0, 40, 30);
  Pump();
  bool visible = true;
  EXPECT_FALSE(plat_test_caret(nullptr, nullptr, nullptr, &visible));
  ASSERT_TRUE(CreateCaret(w, nullptr, 1, 13));
  EXPECT_TRUE(plat_test_caret(nullptr, nullptr, nullptr, &visible));
  EXPECT_FALSE(visible);  // created hidden
  ShowCaret(w);
  SetCaretPos(7, 3);
  HWND owner = nullptr;
  POINT pos{};
  SIZE size{};
  plat_test_caret(&owner, &pos, &size, &visible);
  EXPECT_EQ(owner, w);
  EXPECT_EQ(pos.x, 7);
  EXPECT_EQ(size.cy, 13);
  EXPECT_TRUE(visible);
  InvalidateRect(w, nullptr, FALSE);
  PAINTSTRUCT ps;
  // BeginPaint hides a shown caret in the window and EndPaint brings it back, so painting cannot
  // draw over it.
  BeginPaint(w, &ps);
  plat_test_caret(nullptr, nullptr, nullptr, &visible);
  EXPECT_FALSE(visible);
  EndPaint(w, &ps);
  plat_test_caret(nullptr, nullptr, nullptr, &visible);
  EXPECT_TRUE(visible);
  // Hides add up: two hides and one show leave one hide outstanding.
  HideCaret(w);
  HideCaret(w);
  ShowCaret(w);
  plat_test_caret(nullptr, nullptr, nullptr, &visible);
  EXPECT_FALSE(visible);  // hidden twice, shown once
  POINT p;
  EXPECT_TRUE(GetCaretPos(&p));
  EXPECT_EQ(p.y, 3);
  // The caret goes with the window that owns it, so the query reports none afterwards.
  DestroyWindow(w);
  EXPECT_FALSE(plat_test_caret(nullptr, nullptr, nullptr, nullptr));
}

TEST_F(PaintTest, DrawIconMasksThenInvertsTheColourBitmap) {
  HWND w = Top(WS_POPUP | WS_VISIBLE, 0, 0, 40, 30);
  Pump();
  // 2x1 icon: left pixel transparent (mask 1, colour black), right opaque red (mask 0).
  const BYTE mask_rows[2] = {0x80, 0x00};  // one word-aligned row, first pixel in the high bit
  HBITMAP mask = CreateBitmap(2, 1, 1, 1, mask_rows);
  HDC screen = GetDC(nullptr);
  HBITMAP color = CreateCompatibleBitmap(screen, 2, 1);
  HDC mem = CreateCompatibleDC(screen);
  HGDIOBJ old = SelectObject(mem, color);
  SetPixel(mem, 0, 0, RGB(0, 0, 0));
  SetPixel(mem, 1, 0, RGB(255, 0, 0));
  // The bitmap must be deselected before it is used for the icon or deleted, as a bitmap can be
  // selected into only one DC and cannot be deleted while it is.
  SelectObject(mem, old);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
  ICONINFO ii{TRUE, 0, 0, mask, color};
  HICON icon = CreateIconIndirect(&ii);
  ASSERT_TRUE(icon);
  DeleteObject(mask);  // the icon has its own copies
  DeleteObject(color);
  HDC dc = GetDC(w);
  EXPECT_TRUE(DrawIcon(dc, 5, 5, icon));
  ReleaseDC(w, dc);
  PlatPixels px = plat_test_window_pixels(w);
  // The screen is ANDed with the mask and then XORed with the colour. Left: 0xC0C0C0 AND all ones,
  // XOR 0, keeps the face. Right: AND 0 clears the pixel, and XOR 0x0000FF makes it red.
  EXPECT_EQ(px.at(5, 5), kFace);
  EXPECT_EQ(px.at(6, 5), RGB(255, 0, 0));
  ICONINFO got{};
  ASSERT_TRUE(GetIconInfo(icon, &got));
  EXPECT_TRUE(got.fIcon);
  EXPECT_TRUE(DeleteObject(got.hbmMask));  // copies for the caller
  EXPECT_TRUE(DeleteObject(got.hbmColor));
  // Counted after the caller's two copies are deleted, so the drop of 2 is the icon's own mask and
  // colour bitmap.
  int before = plat_test_gdi_objects(OBJ_BITMAP);
  EXPECT_TRUE(DestroyIcon(icon));
  EXPECT_EQ(plat_test_gdi_objects(OBJ_BITMAP), before - 2);
  EXPECT_FALSE(DestroyIcon(icon));
}
