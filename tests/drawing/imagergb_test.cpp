// The image-RGB driver: creation from its data string, the planes and attributes, pixels with
// write modes, clearing, clipping, image transfers with zoom, reading back, scrolling and server
// images.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "imagergb_fixture.h"
#include "vek.h"
#include "veksim.h"

namespace {

// These tests exercise small canvases through the vek calls and compare the outcome with values
// worked out on the spot. An RgbCanvas on the stack creates and activates its canvas, and its
// destructor kills it and reactivates the one before. The drawing calls take no canvas argument
// and act on the active one, so the fixture must be alive while they run. Pixels are read straight
// from the planes, where (x, y) is at y * w + x and row 0 is the bottom.
TEST(ImageRgbCreate, NullPlanesGiveAWhiteCanvasOfItsOwn) {
  RgbCanvas c(10, 10, "0 0 0");
  ASSERT_NE(c.canvas, nullptr);
  int w, h;
  double wmm, hmm;
  vekGetCanvasSize(&w, &h, &wmm, &hmm);
  EXPECT_EQ(w, 10);
  EXPECT_EQ(h, 10);
  EXPECT_NEAR(wmm, 10 / 3.78, 1e-5);
  EXPECT_EQ(vekGetColorPlanes(), 24);
  EXPECT_TRUE(c.inked().empty());
  EXPECT_EQ(vekContextCaps(vekContextImageRgb()), 0xF3FFFFFAu);
}

TEST(ImageRgbCreate, ResolutionOption) {
  // The option is a resolution in pixels per millimetre: 20 / 10 gives 2.0 mm and 30 / 10 gives
  // 3.0 mm.
  RgbCanvas c(20, 30, "-r 10");
  ASSERT_NE(c.canvas, nullptr);
  double wmm, hmm;
  vekGetCanvasSize(nullptr, nullptr, &wmm, &hmm);
  EXPECT_DOUBLE_EQ(wmm, 2.0);
  EXPECT_DOUBLE_EQ(hmm, 3.0);
  int px, py;
  vekMmToPixel(1.0, 1.0, &px, &py);
  EXPECT_EQ(px, 10);
  // A resolution that is not positive or not a number keeps the default.
  RgbCanvas z(10, 10, "-r 0");
  // The size call reports on the active canvas, which is now z. The canvases go away in reverse
  // order, n then z then c, so each reactivates one that still exists.
  vekGetCanvasSize(nullptr, nullptr, &wmm, nullptr);
  EXPECT_NEAR(wmm, 10 / 3.78, 1e-5);
  RgbCanvas n(10, 10, "-r nan");
  vekGetCanvasSize(nullptr, nullptr, &wmm, nullptr);
  EXPECT_NEAR(wmm, 10 / 3.78, 1e-5);
}

TEST(ImageRgbCreate, BadDataStringsAreRefused) {
  // The size needs two positive numbers. -4x-4 has a positive area of 16, so each side has to be
  // judged alone, and 70000x70000 is 4.9e9 pixels, more than 32 bits can count.
  for (const char* data : {"", "x", "0x10", "10x0", "-5x10", "10x-5", "-4x-4", "10", "abc",
                           "70000x70000", "2147483647x2147483647"}) {
    SCOPED_TRACE(data);
    EXPECT_EQ(vekCreateCanvas(vekContextImageRgb(), data), nullptr);
  }
  EXPECT_EQ(vekCreateCanvas(vekContextImageRgb(), nullptr), nullptr);
}

TEST(ImageRgbCreate, CallerPlanesAreDrawnIntoAndKept) {
  // 4 x 3 pixels make 12 bytes per plane. The three fill values differ, so swapped planes would
  // show.
  std::vector<unsigned char> r(12, 7), g(12, 8), b(12, 9);
  char data[128];
  std::snprintf(data, sizeof data, "4x3 %p %p %p", static_cast<void*>(r.data()),
                static_cast<void*>(g.data()), static_cast<void*>(b.data()));
  vekCanvas* c = vekCreateCanvas(vekContextImageRgb(), data);
  ASSERT_NE(c, nullptr);
  vekActivate(c);
  EXPECT_EQ(vekImageRgbRedPlane(c), r.data());
  EXPECT_EQ(vekGetAttribute("GREENIMAGE"), g.data());
  EXPECT_EQ(vekGetAttribute("BLUEIMAGE"), b.data());
  EXPECT_EQ(vekGetAttribute("REDIMAGE"), r.data());
  vekPixel(1, 2, vekEncodeColor(1, 2, 3));
  // Row 2 of a canvas 4 wide starts at 8, so (1, 2) is byte 9.
  EXPECT_EQ(r[2 * 4 + 1], 1);
  EXPECT_EQ(g[2 * 4 + 1], 2);
  EXPECT_EQ(b[2 * 4 + 1], 3);
  EXPECT_EQ(r[0], 7);  // not cleared at creation
  vekKillCanvas(c);
  EXPECT_EQ(vekActiveCanvas(), nullptr);
  EXPECT_EQ(r[2 * 4 + 1], 1);  // the caller's planes outlive the canvas
}

TEST(ImageRgbPixels, XorTwiceRestoresAndNotXorInverts) {
  RgbCanvas c(8, 8);
  vekPixel(3, 3, vekEncodeColor(10, 20, 30));
  vekWriteMode(VEK_XOR);
  vekPixel(3, 3, vekEncodeColor(255, 1, 128));
  EXPECT_EQ(c.at(3, 3), vekEncodeColor(10 ^ 255, 20 ^ 1, 30 ^ 128));
  vekPixel(3, 3, vekEncodeColor(255, 1, 128));
  EXPECT_EQ(c.at(3, 3), vekEncodeColor(10, 20, 30));
  vekWriteMode(VEK_NOT_XOR);
  // With 0 the XOR changes nothing and the inversion remains: 255 - 10 = 245, 255 - 20 = 235, 255
  // - 30 = 225.
  vekPixel(3, 3, 0);
  EXPECT_EQ(c.at(3, 3), vekEncodeColor(245, 235, 225));
}

TEST(ImageRgbPixels, ClearIgnoresTheClipRectangle) {
  RgbCanvas c(8, 6);
  // The bounds come as xmin, xmax, ymin, ymax and are inclusive, so this is the 2 x 2 block from
  // (2, 2) to (3, 3).
  vekClipArea(2, 3, 2, 3);
  vekClip(VEK_CLIPAREA);
  vekBackground(vekEncodeColor(0, 0, 255));
  vekClear();
  for (int y = 0; y < 6; y++)
    for (int x = 0; x < 8; x++) ASSERT_EQ(c.at(x, y), 0x0000FFu) << x << "," << y;
  // Pixels do follow it.
  vekPixel(0, 0, 0xFF0000);
  vekPixel(2, 3, 0xFF0000);
  EXPECT_EQ(c.at(0, 0), 0x0000FFu);
  EXPECT_EQ(c.at(2, 3), 0xFF0000u);
}

TEST(ImageRgbClip, AreaIsClampedIntoThePlanesAndPolygonModeUsesThemWhole) {
  RgbCanvas c(10, 10);
  vekClipArea(-5, 20, 3, 40);
  int xmin, xmax, ymin, ymax;
  vekGetClipArea(&xmin, &xmax, &ymin, &ymax);
  EXPECT_EQ(xmin, 0);
  EXPECT_EQ(xmax, 9);
  EXPECT_EQ(ymin, 3);
  EXPECT_EQ(ymax, 9);
  vekClip(VEK_CLIPAREA);
  vekPixel(5, 1, 0);
  EXPECT_EQ(c.at(5, 1), 0xFFFFFFu);
  // A clip polygon in polygon mode: the driver clips to the whole planes, so a pixel outside
  // both the rectangle and the polygon is still written.
  vekBegin(VEK_CLIP);
  vekVertex(6, 6);
  vekVertex(9, 6);
  vekVertex(9, 9);
  vekEnd();
  vekClip(VEK_CLIPPOLYGON);
  EXPECT_EQ(vekClip(VEK_QUERY), VEK_CLIPPOLYGON);
  vekPixel(1, 1, 0);
  EXPECT_EQ(c.at(1, 1), 0u);
}

TEST(ImageRgbImages, TwoByTwoZoomedToFourByFourMakesBlocks) {
  RgbCanvas c(6, 6);
  unsigned char r[4] = {10, 20, 30, 40}, g[4] = {0, 0, 0, 0}, b[4] = {1, 2, 3, 4};
  vekPutImageRectRgb(2, 2, r, g, b, 1, 1, 4, 4, 0, 0, 0, 0);
  for (int y = 0; y < 4; y++)
    for (int x = 0; x < 4; x++) {
      // Integer division maps each 2 x 2 block to one source pixel: x = 3, y = 2 gives 1 * 2 + 1 =
      // 3, so red 40 and blue 4.
      int s = (y / 2) * 2 + x / 2;
      EXPECT_EQ(c.at(1 + x, 1 + y), vekEncodeColor(r[s], 0, b[s])) << x << "," << y;
    }
  EXPECT_EQ(c.at(0, 0), 0xFFFFFFu);
  EXPECT_EQ(c.at(5, 5), 0xFFFFFFu);
}

TEST(ImageRgbImages, SourceRectangleAndClipRectangle) {
  RgbCanvas c(8, 8);
  std::vector<unsigned char> r(16), g(16, 0), b(16, 0);
  for (int i = 0; i < 16; i++) r[i] = static_cast<unsigned char>(i * 10);
  vekClipArea(2, 7, 0, 7);
  vekClip(VEK_CLIPAREA);
  // Columns 1..2 and rows 1..2 of the 4 x 4 image, at (1, 1) without zoom: column 1 is cut.
  vekPutImageRectRgb(4, 4, r.data(), g.data(), b.data(), 1, 1, 2, 2, 1, 2, 1, 2);
  EXPECT_EQ(c.at(1, 1), 0xFFFFFFu);
  // Clipping drops column 1 without shifting the rest: (2, 1) holds index 6, red 60, and (2, 2)
  // holds index 10, red 100.
  EXPECT_EQ(c.at(2, 1), vekEncodeColor(r[1 * 4 + 2], 0, 0));
  EXPECT_EQ(c.at(2, 2), vekEncodeColor(r[2 * 4 + 2], 0, 0));
  EXPECT_EQ(c.at(3, 1), 0xFFFFFFu);
}

TEST(ImageRgbImages, MapBlendAndReadBack) {
  RgbCanvas c(4, 4);
  unsigned char index[4] = {0, 1, 1, 2};
  vekColor colors[256] = {vekEncodeColor(255, 0, 0), vekEncodeColor(0, 255, 0),
                          vekEncodeColor(0, 0, 255)};
  vekPutImageRectMap(2, 2, index, colors, 0, 0, 2, 2, 0, 0, 0, 0);
  EXPECT_EQ(c.at(0, 0), colors[0]);
  EXPECT_EQ(c.at(1, 0), colors[1]);
  EXPECT_EQ(c.at(1, 1), colors[2]);
  // Alpha 128 keeps 127 parts in 255 of the green below, and 51 keeps 204 of the blue. The source
  // is black, so it adds nothing itself.
  unsigned char r[4] = {0, 0, 0, 0}, g[4] = {0, 0, 0, 0}, b[4] = {0, 0, 0, 0}, a[4] = {255, 0, 128, 51};
  vekPutImageRectRgba(2, 2, r, g, b, a, 0, 0, 2, 2, 0, 0, 0, 0);
  EXPECT_EQ(c.at(0, 0), 0u);                                            // opaque black
  EXPECT_EQ(c.at(1, 0), colors[1]);                                     // transparent
  EXPECT_EQ(c.at(0, 1), vekEncodeColor(0, 255 * 127 / 255, 0));         // half over green
  EXPECT_EQ(c.at(1, 1), vekEncodeColor(0, 0, 255 * 204 / 255));         // a fifth over blue
  unsigned char rr[9], gg[9], bb[9];
  // The 9s mark bytes that the read leaves alone.
  std::memset(rr, 9, 9), std::memset(gg, 9, 9), std::memset(bb, 9, 9);
  // A 3 x 3 rectangle from (-1, -1): only the covered part is written, at its own position.
  vekGetImageRgb(rr, gg, bb, -1, -1, 3, 3);
  EXPECT_EQ(rr[0], 9);
  EXPECT_EQ(gg[1 * 3 + 1], 0);    // canvas (0, 0)
  EXPECT_EQ(gg[1 * 3 + 2], 255);  // canvas (1, 0)
  EXPECT_EQ(bb[2 * 3 + 2], 204);  // canvas (1, 1)
}

TEST(ImageRgbScroll, ByFiveToTheRightWithTheDestinationCut) {
  RgbCanvas c(20, 3);
  for (int x = 0; x < 10; x++) vekPixel(x, 1, vekEncodeColor(x * 20, 0, 0));
  vekClipArea(0, 11, 0, 2);
  vekClip(VEK_CLIPAREA);
  // Columns 0..9 would land on 5..14, and the clip ends them at 11. Columns 5..9 are both source
  // and destination: copied in place from the left, column 10 would take column 5 after it had
  // become 0 instead of its 100.
  vekScrollArea(0, 9, 1, 1, 5, 0);
  for (int x = 5; x <= 11; x++) EXPECT_EQ(c.at(x, 1), vekEncodeColor((x - 5) * 20, 0, 0)) << x;
  for (int x = 12; x < 20; x++) EXPECT_EQ(c.at(x, 1), 0xFFFFFFu) << x;
  for (int x = 0; x < 5; x++) EXPECT_EQ(c.at(x, 1), vekEncodeColor(x * 20, 0, 0)) << x;
}

TEST(ImageRgbScroll, OverlappingMovesInEveryDirection) {
  for (int dx : {-2, 0, 2})
    for (int dy : {-1, 0, 1}) {
      if (!dx && !dy) continue;
      RgbCanvas c(8, 6);
      // Each pixel's color holds its own coordinates, so a pixel read after being overwritten
      // shows up as a wrong source position.
      for (int y = 0; y < 6; y++)
        for (int x = 0; x < 8; x++) vekPixel(x, y, vekEncodeColor(x, y, 0));
      vekScrollArea(1, 6, 1, 4, dx, dy);
      for (int y = 1; y <= 4; y++)
        for (int x = 1; x <= 6; x++) {
          int tx = x + dx, ty = y + dy;
          if (tx < 0 || tx >= 8 || ty < 0 || ty >= 6) continue;
          EXPECT_EQ(c.at(tx, ty), vekEncodeColor(x, y, 0)) << dx << " " << dy << " " << x << "," << y;
        }
    }
}

TEST(ImageRgbServerImage, WhiteAtCreationThenCopiedBackWithTheWriteMode) {
  RgbCanvas c(6, 6);
  vekPixel(1, 1, vekEncodeColor(1, 2, 3));
  vekPixel(2, 2, vekEncodeColor(4, 5, 6));
  EXPECT_EQ(vekCreateImage(0, 3), nullptr);
  vekImage* img = vekCreateImage(2, 2);
  ASSERT_NE(img, nullptr);
  vekPutImage(img, 4, 4);
  EXPECT_EQ(c.at(4, 4), 0xFFFFFFu);
  // Takes the 2 x 2 block from (1, 1), so the two colored pixels are diagonal in the image and
  // land on (3, 0) and (4, 1).
  vekGetImage(img, 1, 1);
  vekPutImage(img, 3, 0);
  EXPECT_EQ(c.at(3, 0), vekEncodeColor(1, 2, 3));
  EXPECT_EQ(c.at(4, 1), vekEncodeColor(4, 5, 6));
  vekWriteMode(VEK_XOR);
  vekPutImage(img, 3, 0);
  EXPECT_EQ(c.at(3, 0), 0u);
  vekKillImage(img);
}

TEST(ImageRgbMask, GlyphMasksAreClippedToThePlanesAndMayRunRightToLeft) {
  RgbCanvas c(6, 4);
  vekClipArea(0, 1, 0, 1);
  vekClip(VEK_CLIPAREA);  // masks ignore the clip rectangle
  vekForeground(vekEncodeColor(9, 9, 9));
  const unsigned char mask[6] = {1, 0, 1, 1, 1, 0};  // 3 x 2, bottom row first
  unsigned char* r = vekImageRgbRedPlane(c.canvas);
  unsigned char* g = vekImageRgbGreenPlane(c.canvas);
  unsigned char* b = vekImageRgbBluePlane(c.canvas);
  vekImageRgbPutMask(3, 2, mask, 4, 2, 6, 4, r, g, b);  // the third column falls off
  EXPECT_EQ(c.at(4, 2), 0x090909u);
  EXPECT_EQ(c.at(5, 2), 0xFFFFFFu);
  EXPECT_EQ(c.at(4, 3), 0x090909u);
  EXPECT_EQ(c.at(5, 3), 0x090909u);
  // The negative width mirrors the mask: bottom row 1 0 1 goes to x = 2, 1, 0.
  vekImageRgbPutMask(-3, 2, mask, 2, 0, 6, 4, r, g, b);  // right to left from x = 2
  EXPECT_EQ(c.at(2, 0), 0x090909u);
  EXPECT_EQ(c.at(1, 0), 0xFFFFFFu);
  EXPECT_EQ(c.at(0, 0), 0x090909u);
  EXPECT_EQ(c.at(1, 1), 0x090909u);
  vekImageRgbPutMask(3, 2, mask, 6, 0, 6, 4, r, g, b);  // wholly outside
  vekImageRgbPutMask(3, 2, mask, -3, -2, 6, 4, r, g, b);
  // Three pixels from the first mask, four from the mirrored one, none from the last two.
  EXPECT_EQ(c.inked().size(), 7u);
}

TEST(ImageRgbCreate, SimulationRequestsOnlyReturnTheBits) {
  RgbCanvas c(4, 4);
  EXPECT_EQ(vekSimulate(VEK_SIM_LINE), 0);
  // The query after the request shows that no simulation bit was kept.
  EXPECT_EQ(vekSimulate(VEK_QUERY), 0);
}

}  // namespace
