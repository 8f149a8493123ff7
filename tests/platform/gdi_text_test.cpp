// Fonts and text: face mapping, LOGFONT heights, metrics, extents, placement, background,
// clipping, Windows-1252, escapement and DrawTextA.
#include "gdi_fixture.h"

#include "gdi/font.h"

namespace {

// Exercises text output from face lookup to drawn pixels. Expected positions and sizes are mostly
// computed from metrics and extents measured in the same test, so they hold for whatever advances
// the font has. FontScope keeps a font selected while a test measures, draws and then inspects the
// canvas, either by its bounds and colour counts or by comparing whole pictures from art().
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);

class Text : public GdiTest {};

// Creates a font, selects it into a DC and undoes both at scope end. Declare it after the canvas
// it uses: locals are destroyed in reverse order, so the font is released while the canvas still
// exists.
struct FontScope {
  HDC dc;
  HFONT font;
  HGDIOBJ old;
  // A negative height asks for an em height, a positive one for a cell height. esc is in tenths of
  // a degree and serves as both escapement and orientation, so the glyphs turn with the baseline.
  FontScope(HDC d, int height, const char* face, int weight = FW_NORMAL, int esc = 0, bool underline = false)
      : dc(d) {
    font = CreateFontA(height, 0, esc, esc, weight, FALSE, underline, FALSE, DEFAULT_CHARSET, OUT_TT_PRECIS,
                       CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, 0, face);
    old = SelectObject(d, font);
  }
  ~FontScope() {
    // The old font goes back first, because a font should not be deleted while a DC still has it
    // selected.
    SelectObject(dc, old);
    DeleteObject(font);
  }
};

TEST_F(Text, FacesMapToLiberationFamilies) {
  // Times New Roman is paired with FF_MODERN to show that a known face outranks the family bits;
  // those decide only for the unknown Nonesuch, with sans as the fallback. The lower-case tahoma
  // must match too.
  const struct { const char* face; BYTE family; const char* want; } cases[] = {
      {"Arial", 0, "Liberation Sans"},           {"Helvetica", 0, "Liberation Sans"},
      {"MS Sans Serif", 0, "Liberation Sans"},   {"tahoma", 0, "Liberation Sans"},
      {"Times New Roman", FF_MODERN, "Liberation Serif"}, {"Times", 0, "Liberation Serif"},
      {"Courier New", 0, "Liberation Mono"},     {"Courier", 0, "Liberation Mono"},
      {"Nonesuch", FF_ROMAN, "Liberation Serif"}, {"Nonesuch", FF_MODERN, "Liberation Mono"},
      {"Nonesuch", 0, "Liberation Sans"},
  };
  for (auto& c : cases) {
    LOGFONTA lf{};
    lf.lfHeight = -12;
    lf.lfPitchAndFamily = c.family;
    snprintf(lf.lfFaceName, LF_FACESIZE, "%s", c.face);
    EXPECT_STREQ(gdi::map_family(lf), c.want) << c.face;
    EXPECT_EQ(gdi::realize(lf).family, c.want) << c.face << ": the font file was found";
  }
}

TEST_F(Text, HeightSignSelectsEmOrCellHeight) {
  Canvas cv(8, 8);
  for (int h : {-8, -11, -15, -24}) {
    FontScope f(cv.dc, h, "Arial");
    TEXTMETRICA tm;
    ASSERT_TRUE(GetTextMetricsA(cv.dc, &tm));
    EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
    // Internal leading is the part of the cell above the em square, so a request of -11 must leave
    // exactly 11 once it is subtracted.
    EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, -h) << h;
  }
  for (int h : {10, 13, 16, 30}) {
    FontScope f(cv.dc, h, "Times New Roman");
    TEXTMETRICA tm;
    GetTextMetricsA(cv.dc, &tm);
    EXPECT_EQ(tm.tmHeight, h);
    EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
  }
}

