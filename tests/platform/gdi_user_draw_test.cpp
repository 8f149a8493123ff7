// The USER drawing helpers: FillRect, FrameRect, InvertRect, DrawFocusRect, DrawEdge,
// system colour brushes and ScrollDC.
#include "gdi_fixture.h"

#include <win32/user.h>

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

class UserDraw : public GdiTest {};

TEST_F(UserDraw, FillRectCoversItsHalfOpenRectangleAndIgnoresTheMixMode) {
  Canvas cv(10, 10, kBlue);
  HBRUSH br = CreateSolidBrush(kRed);
  SetROP2(cv.dc, R2_XORPEN);
  RECT rc{2, 3, 6, 5};
  FillRect(cv.dc, &rc, br);
  FillRect(cv.dc, &rc, br);  // no mixing: drawing twice still leaves red
  EXPECT_EQ(cv.bounds(kBlue), rc);
  EXPECT_EQ(cv.count(kRed), 8);
  // a system colour index + 1 stands for its brush
  RECT one{0, 0, 1, 1};
  FillRect(cv.dc, &one, (HBRUSH)(uintptr_t)(COLOR_BTNFACE + 1));
  EXPECT_EQ(cv.at(0, 0), GetSysColor(COLOR_BTNFACE));
  DeleteObject(br);
}

TEST_F(UserDraw, FrameAndInvert) {
  Canvas cv(8, 8);
  HBRUSH br = CreateSolidBrush(kWhite);
  RECT rc{1, 1, 5, 4};
  FrameRect(cv.dc, &rc, br);
  EXPECT_EQ(cv.art_rect(0, 0, 6, 5),
            "......\n"
            ".####.\n"
            ".#..#.\n"
            ".####.\n"
            "......\n");
  InvertRect(cv.dc, &rc);
  EXPECT_EQ(cv.art_rect(0, 0, 6, 5, kWhite),  // '.' now marks white
            "######\n"
            "######\n"
            "##..##\n"
            "######\n"
            "######\n");
  DeleteObject(br);
}

TEST_F(UserDraw, FocusRectIsADottedXorThatUndoesItself) {
  Canvas cv(12, 10, RGB(40, 50, 60));
  RECT rc{1, 2, 9, 8};
  DrawFocusRect(cv.dc, &rc);
  std::string once = cv.art(RGB(40, 50, 60));
  EXPECT_EQ(once.substr(13 * 2, 13),  // row 2: dots where x + y is even, within [1, 9)
            "..#.#.#.#...\n");
  EXPECT_EQ(cv.at(2, 3), RGB(40, 50, 60));  // inside untouched
  DrawFocusRect(cv.dc, &rc);
  EXPECT_EQ(cv.count(RGB(40, 50, 60)), 12 * 10);
  // swapped corners cover the same pixels
  RECT swapped{9, 8, 1, 2};
  DrawFocusRect(cv.dc, &swapped);
  EXPECT_EQ(cv.art(RGB(40, 50, 60)), once);
}

TEST_F(UserDraw, EdgesUseTheThreeDColours) {
  Canvas cv(10, 10);
  RECT rc{0, 0, 10, 10};
  ASSERT_TRUE(DrawEdge(cv.dc, &rc, EDGE_RAISED, BF_RECT | BF_ADJUST | BF_MIDDLE));
  EXPECT_EQ(rc, (RECT{2, 2, 8, 8}));
  EXPECT_EQ(cv.at(0, 0), GetSysColor(COLOR_3DLIGHT));
  EXPECT_EQ(cv.at(9, 9), GetSysColor(COLOR_3DDKSHADOW));
  EXPECT_EQ(cv.at(9, 0), GetSysColor(COLOR_3DDKSHADOW));
  EXPECT_EQ(cv.at(0, 9), GetSysColor(COLOR_3DDKSHADOW));
  EXPECT_EQ(cv.at(1, 1), GetSysColor(COLOR_3DHILIGHT));
  EXPECT_EQ(cv.at(8, 8), GetSysColor(COLOR_3DSHADOW));
  EXPECT_EQ(cv.at(5, 5), GetSysColor(COLOR_3DFACE));
  RECT s{0, 0, 10, 10};
  DrawEdge(cv.dc, &s, EDGE_SUNKEN, BF_RECT);
  EXPECT_EQ(cv.at(0, 0), GetSysColor(COLOR_3DSHADOW));
  EXPECT_EQ(cv.at(1, 1), GetSysColor(COLOR_3DDKSHADOW));
  EXPECT_EQ(cv.at(9, 9), GetSysColor(COLOR_3DHILIGHT));
  EXPECT_EQ(cv.at(8, 8), GetSysColor(COLOR_3DLIGHT));
  RECT soft{0, 0, 10, 10};
  DrawEdge(cv.dc, &soft, EDGE_RAISED, BF_RECT | BF_SOFT);
  EXPECT_EQ(cv.at(0, 0), GetSysColor(COLOR_3DHILIGHT));
  EXPECT_EQ(cv.at(1, 1), GetSysColor(COLOR_3DLIGHT));
}

