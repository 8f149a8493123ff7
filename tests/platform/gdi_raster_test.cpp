// Coverage rules of the raster primitives: lines, rectangles, polygons, ellipses and arcs,
// pens and brushes, mix modes.
#include "gdi_fixture.h"

#include "gdi/stroke.h"

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

// Owns the pen it is given: selects it, then on scope exit restores the previous pen and deletes
// this one. Declare it after the Canvas, so that it is destroyed first, while the DC still exists.
struct PenScope {
  HDC dc;
  HGDIOBJ old;
  HPEN pen;
  PenScope(HDC d, HPEN p) : dc(d), old(SelectObject(d, p)), pen(p) {}
  ~PenScope() {
    SelectObject(dc, old);
    DeleteObject(pen);
  }
};

class Raster : public GdiTest {};

struct LineCase {
  POINT a, b;
  int pixels;
  // last_in is the last pixel painted before the end point; end_out is the end point itself, which
  // has to stay black.
  POINT last_in, end_out;
};

TEST_F(Raster, LineToLeavesOutItsEndPoint) {
  const LineCase cases[] = {
      {{0, 0}, {10, 0}, 10, {9, 0}, {10, 0}},
      {{3, 2}, {3, 9}, 7, {3, 8}, {3, 9}},
      {{0, 0}, {5, 5}, 5, {4, 4}, {5, 5}},
      {{10, 6}, {2, 2}, 8, {3, 3}, {2, 2}},
  };
  for (const LineCase& c : cases) {
    Canvas cv(16, 12);
    PenScope p(cv.dc, CreatePen(PS_SOLID, 1, kWhite));
    MoveToEx(cv.dc, c.a.x, c.a.y, nullptr);
    LineTo(cv.dc, c.b.x, c.b.y);
    // A line paints as many pixels as its longer axis has steps. From (10, 6) to (2, 2) that is 8,
    // and at x = 3 the exact y of 2.5 is drawn at 3.
    EXPECT_EQ(cv.count(kWhite), c.pixels) << c.a.x << "," << c.a.y << " -> " << c.b.x << "," << c.b.y;
    EXPECT_EQ(cv.at(c.a.x, c.a.y), kWhite);
    EXPECT_EQ(cv.at(c.last_in.x, c.last_in.y), kWhite);
    EXPECT_EQ(cv.at(c.end_out.x, c.end_out.y), RGB(0, 0, 0));
    POINT pos;
    GetCurrentPositionEx(cv.dc, &pos);
    // The current position moves to the end point although that pixel is not painted, so a
    // following LineTo would begin by painting it.
    EXPECT_EQ(pos.x, c.b.x);
  }
}

TEST_F(Raster, XorLineTwiceRestoresButSetPixelIgnoresMixMode) {
  Canvas cv(16, 4, RGB(10, 20, 30));
  PenScope p(cv.dc, CreatePen(PS_SOLID, 1, kWhite));
  SetROP2(cv.dc, R2_XORPEN);
  for (int pass = 0; pass < 2; pass++) {
    MoveToEx(cv.dc, 0, 1, nullptr);
    LineTo(cv.dc, 10, 1);
    SetPixelV(cv.dc, 10, 1, kWhite);  // the end pixel, as the drawing driver adds it
    if (pass == 0) {
      // Each channel is flipped against 255, so 10, 20, 30 become 245, 235, 225. The second pass
      // flips them back.
      EXPECT_EQ(cv.at(5, 1), RGB(245, 235, 225));
    }
  }
  for (int x = 0; x < 10; x++) EXPECT_EQ(cv.at(x, 1), RGB(10, 20, 30)) << x;
  EXPECT_EQ(cv.at(10, 1), kWhite);  // set, not mixed
}