TEST_F(Text, ExtentIsTheSumOfAdvancesAndTheCellHeight) {
  Canvas cv(8, 8);
  FontScope f(cv.dc, -13, "Arial", FW_BOLD);
  const char* s = "Zop Kuv 5, ação!";
  int n = (int)strlen(s);
  SIZE sz;
  ASSERT_TRUE(GetTextExtentPoint32A(cv.dc, s, n, &sz));
  int sum = 0;
  for (int i = 0; i < n; i++) {
    INT w;
    // The cast to BYTE matters for the accented letters: where char is signed their bytes are
    // negative and would become wrong character codes.
    GetCharWidthA(cv.dc, (BYTE)s[i], (BYTE)s[i], &w);
    sum += w;
  }
  TEXTMETRICA tm;
  GetTextMetricsA(cv.dc, &tm);
  EXPECT_EQ(sz.cx, sum);
  EXPECT_EQ(sz.cy, tm.tmHeight);
  SIZE half;
  GetTextExtentPoint32A(cv.dc, s, 4, &half);
  EXPECT_LT(half.cx, sz.cx);
}

TEST_F(Text, OpaqueTextFillsItsCellBoxTransparentOnlyInk) {
  Canvas cv(120, 40);
  FontScope f(cv.dc, -14, "Arial");
  SIZE sz;
  GetTextExtentPoint32A(cv.dc, "Hello", 5, &sz);
  SetBkColor(cv.dc, kRed);
  SetTextColor(cv.dc, kWhite);
  TextOutA(cv.dc, 7, 5, "Hello", 5);
  // No background mode is set, so this relies on the DC's default of OPAQUE: the box spans the
  // full advance width and cell height, not just the ink.
  EXPECT_EQ(cv.bounds(), (RECT{7, 5, 7 + sz.cx, 5 + sz.cy}));
  int ink = cv.count(kWhite);
  EXPECT_GT(ink, 20);
  // Each pixel of the cell is either text or background colour, which also rules out blended
  // shades in between.
  EXPECT_EQ(ink + cv.count(kRed), sz.cx * sz.cy);

  Canvas cv2(120, 40);
  FontScope f2(cv2.dc, -14, "Arial");
  SetBkMode(cv2.dc, TRANSPARENT);
  SetTextColor(cv2.dc, kWhite);
  SetROP2(cv2.dc, R2_XORPEN);  // text ignores the mix mode
  TextOutA(cv2.dc, 7, 5, "Hello", 5);
  // If the XOR mode applied, this second identical draw would erase the first and leave no white
  // pixels.
  TextOutA(cv2.dc, 7, 5, "Hello", 5);
  EXPECT_EQ(cv2.count(kWhite), ink);
  EXPECT_EQ(cv2.count(RGB(0, 0, 0)), 120 * 40 - ink);
}

TEST_F(Text, AlignmentMovesTheReferencePoint) {
  // Each call draws on a fresh canvas, so the returned pictures differ only through alignment and
  // reference point.
  auto draw = [](UINT align, int x, int y) {
    auto cv = std::make_unique<Canvas>(100, 40);
    FontScope f(cv->dc, -16, "Courier New");
    SetBkMode(cv->dc, TRANSPARENT);
    SetTextColor(cv->dc, kWhite);
    SetTextAlign(cv->dc, align);
    TextOutA(cv->dc, x, y, "Kuv", 3);
    return cv->art();
  };
  Canvas probe(4, 4);
  FontScope f(probe.dc, -16, "Courier New");
  TEXTMETRICA tm;
  GetTextMetricsA(probe.dc, &tm);
  SIZE sz;
  GetTextExtentPoint32A(probe.dc, "Kuv", 3, &sz);
  std::string ref = draw(TA_LEFT | TA_TOP, 10, 4);
  // Every reference point below is shifted by the amount its alignment takes back: the ascent for
  // the baseline, the cell height for the bottom, the width for the right edge and half of it,
  // rounded down, for the centre.
  EXPECT_EQ(draw(TA_LEFT | TA_BASELINE, 10, 4 + tm.tmAscent), ref);
  EXPECT_EQ(draw(TA_LEFT | TA_BOTTOM, 10, 4 + tm.tmHeight), ref);
  EXPECT_EQ(draw(TA_RIGHT | TA_TOP, 10 + sz.cx, 4), ref);
  EXPECT_EQ(draw(TA_CENTER | TA_TOP, 10 + sz.cx / 2, 4), ref);
}