TEST_F(UserDraw, SystemColourBrushesAreSharedAndPermanent) {
  HBRUSH b = GetSysColorBrush(COLOR_WINDOW);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(GetSysColorBrush(COLOR_WINDOW), b);
  LOGBRUSH lb;
  GetObjectA(b, sizeof lb, &lb);
  EXPECT_EQ(lb.lbColor, GetSysColor(COLOR_WINDOW));
  EXPECT_TRUE(DeleteObject(b));
  EXPECT_EQ(GetObjectType(b), (DWORD)OBJ_BRUSH);
  EXPECT_EQ(GetSysColorBrush(-1), nullptr);
  EXPECT_EQ(plat_test_gdi_objects(OBJ_BRUSH), 0);
}

TEST_F(UserDraw, ScrollDcMovesPixelsAndLeavesTheUncoveredAreaAlone) {
  Canvas cv(10, 4);
  for (int x = 0; x < 10; x++) SetPixelV(cv.dc, x, 1, RGB(x * 20, 0, 0));
  RECT scroll{0, 0, 6, 4};
  HRGN update = CreateRectRgn(0, 0, 0, 0);
  RECT updated;
  // the destination reaches past the scroll rectangle: nothing clips it there
  ASSERT_TRUE(ScrollDC(cv.dc, 3, 0, &scroll, nullptr, update, &updated));
  for (int x = 3; x < 9; x++) EXPECT_EQ(cv.at(x, 1), RGB((x - 3) * 20, 0, 0)) << x;
  for (int x = 0; x < 3; x++) EXPECT_EQ(cv.at(x, 1), RGB(x * 20, 0, 0)) << "uncovered kept " << x;
  EXPECT_EQ(cv.at(9, 1), RGB(180, 0, 0));
  EXPECT_EQ(updated, (RECT{0, 0, 3, 4}));
  EXPECT_TRUE(PtInRegion(update, 1, 1));
  EXPECT_FALSE(PtInRegion(update, 4, 1));
  // a clip rectangle limits what is written
  RECT clip{0, 0, 5, 4};
  ScrollDC(cv.dc, -2, 0, nullptr, &clip, nullptr, nullptr);
  EXPECT_EQ(cv.at(4, 1), RGB(60, 0, 0));  // from x 6, which held (6-3)*20
  EXPECT_EQ(cv.at(5, 1), RGB(40, 0, 0));  // outside the clip: unchanged
  DeleteObject(update);
}

// Rows moved up, down and diagonally within one surface read every source pixel before it is
// overwritten: each written pixel holds the one dx, dy before it, the rest stays.
TEST_F(UserDraw, ScrollDcMovesOverlappingRowsInEveryDirection) {
  const int kShifts[][2] = {{0, 2}, {0, -2}, {1, 1}, {-1, -1}, {2, -1}};
  for (auto [dx, dy] : kShifts) {
    Canvas cv(7, 6);
    auto colour = [](int x, int y) { return RGB(x * 30, y * 40, 7); };
    for (int y = 0; y < 6; y++)
      for (int x = 0; x < 7; x++) SetPixelV(cv.dc, x, y, colour(x, y));
    RECT scroll{1, 1, 6, 5};
    ASSERT_TRUE(ScrollDC(cv.dc, dx, dy, &scroll, nullptr, nullptr, nullptr));
    for (int y = 0; y < 6; y++)
      for (int x = 0; x < 7; x++) {
        int sx = x - dx, sy = y - dy;
        bool written = sx >= 1 && sx < 6 && sy >= 1 && sy < 5;
        EXPECT_EQ(cv.at(x, y), written ? colour(sx, sy) : colour(x, y))
            << dx << "," << dy << " at " << x << "," << y;
      }
  }
}

}  // namespace
