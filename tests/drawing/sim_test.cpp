// The software simulation: marks, dashed and thick lines, polygon fill rules, interiors and
// their span writers, boxes, slot installation by the simulation bits, the clipping routines,
// and coordinates far outside any canvas.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <climits>
#include <string>
#include <vector>

#include "imagergb_fixture.h"
#include "recording_driver.h"
#include "vek.h"
#include "vekdrv.h"

namespace {

using Pixels = std::set<std::pair<int, int>>;

Pixels lineSet(int x1, int y1, int x2, int y2) {
  // The segment's pixels drawn alone on a fresh canvas.
  RgbCanvas c(64, 64);
  vekLine(x1, y1, x2, y2);
  return c.inked();
}

TEST(SimMark, StarOfSizeTenIsFourLinesThroughTheBox) {
  RgbCanvas c(100, 100);
  vekMarkType(VEK_STAR);
  vekMarkSize(10);
  vekMark(50, 50);
  Pixels want;
  for (int i = 45; i <= 55; i++) {
    want.insert({i, 50});
    want.insert({50, i});
    want.insert({i, i});
    want.insert({i, 100 - i});
  }
  EXPECT_EQ(c.inked(), want);
}

TEST(SimMark, OddSizesUseHalfRoundedDownAndAttributesComeBack) {
  RgbCanvas c(40, 40);
  vekMarkType(VEK_HOLLOW_BOX);
  vekMarkSize(7);
  vekLineStyle(VEK_DASHED);
  vekLineWidth(4);
  vekMark(20, 20);
  Pixels s = c.inked();
  EXPECT_EQ(s.size(), 24u);  // the 7 x 7 outline: continuous and thin for the mark
  EXPECT_TRUE(s.count({17, 17}) && s.count({23, 23}) && !s.count({16, 20}));
  EXPECT_EQ(vekLineStyle(VEK_QUERY), VEK_DASHED);
  EXPECT_EQ(vekLineWidth(VEK_QUERY), 4);
  // Filled marks draw with a solid interior and restore the hatch.
  vekHatch(VEK_HORIZONTAL);
  vekMarkType(VEK_BOX);
  vekMark(5, 5);
  EXPECT_EQ(c.at(2, 2), 0u);
  EXPECT_EQ(vekInteriorStyle(VEK_QUERY), VEK_HATCH);
}

TEST(SimLine, DashedMaskRunsFromBitZeroDownwards) {
  RgbCanvas c(32, 4);
  vekBackOpacity(VEK_OPAQUE);
  vekBackground(vekEncodeColor(0, 255, 0));
  vekLineStyle(VEK_DASHED);
  vekLine(0, 1, 20, 1);
  const unsigned mask = 0x0707;
  for (int k = 0; k <= 20; k++) {
    int bit = (16 - k % 16) % 16;  // bits 0, 15, 14, ... 1, 0, 15, ...
    EXPECT_EQ(c.at(k, 1), (mask >> bit) & 1 ? 0u : 0x00FF00u) << k;
  }
  EXPECT_EQ(c.at(21, 1), 0xFFFFFFu);
  // Each segment of a polyline starts the pattern again; transparent gaps stay untouched.
  vekBackOpacity(VEK_TRANSPARENT);
  vekClear();
  vekBackground(0xFFFFFF);
  vekClear();
  vekBegin(VEK_OPEN_LINES);
  vekVertex(0, 2);
  vekVertex(5, 2);
  vekVertex(10, 2);
  vekEnd();
  for (int x = 0; x <= 10; x++) EXPECT_EQ(c.at(x, 2), x == 0 || x == 5 ? 0u : 0xFFFFFFu) << x;
}

TEST(SimLine, SegmentsCoverTheLongerAxisPlusOne) {
  for (auto [x1, y1, x2, y2] : std::vector<std::array<int, 4>>{
           {3, 3, 40, 17}, {40, 17, 3, 3}, {5, 50, 9, 2}, {10, 10, 30, 30}, {7, 7, 7, 7}}) {
    Pixels s = lineSet(x1, y1, x2, y2);
    EXPECT_EQ(s.size(), static_cast<size_t>(std::max(std::abs(x2 - x1), std::abs(y2 - y1)) + 1));
    EXPECT_TRUE(s.count({x1, y1}) && s.count({x2, y2}));
  }
}

TEST(SimLine, ThickLinesAreSolidFilledRectangles) {
  RgbCanvas c(40, 20);
  vekLineWidth(4);
  vekLineStyle(VEK_DASHED);
  vekLine(5, 10, 30, 10);
  // The rectangle (5, 8) (5, 12) (30, 12) (30, 8): h1 = 2 below and h2 = 2 above, its top row
  // drawn from the top endpoints.
  for (int x = 5; x <= 30; x++)
    for (int y = 8; y <= 12; y++) EXPECT_EQ(c.at(x, y), 0u) << x << "," << y;
  EXPECT_EQ(c.at(15, 13), 0xFFFFFFu);
  EXPECT_EQ(c.at(15, 7), 0xFFFFFFu);
  EXPECT_EQ(c.at(31, 10), 0xFFFFFFu);
  EXPECT_EQ(vekLineWidth(VEK_QUERY), 4);
  EXPECT_EQ(vekLineStyle(VEK_QUERY), VEK_DASHED);
}

TEST(SimFill, TopRowsPeaksAndSlivers) {
  RgbCanvas c(30, 30);
  // A horizontal top edge fills its top row between the top endpoints.
  vekBegin(VEK_FILL);
  vekVertex(5, 5);
  vekVertex(15, 5);
  vekVertex(15, 10);
  vekVertex(5, 10);
  vekEnd();
  EXPECT_EQ(c.at(5, 10), 0u);
  EXPECT_EQ(c.at(14, 10), 0u);
  EXPECT_EQ(c.at(15, 10), 0u);
  EXPECT_EQ(c.at(10, 5), 0u);
  vekClear();
  // A single peak draws nothing on its top row.
  vekBegin(VEK_FILL);
  vekVertex(5, 20);
  vekVertex(25, 20);
  vekVertex(15, 28);
  vekEnd();
  for (int x = 0; x < 30; x++) EXPECT_EQ(c.at(x, 28), 0xFFFFFFu) << x;
  EXPECT_EQ(c.at(15, 27), 0u);
  vekClear();
  // One pixel wide: equal crossings draw nothing.
  vekBegin(VEK_FILL);
  vekVertex(10, 2);
  vekVertex(10, 12);
  vekVertex(10, 20);
  vekEnd();
  EXPECT_TRUE(c.inked().empty());
}

TEST(SimFill, InteriorStylesRepeatFromTheCanvasOrigin) {
  RgbCanvas c(24, 16);
  vekHatch(VEK_HORIZONTAL);
  vekBackOpacity(VEK_OPAQUE);
  vekBackground(vekEncodeColor(0, 0, 255));
  vekBox(3, 20, 0, 15);
  for (int y = 0; y < 16; y++)
    EXPECT_EQ(c.at(10, y), y % 8 == 3 ? 0u : 0x0000FFu) << y;
  vekBackground(0xFFFFFF);
  vekClear();
  const vekColor pat[6] = {1, 2, 3, 4, 5, 6};  // 3 wide, 2 high
  vekPattern(3, 2, pat);
  vekBox(4, 10, 5, 6);
  for (int y = 5; y <= 6; y++)
    for (int x = 4; x <= 10; x++) EXPECT_EQ(c.at(x, y), pat[(y % 2) * 3 + x % 3]) << x << "," << y;
  const unsigned char st[4] = {1, 0, 0, 9};
  vekStipple(2, 2, st);
  vekBackOpacity(VEK_TRANSPARENT);
  vekForeground(vekEncodeColor(200, 0, 0));
  vekBox(12, 15, 0, 1);
  for (int y = 0; y <= 1; y++)
    for (int x = 12; x <= 15; x++)
      EXPECT_EQ(c.at(x, y), st[(y % 2) * 2 + x % 2] ? vekEncodeColor(200, 0, 0) : 0xFFFFFFu);
}

TEST(SimFill, HatchOnAnInvertedCanvasReversesTheRowOrder) {
  rec::log().clear();
  vekCanvas* c = vekCreateCanvas(rec::handle(), "40x40 inv");
  ASSERT_NE(c, nullptr);
  vekActivate(c);
  vekSimulate(VEK_SIM_BOX);
  vekHatch(VEK_HORIZONTAL);
  rec::log().clear();
  vekBox(0, 30, 0, 15);  // driver rows 24..39
  // Solid runs arrive through the driver's line slot: the full hatch row is where
  // 7 - (y mod 8) = 3 in driver rows.
  std::vector<int> rows;
  for (const auto& s : rec::calls("line ")) {
    int a, b, cc, d;
    ASSERT_EQ(std::sscanf(s.c_str(), "line %d %d %d %d", &a, &b, &cc, &d), 4);
    EXPECT_EQ(b, d);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(cc, 30);
    rows.push_back(b);
  }
  EXPECT_EQ(rows, (std::vector<int>{28, 36}));
  vekKillCanvas(c);
}

TEST(SimBits, ClipPolygonSimulationStopsLinesBoxesAndSectorsAtThePolygon) {
  rec::log().clear();
  vekCanvas* c = vekCreateCanvas(rec::handle(), "60x60");
  ASSERT_NE(c, nullptr);
  vekActivate(c);
  vekSimulate(VEK_SIM_CLIPPOLY);
  vekBegin(VEK_CLIP);
  vekVertex(10, 10);
  vekVertex(40, 10);
  vekVertex(40, 40);
  vekVertex(10, 40);
  vekEnd();
  EXPECT_TRUE(rec::calls("poly").empty());  // kept by the simulation, not the driver
  EXPECT_EQ(vekClip(VEK_CLIPPOLYGON), VEK_CLIPOFF);
  rec::log().clear();
  vekLine(0, 20, 59, 20);
  EXPECT_EQ(rec::calls("line "), (std::vector<std::string>{"line 10 20 40 20"}));
  rec::log().clear();
  vekBox(0, 59, 25, 25);
  EXPECT_EQ(rec::calls("line "), (std::vector<std::string>{"line 10 25 40 25"}));
  rec::log().clear();
  vekSector(25, 25, 58, 58, 0, 360);
  auto lines = rec::calls("line ");
  EXPECT_FALSE(lines.empty());
  for (const auto& s : lines) {
    int a, b, cc, d;
    ASSERT_EQ(std::sscanf(s.c_str(), "line %d %d %d %d", &a, &b, &cc, &d), 4);
    EXPECT_GE(a, 10);
    EXPECT_LE(cc, 40);
    EXPECT_GE(b, 10);
    EXPECT_LE(b, 40);
  }
  EXPECT_EQ(vekClip(VEK_QUERY), VEK_CLIPPOLYGON);
  // With the line simulated as well, the inside part arrives pixel by pixel.
  vekSimulate(VEK_SIM_CLIPPOLY | VEK_SIM_LINE);
  rec::log().clear();
  vekLine(0, 20, 59, 20);
  auto px = rec::calls("pixel ");
  ASSERT_EQ(px.size(), 31u);
  EXPECT_EQ(px.front(), "pixel 10 20 000000");
  EXPECT_EQ(px.back(), "pixel 40 20 000000");
  vekKillCanvas(c);
}

TEST(SimBits, PolygonSimulationWithTheDriversOwnClipPolygon) {
  // The clip polygon went to the driver (no clip bit): the simulation holds none, so its
  // spans leave clipping to the driver instead of using an empty polygon.
  rec::log().clear();
  vekCanvas* c = vekCreateCanvas(rec::handle(), "30x30");
  vekActivate(c);
  vekSimulate(VEK_SIM_POLYGON | VEK_SIM_BOX | VEK_SIM_SECTOR);
  vekBegin(VEK_CLIP);
  vekVertex(1, 1);
  vekVertex(20, 1);
  vekVertex(10, 20);
  vekEnd();
  EXPECT_FALSE(rec::calls("poly 3").empty());
  vekClip(VEK_CLIPPOLYGON);
  rec::log().clear();
  vekBox(2, 8, 2, 3);
  vekSector(10, 10, 6, 6, 0, 360);
  vekBegin(VEK_FILL);
  vekVertex(0, 0);
  vekVertex(9, 0);
  vekVertex(0, 9);
  vekEnd();
  EXPECT_FALSE(rec::calls("line 2 2 8 2").empty());
  EXPECT_TRUE(rec::calls("clip 0").empty());
  vekKillCanvas(c);
}

TEST(SimClip, SegmentFromInsideComesBackReversed) {
  RgbCanvas c(64, 64);
  vekClipArea(0, 20, 0, 20);
  int x1 = 5, y1 = 5, x2 = 50, y2 = 5;
  ASSERT_EQ(vekSimClipLine(&x1, &y1, &x2, &y2), 1);
  EXPECT_EQ((std::array<int, 4>{x1, y1, x2, y2}), (std::array<int, 4>{20, 5, 5, 5}));
  x1 = -10, y1 = -10, x2 = 30, y2 = 30;
  ASSERT_EQ(vekSimClipLine(&x1, &y1, &x2, &y2), 1);
  EXPECT_EQ((std::array<int, 4>{x1, y1, x2, y2}), (std::array<int, 4>{0, 0, 20, 20}));
  x1 = -10, y1 = 30, x2 = 30, y2 = 25;
  EXPECT_EQ(vekSimClipLine(&x1, &y1, &x2, &y2), 0);
  // Coordinates near the integer limits do not overflow.
  x1 = INT_MIN, y1 = 10, x2 = INT_MAX, y2 = 10;
  ASSERT_EQ(vekSimClipLine(&x1, &y1, &x2, &y2), 1);
  EXPECT_EQ((std::array<int, 4>{x1, y1, x2, y2}), (std::array<int, 4>{0, 10, 20, 10}));
}

TEST(SimClip, BoxThatOnlyTouchesIsDropped) {
  RgbCanvas c(64, 64);
  vekClipArea(10, 20, 0, 10);
  int a = 0, b = 10, cc = 0, d = 10;
  EXPECT_EQ(vekSimClipBox(&a, &b, &cc, &d), 0);
  a = 5, b = 15, cc = -3, d = 30;
  ASSERT_EQ(vekSimClipBox(&a, &b, &cc, &d), 1);
  EXPECT_EQ((std::array<int, 4>{a, b, cc, d}), (std::array<int, 4>{10, 15, 0, 10}));
}

TEST(SimClip, PointInPolygonOnEdgesAndVertices) {
  RgbCanvas c(64, 64);
  vekBegin(VEK_CLIP);
  vekVertex(0, 0);
  vekVertex(10, 0);
  vekVertex(10, 10);
  vekVertex(0, 10);
  vekEnd();
  EXPECT_EQ(vekSimPointInPolygon(5, 10), 1);
  EXPECT_EQ(vekSimPointInPolygon(15, 10), 0);
  EXPECT_EQ(vekSimPointInPolygon(5, 5), 1);
  EXPECT_EQ(vekSimPointInPolygon(-1, 5), 0);
  // A notch tip that only touches the row of the point does not count.
  vekBegin(VEK_CLIP);
  vekVertex(0, 0);
  vekVertex(10, 5);
  vekVertex(20, 0);
  vekVertex(10, 20);
  vekEnd();
  EXPECT_EQ(vekSimPointInPolygon(15, 5), 1);
  EXPECT_EQ(vekSimPointInPolygon(25, 5), 0);
  EXPECT_EQ(vekSimPointInPolygon(5, 5), 1);
  EXPECT_EQ(vekSimPointInPolygon(1, 5), 0);
}

TEST(SimClip, ATouchingVertexDoesNotCutTheSegment) {
  RgbCanvas c(40, 40);
  // A notch from below whose tip (15, 20) only touches row 20.
  vekBegin(VEK_CLIP);
  vekVertex(5, 10);
  vekVertex(15, 20);
  vekVertex(25, 10);
  vekVertex(25, 30);
  vekVertex(5, 30);
  vekEnd();
  vekClip(VEK_CLIPPOLYGON);
  vekBox(0, 39, 20, 20);
  Pixels s = c.inked();
  ASSERT_FALSE(s.empty());
  EXPECT_EQ(s.begin()->first, 5);
  EXPECT_EQ(s.rbegin()->first, 25);
  EXPECT_EQ(s.size(), 21u);
}

TEST(SimBounds, CoordinatesFarOutsideTheCanvasTakeNoTime) {
  RgbCanvas c(32, 32);
  vekLine(INT_MIN + 1, 5, INT_MAX - 1, 5);
  vekLine(-2000000000, -2000000000, 2000000000, 2000000000);
  vekBox(-1000000000, 1000000000, -1000000000, 1000000000);
  vekBegin(VEK_FILL);
  vekVertex(-2000000000, -2000000000);
  vekVertex(2000000000, -1000000000);
  vekVertex(0, 2000000000);
  vekEnd();
  vekLineWidth(9);
  vekLine(-2000000000, 16, 2000000000, 16);
  vekLineWidth(1);
  vekArc(16, 16, INT_MAX, INT_MAX, 0, 360);
  vekSector(16, 16, 2000000, 2000000, 10, 350);
  vekArc(16, 16, 100000, 20, 0, 360);
  // Row 5, the diagonal and the filled shapes are visible; the walks stayed on the canvas.
  EXPECT_EQ(c.at(0, 5), 0u);
  EXPECT_EQ(c.at(31, 5), 0u);
  EXPECT_EQ(c.at(20, 20), 0u);
}

}  // namespace