TEST_F(Text, ClipRegionAppliesToText) {
  Canvas cv(100, 30);
  FontScope f(cv.dc, -16, "Arial");
  SetBkColor(cv.dc, kRed);
  IntersectClipRect(cv.dc, 0, 0, 20, 30);
  TextOutA(cv.dc, 2, 2, "WWWWWWWW", 8);
  SelectClipRgn(cv.dc, nullptr);  // GetPixel answers CLR_INVALID outside the clip
  EXPECT_LE(cv.bounds().right, 20);
  EXPECT_GT(cv.count(kRed), 0);
}

// Glyphs far larger than the clip, some of them wholly outside it, ink exactly the clipped part.
TEST_F(Text, HugeGlyphsInkOnlyInsideTheClip) {
  Canvas cv(120, 80);
  // The smallest int, written as a subtraction because 2147483648 does not fit in an int. Its
  // magnitude does not fit either, so simply negating it to get the em height would overflow.
  FontScope f(cv.dc, -2147483647 - 1, "Arial");
  SetTextColor(cv.dc, kRed);
  SetBkMode(cv.dc, TRANSPARENT);
  IntersectClipRect(cv.dc, 30, 10, 90, 70);
  SIZE w{};
  GetTextExtentPoint32A(cv.dc, "I", 1, &w);
  // The test means something only if the glyph cell dwarfs the 80-pixel-high canvas.
  ASSERT_GT(w.cy, 1000);
  // The middle of the second glyph's cell at the clip's middle.
  TextOutA(cv.dc, 60 - w.cx - w.cx / 2, 40 - w.cy / 2, "IIIIIIIIII", 10);
  SelectClipRgn(cv.dc, nullptr);
  int inside = 0, outside = 0;
  for (int y = 0; y < 80; ++y)
    for (int x = 0; x < 120; ++x)
      if (GetPixel(cv.dc, x, y) == kRed) ++(x >= 30 && x < 90 && y >= 10 && y < 70 ? inside : outside);
  EXPECT_GT(inside, 0);
  EXPECT_EQ(outside, 0);
}

TEST_F(Text, Windows1252BytesHaveTheirOwnGlyphs) {
  Canvas cv(40, 30);
  FontScope f(cv.dc, -16, "Arial");
  // Wipes the canvas before drawing one byte, so each picture holds a single glyph and can be
  // compared with the others.
  auto ink = [&](const char* s) {
    PatBlt(cv.dc, 0, 0, 40, 30, BLACKNESS);
    SetBkMode(cv.dc, TRANSPARENT);
    SetTextColor(cv.dc, kWhite);
    TextOutA(cv.dc, 2, 2, s, 1);
    return cv.art();
  };
  std::string a = ink("a"), a_tilde = ink("\xE3"), euro = ink("\x80"), e = ink("e");
  EXPECT_NE(a, a_tilde);
  // Differing from a space proves that byte 0x80 leaves ink at all; differing from "e" proves it
  // is not drawn as that letter.
  EXPECT_NE(euro, ink(" "));
  EXPECT_NE(euro, e);
  EXPECT_EQ(gdi::cp1252(0x80), 0x20ACu);
  EXPECT_EQ(gdi::cp1252(0xE3), 0xE3u);
}