TEST_F(Raster, Rop2Table) {
  // The red bytes 0x0F and 0x33 bring together all four pairs of a pen bit and a destination bit,
  // so no two of these modes give the same result. XOR gives 0x3C, pen AND NOT destination 0x30,
  // and NOT pen OR destination 0xCF.
  const COLORREF dst = RGB(0x0F, 0xF0, 0x55), pen = RGB(0x33, 0x33, 0xFF);
  const struct { int rop; COLORREF want; } cases[] = {
      {R2_BLACK, RGB(0, 0, 0)},
      {R2_WHITE, kWhite},
      {R2_NOP, dst},
      {R2_COPYPEN, pen},
      {R2_NOTCOPYPEN, RGB(0xCC, 0xCC, 0x00)},
      {R2_NOT, RGB(0xF0, 0x0F, 0xAA)},
      {R2_XORPEN, RGB(0x3C, 0xC3, 0xAA)},
      {R2_NOTXORPEN, RGB(0xC3, 0x3C, 0x55)},
      {R2_MASKPEN, RGB(0x03, 0x30, 0x55)},
      {R2_MERGEPEN, RGB(0x3F, 0xF3, 0xFF)},
      {R2_MASKPENNOT, RGB(0x30, 0x03, 0xAA)},
      {R2_MERGENOTPEN, RGB(0xCF, 0xFC, 0x55)},
  };
  for (auto& c : cases) {
    Canvas cv(4, 4, dst);
    PenScope p(cv.dc, CreatePen(PS_SOLID, 1, pen));
    SetROP2(cv.dc, c.rop);
    MoveToEx(cv.dc, 0, 0, nullptr);
    LineTo(cv.dc, 3, 0);
    // The line covers x = 0 to 2, so (1, 0) lies inside it and no end point rule affects the
    // result.
    EXPECT_EQ(cv.at(1, 0), c.want) << "rop2 " << c.rop;
  }
}

TEST_F(Raster, RectangleWithPenAndWithNullPen) {
  {
    Canvas cv(16, 16);
    PenScope p(cv.dc, CreatePen(PS_SOLID, 1, kWhite));
    HBRUSH br = CreateSolidBrush(kRed);
    HGDIOBJ ob = SelectObject(cv.dc, br);
    Rectangle(cv.dc, 2, 3, 8, 7);  // outline over [2, 8) x [3, 7)
    EXPECT_EQ(cv.bounds(), (RECT{2, 3, 8, 7}));
    // The box is 6 wide and 4 high: two full rows of 6, plus the 2 remaining pixels on each side,
    // make 16. The brush gets the 4x2 inside.
    EXPECT_EQ(cv.count(kWhite), 2 * 6 + 2 * 2);
    EXPECT_EQ(cv.count(kRed), 4 * 2);
    SelectObject(cv.dc, ob);
    DeleteObject(br);
  }
  {
    Canvas cv(16, 16);
    SelectObject(cv.dc, GetStockObject(NULL_PEN));
    SelectObject(cv.dc, GetStockObject(WHITE_BRUSH));
    Rectangle(cv.dc, 8, 7, 2, 3);  // swapped corners normalise; one less right and bottom
    EXPECT_EQ(cv.bounds(), (RECT{2, 3, 7, 6}));
    EXPECT_EQ(cv.count(kWhite), 5 * 3);
  }
}

