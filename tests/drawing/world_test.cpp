// World coordinates over the recording driver: the default and custom transforms, truncation
// toward zero, millimetre attributes, world text metrics and enlarged patterns.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "recording_driver.h"
#include "vek.h"

namespace {

using Strings = std::vector<std::string>;

class WorldTest : public ::testing::Test {
 protected:
  vekCanvas* canvas = nullptr;
  void SetUp() override {
    rec::log().clear();
    canvas = vekCreateCanvas(rec::handle(), "100x80");
    ASSERT_NE(canvas, nullptr);
    vekActivate(canvas);
    rec::log().clear();
  }
  void TearDown() override {
    vekActivate(nullptr);
    vekKillCanvas(canvas);
  }
};

TEST_F(WorldTest, DefaultTransformMapsMillimetresOntoTheCanvas) {
  int x = -1, y = -1;
  wdWorldToCanvas(0, 0, &x, &y);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  wdWorldToCanvas(25.0, 20.0, &x, &y);  // 100 x 80 pixels at 4 per millimetre
  EXPECT_NEAR(x, 99, 1);
  EXPECT_NEAR(y, 79, 1);
}

TEST_F(WorldTest, WindowAndViewportTruncateTowardZero) {
  wdWindow(0, 1, 0, 1);
  wdViewport(0, 99, 0, 99);
  int x, y;
  wdWorldToCanvas(0.5, 0.5, &x, &y);
  EXPECT_EQ(x, 49);
  wdWorldToCanvas(-0.7 / 99, 0, &x, &y);
  EXPECT_EQ(x, 0);
  double wx, wy;
  wdCanvasToWorld(99, 0, &wx, &wy);
  EXPECT_DOUBLE_EQ(wx, 1.0);
  wdWindow(3, 3, 0, 1);  // degenerate: refused
  double a, b;
  wdGetWindow(&a, &b, nullptr, nullptr);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 1);
  wdLine(0, 0, 1, 1);
  EXPECT_EQ(rec::calls("line"), Strings({"line 0 0 99 99"}));
  wdArc(0.5, 0.5, 0.001, 0.5, 0, 90);  // width converts to 0 pixels: nothing
  EXPECT_TRUE(rec::calls("arc").empty());
}

TEST_F(WorldTest, MillimetreAttributes) {
  EXPECT_DOUBLE_EQ(wdLineWidth(0.01), 0.25);  // previous: 1 pixel at 4 per millimetre
  EXPECT_EQ(vekLineWidth(VEK_QUERY), 1);       // 0.04 truncated, raised to 1
  wdLineWidth(1.0);
  EXPECT_EQ(vekLineWidth(VEK_QUERY), 4);
  wdMarkSize(2.0);
  EXPECT_EQ(vekMarkSize(VEK_QUERY), 8);
  wdFont(VEK_TIMES_ROMAN, VEK_PLAIN, 4.0);
  int size;
  vekGetFont(nullptr, nullptr, &size);
  EXPECT_EQ(size, 11);
  double mm;
  wdGetFont(nullptr, nullptr, &mm);
  EXPECT_NEAR(mm, 11 / 2.84, 1e-12);
}

TEST_F(WorldTest, TextMetricsInWorldUnits) {
  wdWindow(0, 50, 0, 40);  // 2 pixels per unit in x, 2 in y (approximately)
  wdViewport(0, 100, 0, 80);
  double w, h;
  wdTextSize("abc", &w, &h);  // 18 x 10 pixels
  EXPECT_DOUBLE_EQ(w, 9.0);
  EXPECT_DOUBLE_EQ(h, 5.0);
}

TEST_F(WorldTest, PatternsAreEnlargedToTheirMillimetres) {
  const vekColor cells[4] = {1, 2, 3, 4};
  wdPattern(2, 2, cells, 2.5, 2.5);  // 10 x 10 pixels: each cell repeated 5 times
  int w, h;
  vekColor* p = vekGetPattern(&w, &h);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(w, 10);
  EXPECT_EQ(h, 10);
  EXPECT_EQ(p[4], 1u);
  EXPECT_EQ(p[5], 2u);
  EXPECT_EQ(p[50], 3u);
  EXPECT_EQ(p[99], 4u);
}

TEST_F(WorldTest, ClipPolygonGivenInPixelsHasNoWorldCopy) {
  vekBegin(VEK_CLIP);
  vekVertex(0, 0);
  vekVertex(10, 0);
  vekVertex(5, 5);
  vekEnd();
  int n = -1;
  EXPECT_EQ(wdGetClipPoly(&n), nullptr);
  EXPECT_EQ(n, 0);
  wdClipArea(0, 5, 0, 5);
  int a, b;
  vekGetClipArea(&a, &b, nullptr, nullptr);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 19);  // 5 x 99 / 25 = 19.8, truncated
}

}  // namespace