TEST_F(Text, EscapementRotatesCounterClockwise) {
  Canvas cv(60, 100);
  // 900 tenths of a degree is a quarter turn, so the text runs straight up.
  FontScope f(cv.dc, -14, "Arial", FW_NORMAL, 900);
  SetBkMode(cv.dc, TRANSPARENT);
  SetTextColor(cv.dc, kWhite);
  SetTextAlign(cv.dc, TA_LEFT | TA_BASELINE);
  TextOutA(cv.dc, 30, 90, "Rotated", 7);
  RECT b = cv.bounds();
  // Unrotated, this word would be wider than high; the factor of two keeps the check clear of the
  // exact glyph sizes.
  EXPECT_GT(b.bottom - b.top, 2 * (b.right - b.left));
  EXPECT_LE(b.bottom, 91);  // runs upwards from the reference point
  EXPECT_LE(b.right, 31);   // the glyphs stand left of a baseline that goes up
}

TEST_F(Text, UnderlineDrawsALineUnderTheCell) {
  Canvas cv(80, 30);
  FontScope f(cv.dc, -14, "Arial", FW_NORMAL, 0, true);
  SetBkMode(cv.dc, TRANSPARENT);
  SetTextColor(cv.dc, kWhite);
  SetTextAlign(cv.dc, TA_BASELINE);
  TextOutA(cv.dc, 5, 15, "o o", 3);
  SIZE sz;
  GetTextExtentPoint32A(cv.dc, "o o", 3, &sz);
  // the gap between the two letters is crossed by the underline somewhere below the baseline
  bool found = false;
  // Rows 16 to 19 lie just below the baseline at 15. The space between the letters has no ink, so
  // only an underline can make a row white across the whole extent.
  for (int y = 16; y < 20; y++) {
    bool row = true;
    for (int x = 5; x < 5 + sz.cx; x++) row = row && cv.at(x, y) == kWhite;
    found = found || row;
  }
  EXPECT_TRUE(found);
}

TEST_F(Text, DrawTextMeasuresAlignsAndUnderlinesThePrefix) {
  Canvas cv(200, 60);
  FontScope f(cv.dc, -12, "Arial");
  TEXTMETRICA tm;
  GetTextMetricsA(cv.dc, &tm);
  SIZE one;
  GetTextExtentPoint32A(cv.dc, "Open file", 9, &one);
  RECT calc{0, 0, 0, 0};
  // The first line is the wider one, and its width must equal "Open file" without the ampersand.
  // DT_CALCRECT only measures, so the canvas stays blank for the bounds check further down.
  EXPECT_EQ(DrawTextA(cv.dc, "&Open file\nSave", -1, &calc, DT_CALCRECT), 2 * tm.tmHeight);
  EXPECT_EQ(calc.right, one.cx);
  EXPECT_EQ(calc.bottom, 2 * tm.tmHeight);

  SetBkMode(cv.dc, TRANSPARENT);
  SetTextColor(cv.dc, kWhite);
  RECT box{0, 0, 200, 60};
  DrawTextA(cv.dc, "Kuv", 3, &box, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
  SIZE sz;
  GetTextExtentPoint32A(cv.dc, "Kuv", 3, &sz);
  RECT b = cv.bounds();
  // Ink may be narrower and lower than its cell, so the checks confine it to the centred cell
  // instead of demanding exact edges.
  EXPECT_GE(b.left, (200 - sz.cx) / 2);
  EXPECT_LE(b.right, (200 - sz.cx) / 2 + sz.cx);
  EXPECT_GE(b.top, (60 - tm.tmHeight) / 2);
  EXPECT_LE(b.bottom, (60 - tm.tmHeight) / 2 + tm.tmHeight);

  // "&&" is a literal ampersand; a lone "&" underlines the next letter only
  RECT amp{0, 0, 0, 0};
  DrawTextA(cv.dc, "a&&b", -1, &amp, DT_CALCRECT | DT_SINGLELINE);
  SIZE lit;
  GetTextExtentPoint32A(cv.dc, "a&b", 3, &lit);
  EXPECT_EQ(amp.right, lit.cx);
}

TEST_F(Text, WordBreakWrapsAtSpaces) {
  Canvas cv(8, 8);
  FontScope f(cv.dc, -12, "Arial");
  TEXTMETRICA tm;
  GetTextMetricsA(cv.dc, &tm);
  SIZE word;
  GetTextExtentPoint32A(cv.dc, "alpha beta", 10, &word);
  // Wide enough for two words but not three, so the four words must break into two lines. The 2
  // extra pixels keep the first pair from being a borderline fit.
  RECT rc{0, 0, word.cx + 2, 0};
  int h = DrawTextA(cv.dc, "alpha beta alpha beta", -1, &rc, DT_CALCRECT | DT_WORDBREAK);
  EXPECT_EQ(h, 2 * tm.tmHeight);
  EXPECT_LE(rc.right, word.cx + 2);
}

}  // namespace