TEST_F(Raster, PolygonFillsTopLeftAndPenCoversEveryEdge) {
  const POINT square[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  {
    Canvas cv(16, 16);
    SelectObject(cv.dc, GetStockObject(NULL_PEN));
    SelectObject(cv.dc, GetStockObject(WHITE_BRUSH));
    Polygon(cv.dc, square, 4);
    EXPECT_EQ(cv.bounds(), (RECT{0, 0, 10, 10}));
    // Without a pen, pixels on the right and bottom edges are left out, so corners at 0 and 10
    // cover 0 to 9 each way, which is 100 pixels.
    EXPECT_EQ(cv.count(kWhite), 100);
  }
  {
    Canvas cv(16, 16);
    PenScope p(cv.dc, CreatePen(PS_SOLID, 1, kRed));
    SelectObject(cv.dc, GetStockObject(WHITE_BRUSH));
    Polygon(cv.dc, square, 4);
    EXPECT_EQ(cv.bounds(), (RECT{0, 0, 11, 11}));
    // The pen draws on the edges themselves, including x = 10 and y = 10. That ring is 4 * 10 = 40
    // pixels around a 9x9 inside.
    EXPECT_EQ(cv.count(kRed), 40);
    EXPECT_EQ(cv.count(kWhite), 81);
  }
  {  // a triangle: alternate rule, spans [ceil(xl), ceil(xr))
    Canvas cv(12, 12);
    SelectObject(cv.dc, GetStockObject(NULL_PEN));
    SelectObject(cv.dc, GetStockObject(WHITE_BRUSH));
    // The slanted edge crosses row y at 8 - y, so row 0 has 8 pixels, row 7 has one and row 8 has
    // none.
    const POINT tri[] = {{0, 0}, {8, 0}, {0, 8}};
    Polygon(cv.dc, tri, 3);
    EXPECT_EQ(cv.art_rect(0, 0, 9, 9),
              "########.\n"
              "#######..\n"
              "######...\n"
              "#####....\n"
              "####.....\n"
              "###......\n"
              "##.......\n"
              "#........\n"
              ".........\n");
  }
}

TEST_F(Raster, PolyFillModes) {
  // A pentagram: the centre is a hole with ALTERNATE, filled with WINDING.
  const POINT star[] = {{10, 0}, {16, 19}, {0, 7}, {20, 7}, {4, 19}};
  for (int mode : {ALTERNATE, WINDING}) {
    Canvas cv(24, 24);
    SelectObject(cv.dc, GetStockObject(NULL_PEN));
    SelectObject(cv.dc, GetStockObject(WHITE_BRUSH));
    SetPolyFillMode(cv.dc, mode);
    Polygon(cv.dc, star, 5);
    // The outline winds around (10, 11) twice. An even number of crossings makes it outside for
    // ALTERNATE, while WINDING fills it. The tip at (10, 3) is enclosed once, so both modes paint
    // it.
    EXPECT_EQ(cv.at(10, 11), mode == WINDING ? kWhite : RGB(0, 0, 0)) << mode;
    EXPECT_EQ(cv.at(10, 3), kWhite);
  }
}

TEST_F(Raster, EllipseStaysInItsExclusiveBox) {
  Canvas cv(24, 24);
  PenScope p(cv.dc, CreatePen(PS_SOLID, 1, kWhite));
  SelectObject(cv.dc, GetStockObject(NULL_BRUSH));
  Ellipse(cv.dc, 2, 3, 17, 12);
  // The exclusive box leaves columns 2 to 16 and rows 3 to 11. The loop below compares each pixel
  // with its half-turn partner, for example (2, 7) with (16, 7).
  EXPECT_EQ(cv.bounds(), (RECT{2, 3, 17, 12}));
  EXPECT_EQ(cv.at(9, 7), RGB(0, 0, 0));  // hollow
  // symmetric about the box centre
  for (int y = 3; y < 12; y++)
    for (int x = 2; x < 17; x++) EXPECT_EQ(cv.at(x, y), cv.at(2 + 16 - x, 3 + 11 - y)) << x << "," << y;
}

TEST_F(Raster, PieWithCoincidingRadialsIsTheWholeEllipse) {
  // Returns the picture as text, so that two shapes can be compared as a whole. The radial points
  // are used only for a pie.
  auto draw = [](bool pie, int xs, int ys, int xe, int ye) {
    auto cv = std::make_unique<Canvas>(24, 24);
    SelectObject(cv->dc, GetStockObject(NULL_PEN));
    SelectObject(cv->dc, GetStockObject(WHITE_BRUSH));
    if (pie) Pie(cv->dc, 2, 2, 20, 16, xs, ys, xe, ye);
    else Ellipse(cv->dc, 2, 2, 20, 16);
    return cv->art();
  };
  std::string whole = draw(false, 0, 0, 0, 0);
  EXPECT_EQ(draw(true, 30, 8, 30, 8), whole);
  // With the null pen the shape covers columns 2 to 18 and rows 2 to 14, so its centre is (10, 8).
  // Both points lie straight to the right of it, at y = 8.
  EXPECT_EQ(draw(true, 30, 8, 25, 8), whole);  // different points, same radial
  // null pen: one pixel less right and bottom than the box
  Canvas cv(24, 24);
  SelectObject(cv.dc, GetStockObject(NULL_PEN));
  SelectObject(cv.dc, GetStockObject(WHITE_BRUSH));
  Pie(cv.dc, 2, 2, 20, 16, 30, 8, 30, 8);
  EXPECT_EQ(cv.bounds(), (RECT{2, 2, 19, 15}));
}

TEST_F(Raster, ArcRunsCounterClockwiseFromStartToEnd) {
  // Counts the arc's pixels in each quadrant around the centre (10, 10). Columns and rows 9 to 11
  // are skipped, so the start at (20, 10) and the end at (10, 0) count for no quadrant.
  auto quadrant_pixels = [](int dir, int* ur, int* ul, int* ll, int* lr) {
    Canvas cv(24, 24);
    PenScope p(cv.dc, CreatePen(PS_SOLID, 1, kWhite));
    SetArcDirection(cv.dc, dir);
    // start on the right (0 degrees), end at the top (90 degrees)
    Arc(cv.dc, 0, 0, 21, 21, 20, 10, 10, 0);
    *ur = *ul = *ll = *lr = 0;
    for (int y = 0; y < 24; y++)
      for (int x = 0; x < 24; x++) {
        if (cv.at(x, y) != kWhite) continue;
        if (x > 11 && y < 9) ++*ur;
        if (x < 9 && y < 9) ++*ul;
        if (x < 9 && y > 11) ++*ll;
        if (x > 11 && y > 11) ++*lr;
      }
  };
  int ur, ul, ll, lr;
  quadrant_pixels(AD_COUNTERCLOCKWISE, &ur, &ul, &ll, &lr);
  EXPECT_GT(ur, 0);
  // Right to top is a quarter turn counter-clockwise, so the other three quadrants must stay
  // empty.
  EXPECT_EQ(ul + ll + lr, 0);
  // Same points, opposite direction: the arc now takes the long way through the three other
  // quadrants.
  quadrant_pixels(AD_CLOCKWISE, &ur, &ul, &ll, &lr);
  EXPECT_EQ(ur, 0);
  EXPECT_GT(ul, 0);
  EXPECT_GT(ll, 0);
  EXPECT_GT(lr, 0);
}

TEST_F(Raster, NotXorPieTwiceRestores) {
  Canvas cv(32, 32, RGB(40, 90, 200));
  std::string before = cv.art(RGB(40, 90, 200));
  PenScope p(cv.dc, CreatePen(PS_SOLID, 1, kRed));
  HBRUSH br = CreateSolidBrush(RGB(1, 2, 3));
  HGDIOBJ ob = SelectObject(cv.dc, br);
  SetROP2(cv.dc, R2_NOTXORPEN);
  // Mixing the same source in twice cancels out. The background's green of 90 with the pen's 0
  // becomes 165 and then 90 again.
  for (int i = 0; i < 2; i++) Pie(cv.dc, 3, 4, 28, 25, 30, 4, 3, 30);
  // Compares against the full canvas area, so a single pixel left changed would fail.
  EXPECT_EQ(cv.count(RGB(40, 90, 200)), 32 * 32);
  SelectObject(cv.dc, ob);
  DeleteObject(br);
}

TEST_F(Raster, CosmeticDotsAndOpaqueGaps) {
  for (int mode : {OPAQUE, TRANSPARENT}) {
    Canvas cv(20, 2);
    PenScope p(cv.dc, CreatePen(PS_DOT, 1, kWhite));
    SetBkMode(cv.dc, mode);
    SetBkColor(cv.dc, kRed);
    MoveToEx(cv.dc, 0, 0, nullptr);
    LineTo(cv.dc, 12, 0);
    // The pattern is three pixels on and three off, so x = 3 to 5 and 9 to 11 are gaps. art_rect
    // marks whatever is not black, so red gaps show as '#' too. Column 12 is the unpainted end
    // point.
    EXPECT_EQ(cv.art_rect(0, 0, 13, 1, RGB(0, 0, 0)), mode == OPAQUE ? "############.\n" : "###...###....\n");
    // The two gaps of three pixels give 6 red ones when opaque and none when transparent.
    EXPECT_EQ(cv.count(kRed), mode == OPAQUE ? 6 : 0);
  }
}

TEST_F(Raster, WidePenHasRoundCapsAndItsWidth) {
  Canvas cv(20, 12);
  PenScope p(cv.dc, CreatePen(PS_SOLID, 5, kWhite));
  MoveToEx(cv.dc, 4, 5, nullptr);
  LineTo(cv.dc, 14, 5);
  // Width 5 covers rows 3 to 7, two on each side of y = 5. The caps reach two pixels past the
  // ends, to x = 2 and x = 16, and are cut back by one in the outer rows. Unlike with a thin line,
  // the end point is covered.
  EXPECT_EQ(cv.art_rect(0, 2, 19, 9),
            "...................\n"
            "...#############...\n"
            "..###############..\n"
            "..###############..\n"
            "..###############..\n"
            "...#############...\n"
            "...................\n");
}

TEST_F(Raster, HatchBrushIsAlignedToTheDeviceOrigin) {
  Canvas cv(16, 16);
  HBRUSH br = CreateHatchBrush(HS_CROSS, kWhite);
  // Keeps the gaps between hatch lines black; in opaque mode they would take the background colour
  // and spoil the count of white pixels.
  SetBkMode(cv.dc, TRANSPARENT);
  RECT a{0, 0, 16, 16};
  FillRgn(cv.dc, CreateRectRgnIndirect(&a), br);
  std::string full = cv.art();
  Canvas cv2(16, 16);
  SetBkMode(cv2.dc, TRANSPARENT);
  // Starts at (3, 5), which is not a multiple of the 8-pixel cell. A pattern anchored to the
  // region's corner would be shifted and fail the comparison.
  HRGN part = CreateRectRgn(3, 5, 13, 15);
  FillRgn(cv2.dc, part, br);
  // the partial fill shows the same cells as the full one
  for (int y = 5; y < 15; y++)
    for (int x = 3; x < 13; x++) EXPECT_EQ(cv2.at(x, y), cv.at(x, y)) << x << "," << y;
  EXPECT_EQ(cv.count(kWhite), 4 * 15);  // per 8x8 cell: a row and a column crossing once
  DeleteObject(part);
  DeleteObject(br);
}

TEST_F(Raster, MonoPatternBrushTakesTextAndBackgroundColoursWhenDrawing) {
  const BYTE bits[4] = {0x40, 0, 0x80, 0};  // 2x2: row 0 "01", row 1 "10" (word-aligned rows)
  HBITMAP mono = CreateBitmap(2, 2, 1, 1, bits);
  HBRUSH br = CreatePatternBrush(mono);
  DeleteObject(mono);  // the brush keeps its own copy
  Canvas cv(4, 2);
  SetTextColor(cv.dc, kRed);
  SetBkColor(cv.dc, kWhite);
  SelectObject(cv.dc, br);
  PatBlt(cv.dc, 0, 0, 4, 2, PATCOPY);
  // A 0 bit takes the text colour and a 1 bit the background colour. Row 0 is "01", so red then
  // white. The tile repeats every 2 pixels, so (3, 1) shows the 0 bit at (1, 1).
  EXPECT_EQ(cv.at(0, 0), kRed);
  EXPECT_EQ(cv.at(1, 0), kWhite);
  EXPECT_EQ(cv.at(0, 1), kWhite);
  EXPECT_EQ(cv.at(3, 1), kRed);
  // both colours are painted in transparent mode too, and follow later colour changes
  SetBkMode(cv.dc, TRANSPARENT);
  SetBkColor(cv.dc, kBlue);
  // The brush is neither remade nor selected again, so its colours must be looked up at each
  // drawing call.
  PatBlt(cv.dc, 0, 0, 4, 2, PATCOPY);
  EXPECT_EQ(cv.at(1, 0), kBlue);
  EXPECT_EQ(cv.at(0, 0), kRed);
  // Swaps the pattern brush out of the DC so that it is unselected when deleted.
  SelectObject(cv.dc, GetStockObject(WHITE_BRUSH));
  DeleteObject(br);
}

}  // namespace

