// Regions: combining, shapes, queries, and painting through them.
#include "gdi_fixture.h"

#include "gdi/region.h"

namespace {

// Checks region arithmetic through what callers can observe: the kind code a call returns, the
// pixels PtInRegion reports, and the pixels left on a canvas. Most tests go through HRGN handles
// and delete them at the end; the band test works on gdi::Region directly to see how rows are
// stored. Rectangles are half-open, so right and bottom edges lie outside.
class Rgn : public GdiTest {};

// Pixel membership of a region over a small grid, '#' inside.
std::string grid(HRGN r, int w, int h) {
  std::string s;
  for (int y = 0; y < h; y++) {
    for (int x = 0; x < w; x++) s += PtInRegion(r, x, y) ? '#' : '.';
    s += '\n';
  }
  return s;
}

TEST_F(Rgn, CombineModes) {
  const struct { int mode; int kind; const char* want; } cases[] = {
      {RGN_AND, SIMPLEREGION, "......\n......\n..##..\n......\n"},
      {RGN_OR, COMPLEXREGION, "####..\n####..\n######\n..####\n"},
      {RGN_XOR, COMPLEXREGION, "####..\n####..\n##..##\n..####\n"},
      {RGN_DIFF, COMPLEXREGION, "####..\n####..\n##....\n......\n"},
      {RGN_COPY, SIMPLEREGION, "####..\n####..\n####..\n......\n"},
  };
  for (auto& c : cases) {
    // a covers columns 0-3 of rows 0-2 and b columns 2-5 of rows 2-3, so they share just (2,2) and
    // (3,2). CombineRgn writes into an existing region, hence the empty d.
    HRGN a = CreateRectRgn(0, 0, 4, 3), b = CreateRectRgn(2, 2, 6, 4), d = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(CombineRgn(d, a, b, c.mode), c.kind) << c.mode;
    EXPECT_EQ(grid(d, 6, 4), c.want) << c.mode;
    DeleteObject(a);
    DeleteObject(b);
    DeleteObject(d);
  }
}

TEST_F(Rgn, CombineIntoAnOperandAndEmptyResults) {
  HRGN a = CreateRectRgn(0, 0, 4, 4), b = CreateRectRgn(10, 10, 12, 12);
  EXPECT_EQ(CombineRgn(a, a, b, RGN_AND), NULLREGION);
  RECT box;
  EXPECT_EQ(GetRgnBox(a, &box), NULLREGION);
  // A missing second source is an error for RGN_AND, while RGN_COPY below reads the first source
  // alone.
  EXPECT_EQ(CombineRgn(a, a, nullptr, RGN_AND), ERROR);
  EXPECT_EQ(CombineRgn(a, b, nullptr, RGN_COPY), SIMPLEREGION);
  EXPECT_TRUE(EqualRgn(a, b));
  EXPECT_EQ(OffsetRgn(a, -10, -9), SIMPLEREGION);
  GetRgnBox(a, &box);
  EXPECT_EQ(box, (RECT{0, 1, 2, 3}));
  DeleteObject(a);
  DeleteObject(b);
}

TEST_F(Rgn, PolygonAndEllipticRegions) {
  const POINT tri[] = {{0, 0}, {4, 0}, {0, 4}};
  HRGN t = CreatePolygonRgn(tri, 3, ALTERNATE);
  // The slanted edge crosses row y at x = 4 - y, so row 0 keeps four pixels, row 3 one and row 4
  // none.
  EXPECT_EQ(grid(t, 5, 5), "####.\n###..\n##...\n#....\n.....\n");
  EXPECT_EQ(CreatePolygonRgn(tri, 1, ALTERNATE), nullptr);
  HRGN e = CreateEllipticRgn(0, 0, 8, 6);
  RECT box;
  EXPECT_EQ(GetRgnBox(e, &box), COMPLEXREGION);
  EXPECT_EQ(box, (RECT{0, 0, 7, 5}));  // one less right and bottom, like a pen-less ellipse
  EXPECT_TRUE(PtInRegion(e, 3, 2));
  EXPECT_FALSE(PtInRegion(e, 0, 0));
  // The probe reaches past the box, so it overlaps it in pixel (6,4) alone and both queries must
  // agree.
  RECT probe{6, 4, 8, 6};
  EXPECT_TRUE(RectInRegion(e, &probe) == PtInRegion(e, 6, 4));
  DeleteObject(t);
  DeleteObject(e);
}

TEST_F(Rgn, BandsCoalesceAndStaySorted) {
  gdi::Region r = gdi::Region::rect(0, 0, 4, 2) | gdi::Region::rect(0, 2, 4, 5);
  EXPECT_EQ(r.bands().size(), 1u);
  EXPECT_EQ(r.complexity(), SIMPLEREGION);
  gdi::Region holes = gdi::Region::rect(0, 0, 10, 10) - gdi::Region::rect(2, 2, 4, 4) - gdi::Region::rect(6, 2, 8, 4);
  ASSERT_EQ(holes.bands().size(), 3u);
  // Each pair is a start and an end: rows 2-3 hold 0-1, 4-5 and 8-9, with the holes between.
  EXPECT_EQ(holes.bands()[1].xs, (std::vector<int>{0, 2, 4, 6, 8, 10}));
  EXPECT_FALSE(holes.contains(3, 3));
  EXPECT_TRUE(holes.contains(5, 3));
}

TEST_F(Rgn, FillPaintInvertAndFrame) {
  Canvas cv(8, 6);
  HRGN r = CreateRectRgn(1, 1, 6, 5);
  HBRUSH br = CreateSolidBrush(RGB(255, 255, 255));
  FrameRgn(cv.dc, r, br, 1, 1);
  EXPECT_EQ(cv.art(),
            "........\n"
            ".#####..\n"
            ".#...#..\n"
            ".#...#..\n"
            ".#####..\n"
            "........\n");
  InvertRgn(cv.dc, r);
  EXPECT_EQ(cv.at(1, 1), RGB(0, 0, 0));
  EXPECT_EQ(cv.at(2, 2), RGB(255, 255, 255));
  SelectObject(cv.dc, br);
  SetROP2(cv.dc, R2_XORPEN);  // PaintRgn mixes, FillRgn does not
  PaintRgn(cv.dc, r);
  EXPECT_EQ(cv.at(2, 2), RGB(0, 0, 0));
  // Filling twice tells the modes apart: under XOR the black pixel would turn white and then black
  // again.
  FillRgn(cv.dc, r, br);
  FillRgn(cv.dc, r, br);
  EXPECT_EQ(cv.at(2, 2), RGB(255, 255, 255));
  SelectObject(cv.dc, GetStockObject(WHITE_BRUSH));
  DeleteObject(br);
  DeleteObject(r);
}

}  // namespace