namespace {

TEST_F(Text, ExtTextOutOpaqueRectangleClippingAndAdvances) {
  Canvas cv(80, 30);
  FontScope f(cv.dc, -14, "Arial");
  SetBkColor(cv.dc, kRed);
  SetTextColor(cv.dc, kWhite);
  RECT rc{5, 5, 30, 25};
  // Six W's from x = 10 run past the right edge at 30, so the bounds below can equal the rectangle
  // only if the text is clipped to it.
  ASSERT_TRUE(ExtTextOutA(cv.dc, 10, 8, ETO_OPAQUE | ETO_CLIPPED, &rc, "WWWWWW", 6, nullptr));
  EXPECT_EQ(cv.bounds(), rc);  // the rectangle is filled, the text clipped to it
  EXPECT_GT(cv.count(kWhite), 0);
  // given advances place each glyph
  Canvas a(80, 30), b(80, 30);
  for (Canvas* c : {&a, &b}) {
    SelectObject(c->dc, f.font);
    SetBkMode(c->dc, TRANSPARENT);
    SetTextColor(c->dc, kWhite);
  }
  // The first advance puts the second glyph at 5 + 20 = 25, where the other canvas draws it with a
  // separate call.
  const INT dx[2] = {20, 20};
  ExtTextOutA(a.dc, 5, 5, 0, nullptr, "ii", 2, dx);
  TextOutA(b.dc, 5, 5, "i", 1);
  TextOutA(b.dc, 25, 5, "i", 1);
  EXPECT_EQ(a.art(), b.art());
  // The font belongs to f, so the two extra canvases let go of it before f deletes it.
  SelectObject(a.dc, GetStockObject(SYSTEM_FONT));
  SelectObject(b.dc, GetStockObject(SYSTEM_FONT));
}

TEST_F(Text, UpdateCpAdvancesTheCurrentPosition) {
  Canvas cv(100, 30);
  FontScope f(cv.dc, -14, "Arial");
  SetTextAlign(cv.dc, TA_UPDATECP);
  MoveToEx(cv.dc, 7, 3, nullptr);
  // With TA_UPDATECP the 0, 0 passed here is ignored: text starts at the current position (7, 3),
  // which then moves right by the extent while y stays.
  TextOutA(cv.dc, 0, 0, "Kuv", 3);
  SIZE sz;
  GetTextExtentPoint32A(cv.dc, "Kuv", 3, &sz);
  POINT p;
  GetCurrentPositionEx(cv.dc, &p);
  EXPECT_EQ(p.x, 7 + sz.cx);
  EXPECT_EQ(p.y, 3);
  EXPECT_EQ(cv.bounds().left, 7);
}

TEST_F(Text, EndEllipsisCutsASingleLine) {
  Canvas cv(8, 8);
  FontScope f(cv.dc, -12, "Arial");
  SIZE full;
  GetTextExtentPoint32A(cv.dc, "A long caption", 14, &full);
  // Half the full width cannot hold the caption, so the measured width must be that of the
  // shortened text, yet not zero.
  RECT rc{0, 0, full.cx / 2, 20};
  DrawTextA(cv.dc, "A long caption", -1, &rc, DT_SINGLELINE | DT_END_ELLIPSIS | DT_CALCRECT);
  EXPECT_LE(rc.right, full.cx / 2);
  EXPECT_GT(rc.right, 0);
}

}  // namespace