namespace {

// Far-off and huge coordinates cost no more than the visible pixels and never overflow.
TEST_F(Raster, ExtremeCoordinatesStayCheap) {
  Canvas cv(16, 16);
  HPEN wide = CreatePen(PS_SOLID, 7, kWhite);
  LOGBRUSH lb{BS_SOLID, kRed, 0};
  HPEN dashed = ExtCreatePen(PS_GEOMETRIC | PS_DASH, 3, &lb, 0, nullptr);
  HPEN dotted = CreatePen(PS_DOT, 1, kWhite);
  // Fits in 32 bits on its own, but the distance from -big to big is 4000000000, which does not.
  // Code that subtracts coordinates needs a wider type.
  const int big = 2000000000;
  // Covers a thin dotted, a wide solid and a wide dashed pen. The shapes have no checks of their
  // own here: the loop has to finish without overflow and in reasonable time.
  for (HPEN pen : {dotted, wide, dashed}) {
    HGDIOBJ old = SelectObject(cv.dc, pen);
    MoveToEx(cv.dc, -big, -big, nullptr);
    LineTo(cv.dc, big, big);
    const POINT far[] = {{-big, -big}, {big, -big / 2}, {big / 3, big}};
    Polygon(cv.dc, far, 3);
    Ellipse(cv.dc, -big, -big, big, big);
    Pie(cv.dc, -big, -big, big, big, big, 0, 0, -big);
    Rectangle(cv.dc, -big, -big, big, big);
    SelectObject(cv.dc, old);
  }
  // The width of this rectangle is 4294967295, too large for a signed 32-bit value, so it has to
  // be clipped before sizes are computed.
  RECT huge{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
  FillRect(cv.dc, &huge, (HBRUSH)GetStockObject(GRAY_BRUSH));
  // Grey over the full canvas hides what the loop drew, and shows that the huge rectangle was
  // clipped rather than dropped.
  EXPECT_EQ(cv.count(RGB(128, 128, 128)), 16 * 16);
  // From here to the clip call only completion matters. Negative sizes, an oversized stretch and a
  // far-off source each push the arithmetic to its limits.
  PatBlt(cv.dc, INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN, WHITENESS);
  StretchBlt(cv.dc, 0, 0, INT32_MAX, INT32_MAX, cv.dc, 0, 0, 2, 2, SRCCOPY);
  BitBlt(cv.dc, -big, -big, INT32_MAX, INT32_MAX, cv.dc, big, big, SRCCOPY);
  // Together the two origins ask for an offset of INT32_MAX - INT32_MIN, which exceeds 32 bits
  // even before the text position is added.
  SetViewportOrgEx(cv.dc, INT32_MAX, INT32_MIN, nullptr);
  SetWindowOrgEx(cv.dc, INT32_MIN, INT32_MAX, nullptr);
  TextOutA(cv.dc, INT32_MAX, INT32_MAX, "far", 3);
  IntersectClipRect(cv.dc, INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX);
  HRGN r = CreateRectRgn(0, 0, 4, 4);
  EXPECT_NE(OffsetRgn(r, INT32_MAX, INT32_MAX), ERROR);
  EXPECT_NE(CreateEllipticRgn(-big, -big, big, big), nullptr);
  DeleteObject(r);
  DeleteObject(wide);
  DeleteObject(dashed);
  DeleteObject(dotted);
}

TEST_F(Raster, LineClippedToTheTargetKeepsItsPixels) {
  // the visible part of a long line is the same pixels as that of the line drawn whole
  Canvas small(20, 20), whole(20, 20);
  for (Canvas* cv : {&small, &whole}) SelectObject(cv->dc, GetStockObject(WHITE_PEN));
  MoveToEx(small.dc, -1000, -440, nullptr);
  LineTo(small.dc, 1000, 460);
  std::vector<POINT> px;
  // The rectangle is wide enough to hold the whole line, so this list is the line without any cut.
  // The loop below keeps the pixels that fall on the 20x20 canvas.
  gdi::line_pixels({-1000, -440}, {1000, 460}, px, RECT{-2000, -2000, 2000, 2000});
  for (POINT p : px)
    if (p.x >= 0 && p.y >= 0 && p.x < 20 && p.y < 20) SetPixelV(whole.dc, p.x, p.y, RGB(255, 255, 255));
  EXPECT_EQ(small.art(), whole.art());
  // Guards against two empty pictures comparing equal. The line rises 900 over 2000 columns, so it
  // passes y = 10 at x = 0 and about 18.6 at x = 19, crossing every column.
  EXPECT_GT(small.count(RGB(255, 255, 255)), 10);
}

}  // namespace

namespace {

TEST_F(Raster, HatchCellsAndTheBrushOrigin) {
  // Each case names two pixels that the hatch paints and one that it leaves as a gap, within a
  // single 8x8 cell.
  const struct { int hatch; POINT on[2]; POINT off; } cases[] = {
      {HS_HORIZONTAL, {{0, 4}, {7, 4}}, {0, 3}},
      {HS_VERTICAL, {{3, 0}, {3, 7}}, {4, 0}},
      {HS_FDIAGONAL, {{0, 0}, {1, 1}}, {7, 0}},  // "\"
      {HS_BDIAGONAL, {{7, 0}, {6, 1}}, {0, 0}},  // "/"
      {HS_CROSS, {{3, 4}, {0, 4}}, {0, 0}},
      {HS_DIAGCROSS, {{0, 0}, {7, 0}}, {3, 0}},
  };
  for (auto& c : cases) {
    Canvas cv(8, 8);
    HBRUSH br = CreateHatchBrush(c.hatch, kWhite);
    // Used for both canvases of the case, so it is deleted only at the end of the loop body.
    HRGN all = CreateRectRgn(0, 0, 8, 8);
    SetBkMode(cv.dc, TRANSPARENT);
    FillRgn(cv.dc, all, br);
    for (POINT p : c.on) EXPECT_EQ(cv.at(p.x, p.y), kWhite) << c.hatch << " " << p.x << "," << p.y;
    EXPECT_EQ(cv.at(c.off.x, c.off.y), RGB(0, 0, 0)) << c.hatch;
    // moving the brush origin moves the cells
    Canvas moved(8, 8);
    SetBkMode(moved.dc, TRANSPARENT);
    SetBrushOrgEx(moved.dc, 2, 1, nullptr);
    FillRgn(moved.dc, all, br);
    // The origin (2, 1) shifts the cell, and the remainder wraps it back onto the 8x8 canvas: (7,
    // 0) of HS_BDIAGONAL moves to (9, 1), which is seen at (1, 1).
    EXPECT_EQ(moved.at((c.on[0].x + 2) % 8, (c.on[0].y + 1) % 8), kWhite) << c.hatch;
    DeleteObject(all);
    DeleteObject(br);
  }
}

}  // namespace
