// Arc and sector rasterisers: angular ranges, full ellipses, the two walk branches, sector rows
// split by the rays, clipping, degenerate sizes and inverted canvases.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

#include "imagergb_fixture.h"
#include "recording_driver.h"
#include "vek.h"

namespace {

using Pixels = std::set<std::pair<int, int>>;

Pixels arcPixels(int w, int h, double a1, double a2, bool sector = false) {
  RgbCanvas c(80, 80);
  (sector ? vekSector : vekArc)(40, 40, w, h, a1, a2);
  return c.inked();
}

TEST(Arc, QuarterLeavesOutTheAxisPoints) {
  Pixels q = arcPixels(30, 20, 0, 90);
  ASSERT_FALSE(q.empty());
  for (auto [x, y] : q) {
    EXPECT_GT(x, 40);
    EXPECT_GT(y, 40);
  }
  Pixels full = arcPixels(30, 20, 0, 360);
  EXPECT_TRUE(full.count({55, 40}) && full.count({40, 50}));
  EXPECT_FALSE(q.count({55, 40}) || q.count({40, 50}));
}

TEST(Arc, LongArcIsTheComplementOfTheOpenQuarterWithItsAxisPoints) {
  Pixels full = arcPixels(30, 20, 0, 360), a = arcPixels(30, 20, 0, 270);
  // Degrees become radians by dividing by 57.296, which turns the 270 degree ray a hair past
  // the axis: the points on that axis are compared apart.
  Pixels want, got;
  for (auto [x, y] : full)
    if (!(x > 40 && y < 40) && x != 40) want.insert({x, y});
  for (auto [x, y] : a)
    if (x != 40) got.insert({x, y});
  EXPECT_EQ(got, want);
  EXPECT_TRUE(a.count({55, 40}));
  EXPECT_TRUE(a.count({40, 50}));
}

TEST(Arc, AnglesWrapAroundThreeSixty) {
  // 350 to 10 draws from 350 to 370 degrees: the points right of the centre near the x axis.
  Pixels a = arcPixels(40, 40, 350, 10);
  ASSERT_FALSE(a.empty());
  for (auto [x, y] : a) {
    EXPECT_GT(x, 55);
    EXPECT_LE(std::abs(y - 40), 4);
  }
  EXPECT_EQ(arcPixels(40, 40, 30, 30), Pixels{});
  EXPECT_EQ(arcPixels(0, 40, 0, 360), Pixels{});
  EXPECT_EQ(arcPixels(40, 40, 30, 30 + 720), arcPixels(40, 40, 0, 360));
}

TEST(Arc, WideAndTallBranchesAreNotTransposes) {
  Pixels wide = arcPixels(40, 20, 0, 360), tall = arcPixels(20, 40, 0, 360), t;
  for (auto [x, y] : tall) t.insert({y, x});
  EXPECT_NE(wide, t);
  // Each is symmetric in both axes.
  for (auto [x, y] : wide) EXPECT_TRUE(wide.count({80 - x, y}) && wide.count({x, 80 - y}));
  for (auto [x, y] : tall) EXPECT_TRUE(tall.count({80 - x, y}) && tall.count({x, 80 - y}));
}

TEST(Arc, DegenerateSizesDrawRuns) {
  Pixels v = arcPixels(1, 11, 0, 360), h = arcPixels(11, 1, 0, 360);
  Pixels wantV, wantH;
  for (int i = -5; i <= 5; i++) wantV.insert({40, 40 + i}), wantH.insert({40 + i, 40});
  EXPECT_EQ(v, wantV);
  EXPECT_EQ(h, wantH);
  // Both axes below 2: the centre, plotted three times, which XOR shows.
  RgbCanvas c(8, 8);
  vekWriteMode(VEK_XOR);
  vekForeground(0xFFFFFF);
  vekArc(4, 4, 1, 1, 0, 360);
  EXPECT_EQ(c.at(4, 4), 0u);
}

TEST(Arc, ClipAreaCutsPixelByPixel) {
  Pixels full = arcPixels(50, 30, 0, 360);
  RgbCanvas c(80, 80);
  vekClipArea(0, 40, 0, 79);
  vekClip(VEK_CLIPAREA);
  vekArc(40, 40, 50, 30, 0, 360);
  Pixels want;
  for (auto [x, y] : full)
    if (x <= 40) want.insert({x, y});
  EXPECT_EQ(c.inked(), want);
}

TEST(Sector, FullEllipseIsFilledRowByRow) {
  Pixels s = arcPixels(41, 31, 0, 360, true);
  for (int y = 25; y <= 55; y++) {
    int lo = 1000, hi = -1, n = 0;
    for (auto [x, yy] : s)
      if (yy == y) lo = std::min(lo, x), hi = std::max(hi, x), n++;
    ASSERT_GT(n, 0) << y;
    EXPECT_EQ(n, hi - lo + 1) << "row " << y << " has a hole";
    EXPECT_EQ(lo + hi, 80) << "row " << y << " is not centred";
  }
}

TEST(Sector, OpenMouthLeavesTheStretchBetweenTheRaysEmpty) {
  // 135 to 405 degrees: the wedge 45..135 above the centre stays empty.
  Pixels up = arcPixels(60, 60, 135, 45 + 360, true);
  for (int y = 45; y <= 58; y++) {
    EXPECT_FALSE(up.count({40, y})) << y;
    EXPECT_TRUE(up.count({40 - (y - 40) - 3, y})) << y;
    EXPECT_TRUE(up.count({40 + (y - 40) + 3, y})) << y;
  }
  EXPECT_TRUE(up.count({40, 30}));  // below the centre the whole row
  // The mirrored sector 315 to 585 does the same below the centre.
  Pixels down = arcPixels(60, 60, 315, 225 + 360, true);
  for (int y = 15; y <= 35; y++) EXPECT_FALSE(down.count({40, y})) << y;
  EXPECT_TRUE(down.count({40, 50}));
  Pixels mirrored;
  for (auto [x, y] : up) mirrored.insert({x, 80 - y});
  size_t same = 0;
  for (auto p : mirrored) same += down.count(p);
  EXPECT_GT(same, mirrored.size() * 95 / 100);
}

TEST(Sector, QuarterStaysInItsQuadrant) {
  Pixels s = arcPixels(40, 30, 180, 270, true);
  ASSERT_GT(s.size(), 200u);
  for (auto [x, y] : s) {
    EXPECT_LE(x, 40);
    EXPECT_LE(y, 40);
  }
}

TEST(Arc, InvertedCanvasKeepsTheArcCounterClockwiseOnTheScreen) {
  rec::log().clear();
  vekCanvas* c = vekCreateCanvas(rec::handle(), "80x80 inv");
  ASSERT_NE(c, nullptr);
  vekActivate(c);
  vekSimulate(VEK_SIM_ARC);
  rec::log().clear();
  vekArc(40, 40, 30, 20, 0, 90);  // driver centre row 39
  auto px = rec::calls("pixel ");
  ASSERT_FALSE(px.empty());
  for (const auto& s : px) {
    int x, y;
    ASSERT_EQ(std::sscanf(s.c_str(), "pixel %d %d", &x, &y), 2);
    EXPECT_GT(x, 40);
    EXPECT_LT(y, 39);  // above the centre on the screen
  }
  vekKillCanvas(c);
}

}  // namespace
