// Client bitmaps and the zoom routines: bitmap kinds and ownership, conversion sizes, the zoom
// table's distribution and the one-axis clipping of stretched transfers.
#include <gtest/gtest.h>

#include <vector>

#include "recording_driver.h"
#include "vek.h"

namespace {

TEST(ZoomTest, TableDistributesDestinationsOverSources) {
  struct Case {
    int n, m;
    std::vector<int> want;
  };
  // In 5 over 2 the odd destination goes to the earlier source, giving three 0s and two 1s. In 2
  // over 5 the picks are 1 and 3, spread inside the source rather than starting at 0.
  const Case cases[] = {
      {5, 2, {0, 0, 0, 1, 1}}, {2, 5, {1, 3}}, {3, 3, {0, 1, 2}}, {4, 2, {0, 0, 1, 1}}, {1, 1, {0}},
  };
  for (const Case& c : cases) {
    // No expected entry is negative, so a slot left unwritten shows up as a mismatch.
    std::vector<int> table(c.n, -1);
    vekZoomTable(c.n, c.m, table.data());
    EXPECT_EQ(table, c.want) << c.n << "/" << c.m;
  }
  std::vector<int> table(3, -7);
  vekZoomTable(3, 0, table.data());  // no source: nothing written
  vekZoomTable(0, 3, table.data());
  EXPECT_EQ(table, std::vector<int>({-7, -7, -7}));
  // At a ratio that does not divide evenly, the sources must still come in order and end on the
  // last one, 6.
  std::vector<int> big(1000);
  vekZoomTable(1000, 7, big.data());
  for (int i = 1; i < 1000; i++) EXPECT_LE(big[i - 1], big[i]);
  EXPECT_EQ(big.back(), 6);
}

TEST(ZoomTest, ClipOnWholeSourcePixels) {
  int pos, len, s, sl;
  // Ten of the 20 destination pixels fall before 0. At two destination pixels per source pixel
  // that drops 5 of the 10 source pixels, so the source starts at 5 with 5 left.
  ASSERT_EQ(vekZoomClip(100, -10, 20, &pos, &len, 0, 10, &s, &sl, 1), 1);
  EXPECT_EQ(pos, 0);
  EXPECT_EQ(len, 10);
  EXPECT_EQ(s, 5);
  EXPECT_EQ(sl, 5);
  // Starting at 100 in a size of 100, or ending at -10, leaves nothing visible and the result is
  // 0.
  EXPECT_EQ(vekZoomClip(100, 100, 20, &pos, &len, 0, 10, &s, &sl, 1), 0);
  EXPECT_EQ(vekZoomClip(100, -30, 20, &pos, &len, 0, 10, &s, &sl, 1), 0);
  // Cut at the far end of a bottom-up source: the start moves by what was cut.
  ASSERT_EQ(vekZoomClip(50, 40, 20, &pos, &len, 0, 20, &s, &sl, 0), 1);
  EXPECT_EQ(pos, 40);
  EXPECT_EQ(len, 10);
  EXPECT_EQ(sl, 10);
  EXPECT_EQ(s, 10);
}

class BitmapTest : public ::testing::Test {
 protected:
  vekCanvas* canvas = nullptr;
  void SetUp() override {
    canvas = vekCreateCanvas(rec::handle(), "50x50");
    vekActivate(canvas);
    // Creating and activating the canvas may log driver calls; clearing here leaves only those of
    // the test body.
    rec::log().clear();
  }
  void TearDown() override {
    // Deactivated first, so the canvas is not the current one when it is killed.
    vekActivate(nullptr);
    vekKillCanvas(canvas);
  }
};

TEST_F(BitmapTest, KindsPlanesAndOwnership) {
  // Type 7 is accepted and becomes a 256-entry map.
  vekBitmap* map = vekCreateBitmap(4, 3, 7);
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(map->type, 256);
  auto* colours = static_cast<vekColor*>(vekBitmapPlane(map, VEK_PLANE_COLORS));
  ASSERT_NE(colours, nullptr);
  colours[255] = 1;  // room for 256 entries
  EXPECT_EQ(vekBitmapPlane(map, 7), nullptr);
  EXPECT_EQ(vekBitmapPlane(map, VEK_PLANE_RED), nullptr);
  vekDestroyBitmap(map);
  EXPECT_EQ(vekCreateBitmap(0, 3, VEK_RGB), nullptr);
  // Both sizes are negative, so their product is a positive 12: a check on the product alone would
  // let this through.
  EXPECT_EQ(vekCreateBitmap(-4, -3, VEK_RGB), nullptr);
  EXPECT_EQ(vekCreateBitmap(4, 3, VEK_SERVERIMAGE), nullptr);  // the driver has no images

  std::vector<unsigned char> r(12, 1), g(12, 2), b(12, 3);
  vekBitmap* wrapped = vekWrapBitmap(4, 3, VEK_RGB, r.data(), g.data(), b.data(), nullptr);
  ASSERT_NE(wrapped, nullptr);
  EXPECT_EQ(vekBitmapPlane(wrapped, VEK_PLANE_GREEN), g.data());
  // The region is given as xmin, xmax, ymin, ymax and reaches the driver as the last four numbers
  // of the putrgb record.
  vekBitmapSetRegion(wrapped, 1, 2, 0, 1);
  vekDrawBitmap(wrapped, 10, 10, 4, 4);
  EXPECT_EQ(rec::calls("putrgb"), std::vector<std::string>({"putrgb 4 3 10 10 4 4 1 2 0 1"}));
  vekDestroyBitmap(wrapped);  // the planes stay the caller's
  EXPECT_EQ(g[11], 2);
}

TEST_F(BitmapTest, ToMapNeedsMatchingSizes) {
  vekBitmap* rgb = vekCreateBitmap(4, 4, VEK_RGB);
  vekBitmap* small = vekCreateBitmap(2, 2, VEK_MAP);
  vekBitmap* same = vekCreateBitmap(4, 4, VEK_MAP);
  ASSERT_TRUE(rgb && small && same);
  for (int p = VEK_PLANE_RED; p <= VEK_PLANE_BLUE; p++) {
    auto* plane = static_cast<unsigned char*>(vekBitmapPlane(rgb, p));
    // The first two rows are black and the last two grey 200, so the palette needs just two
    // colours and can hold them exactly.
    for (int i = 0; i < 16; i++) plane[i] = static_cast<unsigned char>(i < 8 ? 0 : 200);
  }
  auto* index = static_cast<unsigned char*>(vekBitmapPlane(small, VEK_PLANE_INDEX));
  for (int i = 0; i < 4; i++) index[i] = 77;
  vekBitmapToMap(rgb, small);  // a smaller destination is left alone
  EXPECT_EQ(index[3], 77);
  vekBitmapToMap(rgb, same);
  auto* out = static_cast<unsigned char*>(vekBitmapPlane(same, VEK_PLANE_INDEX));
  auto* pal = static_cast<vekColor*>(vekBitmapPlane(same, VEK_PLANE_COLORS));
  // Colours are compared through the palette, since the index each one gets is up to the
  // conversion.
  EXPECT_EQ(pal[out[0]], 0u);
  EXPECT_EQ(pal[out[15]], vekEncodeColor(200, 200, 200));
  vekDestroyBitmap(rgb);
  vekDestroyBitmap(small);
  vekDestroyBitmap(same);
}

}  // namespace
