// Font smoothing: grey-scale glyphs blended with what lies under them on window DCs, at the same
// advances as one-bit glyphs; one-bit glyphs on the test surface by default, on memory bitmaps,
// for NONANTIALIASED_QUALITY fonts and on a palette display.
#include "user_fixture.h"

#include <set>

namespace {

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kWhite = RGB(255, 255, 255);

class Smoothing : public UserTest {
 protected:
  // Draws "Wag" at (4, 4) on a window filled with `bg` and returns its client pixels.
  PlatPixels draw(COLORREF bg, COLORREF fg, int bk_mode, BYTE quality = DEFAULT_QUALITY) {
    HWND w = Top(WS_POPUP | WS_VISIBLE, 0, 0, 80, 40);
    HDC dc = GetDC(w);
    RECT rc{0, 0, 80, 40};
    HBRUSH br = CreateSolidBrush(bg);
    FillRect(dc, &rc, br);
    DeleteObject(br);
    HFONT f = CreateFontA(-20, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, quality, 0, "Arial");
    HGDIOBJ old = SelectObject(dc, f);
    SetTextColor(dc, fg);
    SetBkColor(dc, kWhite);
    SetBkMode(dc, bk_mode);
    TextOutA(dc, 4, 4, "Wag", 3);
    SIZE sz{0, 0};
    GetTextExtentPoint32A(dc, "Wag", 3, &sz);
    extent = sz.cx;
    SelectObject(dc, old);
    DeleteObject(f);
    ReleaseDC(w, dc);
    PlatPixels px = plat_test_window_pixels(w);
    DestroyWindow(w);
    return px;
  }
  int extent = 0;
};

std::set<COLORREF> colours(const PlatPixels& p) { return {p.px.begin(), p.px.end()}; }

// Whether c lies between a and b channel by channel (a blend of the two).
bool between(COLORREF c, COLORREF a, COLORREF b) {
  for (int shift : {0, 8, 16}) {
    const int v = (c >> shift) & 0xFF, x = (a >> shift) & 0xFF, y = (b >> shift) & 0xFF;
    if (v < std::min(x, y) || v > std::max(x, y)) return false;
  }
  return true;
}

TEST_F(Smoothing, OffOnTheTestSurfaceUntilATestTurnsItOn) {
  BOOL on = TRUE;
  ASSERT_TRUE(SystemParametersInfoA(SPI_GETFONTSMOOTHING, 0, &on, 0));
  EXPECT_FALSE(on);
  EXPECT_EQ(colours(draw(kRed, kBlue, TRANSPARENT)), (std::set<COLORREF>{kRed, kBlue}));
  plat_test_set_font_smoothing(true);
  ASSERT_TRUE(SystemParametersInfoA(SPI_GETFONTSMOOTHING, 0, &on, 0));
  EXPECT_TRUE(on);
  EXPECT_GT(colours(draw(kRed, kBlue, TRANSPARENT)).size(), 4u);
  ASSERT_TRUE(SystemParametersInfoA(SPI_SETFONTSMOOTHING, FALSE, nullptr, 0));
  EXPECT_EQ(colours(draw(kRed, kBlue, TRANSPARENT)).size(), 2u);
}

TEST_F(Smoothing, GreyPixelsBlendTheTextColourWithWhatIsUnder) {
  const PlatPixels mono = draw(kRed, kBlue, TRANSPARENT);
  const int mono_extent = extent;
  plat_test_set_font_smoothing(true);
  struct Case {
    int mode;
    COLORREF under;  // what the glyphs are blended with: the window, or the opaque cell
  } cases[] = {{TRANSPARENT, kRed}, {OPAQUE, kWhite}};
  for (const Case& c : cases) {
    const PlatPixels grey = draw(kRed, kBlue, c.mode);
    EXPECT_EQ(extent, mono_extent);  // the same advances
    int partial = 0;
    for (int y = 0; y < grey.height; ++y)
      for (int x = 0; x < grey.width; ++x) {
        const COLORREF p = grey.at(x, y);
        if (p == kRed || p == kBlue || p == c.under) continue;
        EXPECT_TRUE(between(p, c.under, kBlue)) << x << "," << y << " " << std::hex << p;
        ++partial;
      }
    EXPECT_GT(partial, 20) << c.mode;
    // The ink stays where the one-bit glyphs are: same columns, give or take a pixel.
    int mono_left = grey.width, grey_left = grey.width, mono_right = 0, grey_right = 0;
    for (int y = 0; y < grey.height; ++y)
      for (int x = 0; x < grey.width; ++x) {
        if (mono.at(x, y) == kBlue) mono_left = std::min(mono_left, x), mono_right = std::max(mono_right, x);
        if (grey.at(x, y) != kRed && grey.at(x, y) != c.under)
          grey_left = std::min(grey_left, x), grey_right = std::max(grey_right, x);
      }
    EXPECT_LE(std::abs(grey_left - mono_left), 1);
    EXPECT_LE(std::abs(grey_right - mono_right), 1);
  }
}

TEST_F(Smoothing, OneBitWhereTheTextAsksOrCannotBlend) {
  plat_test_set_font_smoothing(true);
  EXPECT_EQ(colours(draw(kRed, kBlue, TRANSPARENT, NONANTIALIASED_QUALITY)).size(), 2u);
  // A memory bitmap (where XOR text is composed before it is blitted) keeps one-bit glyphs.
  HDC mem = CreateCompatibleDC(nullptr);
  HBITMAP bm = CreateBitmap(60, 30, 1, 32, nullptr);
  HGDIOBJ old = SelectObject(mem, bm);
  PatBlt(mem, 0, 0, 60, 30, WHITENESS);
  SetBkMode(mem, TRANSPARENT);
  TextOutA(mem, 2, 2, "Wag", 3);
  std::set<COLORREF> seen;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 60; ++x) seen.insert(GetPixel(mem, x, y));
  EXPECT_EQ(seen, (std::set<COLORREF>{kWhite, RGB(0, 0, 0)}));
  SelectObject(mem, old);
  DeleteObject(bm);
  DeleteDC(mem);
  // A palette display draws only palette colours.
  plat_test_set_screen_bpp(8);
  EXPECT_EQ(colours(draw(kRed, kBlue, TRANSPARENT)).size(), 2u);
}

}  // namespace
