// The colour quantizer and the converters.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <vector>

#include "qzquantize.h"

namespace {
// Checks colour reduction and the simpler converters on separate red, green and blue planes. The
// quantizer takes the wanted number of colours in count and returns the number it used, with a
// palette and one index per pixel. Up to 256 distinct colours the tests expect an exact palette;
// above that they check the bounds of the indices, the number of boxes and the average error, as
// the chosen colours are an approximation. The last test covers gray weighting and indices beyond
// a palette.
TEST(Quantizer, FewColoursStayExactAndSorted) {
  const unsigned char r[] = {200, 10, 10, 200}, g[] = {0, 20, 20, 0}, b[] = {5, 30, 30, 5};
  unsigned char map[4];
  qzColor palette[256];
  int count = 256;
  ASSERT_EQ(qzConvertRGB2Map(2, 2, r, g, b, map, &count, palette), QZ_ERR_NONE);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(palette[0], qzColorEncode(10, 20, 30));
  EXPECT_EQ(palette[1], qzColorEncode(200, 0, 5));
  // The palette follows colour order, not first appearance: pixel 0 is (200, 0, 5) but gets index
  // 1, after (10, 20, 30).
  EXPECT_EQ(map[0], 1);
  EXPECT_EQ(map[1], 0);
}

TEST(Quantizer, TwoHundredFiftySixColoursStayAndOneMoreIsReduced) {
  for (int n : {256, 257}) {
    std::vector<unsigned char> r(n), g(n), b(n);
    // Red counts 0 to 255 and green takes the carry, so pixel 256 is (0, 1, 7), the 257th distinct
    // colour and the one that forces a reduction.
    for (int i = 0; i < n; ++i) r[i] = static_cast<unsigned char>(i & 0xFF), g[i] = static_cast<unsigned char>(i >> 8), b[i] = 7;
    std::vector<unsigned char> map(n);
    qzColor palette[256];
    int count = 0;  // 0 asks for 256
    ASSERT_EQ(qzConvertRGB2Map(n, 1, r.data(), g.data(), b.data(), map.data(), &count, palette), 0);
    if (n == 256) {
      EXPECT_EQ(count, 256);
      for (int i = 0; i < n; ++i) EXPECT_EQ(palette[map[i]], qzColorEncode(r[i], g[i], b[i]));
    } else {
      EXPECT_LE(count, 256);
      // After a reduction the count may fall below 256, so indices are held against the returned
      // count.
      for (unsigned char m : map) EXPECT_LT(m, count);
    }
  }
}

// Colours that all fall into a few histogram cells give fewer boxes than asked, none empty.
TEST(Quantizer, FewHistogramCellsGiveFewerColoursWithoutEmptyBoxes) {
  const int n = 1024;  // 512 distinct colours in one red, one green and two blue cells
  std::vector<unsigned char> r(n), g(n), b(n);
  for (int i = 0; i < n; ++i) {
    // The three steps nest, giving 8 * 4 * 16 = 512 colours that repeat once over the 1024 pixels.
    // That exceeds 256, so the exact path cannot take them, yet they span just two cells.
    r[i] = static_cast<unsigned char>(i % 8);
    g[i] = static_cast<unsigned char>((i / 8) % 4);
    b[i] = static_cast<unsigned char>((i / 32) % 16);
  }
  std::vector<unsigned char> map(n);
  qzColor palette[256];
  int count = 256;
  ASSERT_EQ(qzConvertRGB2Map(n, 1, r.data(), g.data(), b.data(), map.data(), &count, palette), 0);
  EXPECT_EQ(count, 2);
  std::set<int> used(map.begin(), map.end());
  // Both palette entries are in use, so no box was returned without pixels.
  EXPECT_EQ(used.size(), 2u);
}

TEST(Quantizer, ReductionDithersAPhotoLikeImageWithinItsPalette) {
  const int w = 64, h = 48;
  std::vector<unsigned char> r(w * h), g(w * h), b(w * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Red and green together identify the pixel, so all 64 * 48 = 3072 colours differ. Blue
      // wraps at 256 and adds sharp edges to the smooth ramps.
      r[y * w + x] = static_cast<unsigned char>(x * 4);
      g[y * w + x] = static_cast<unsigned char>(y * 5);
      b[y * w + x] = static_cast<unsigned char>((x * y) & 0xFF);
    }
  std::vector<unsigned char> map(w * h);
  qzColor palette[256];
  int count = 16;
  ASSERT_EQ(qzConvertRGB2Map(w, h, r.data(), g.data(), b.data(), map.data(), &count, palette), 0);
  EXPECT_EQ(count, 16);
  long error = 0;
  for (int i = 0; i < w * h; ++i) {
    ASSERT_LT(map[i], 16);
    unsigned char pr, pg, pb;
    qzColorDecode(&pr, &pg, &pb, palette[map[i]]);
    // Sums the distance over three channels, so the limit of 90 per pixel is an average of 30 per
    // channel.
    error += std::abs(pr - r[i]) + std::abs(pg - g[i]) + std::abs(pb - b[i]);
  }
  EXPECT_LT(error / (w * h), 90);  // a dithered 16-colour image stays near its source
}

TEST(Converters, GrayWeightsAndMapLookups) {
  const unsigned char r[] = {255, 255}, g[] = {255, 0}, b[] = {255, 0};
  unsigned char gray[2];
  qzColor ramp[256];
  qzConvertRGB2Gray(2, 1, r, g, b, gray, ramp);
  EXPECT_EQ(gray[0], 255);
  // Pure red gives 76 and, below, pure blue 28, while white still reaches the full 255.
  EXPECT_EQ(gray[1], 76);
  EXPECT_EQ(ramp[17], qzColorEncode(17, 17, 17));
  const qzColor palette[] = {qzColorEncode(0, 0, 255)};
  const unsigned char map[] = {0, 5};
  // The gray ramp is optional: a null pointer asks for the pixels alone.
  qzConvertMap2Gray(2, 1, map, 1, palette, gray, nullptr);
  EXPECT_EQ(gray[0], 28);
  EXPECT_EQ(gray[1], 0);  // beyond the palette: black
  unsigned char rr[2], gg[2], bb[2];
  qzConvertMap2RGB(2, 1, map, 1, palette, rr, gg, bb);
  EXPECT_EQ(bb[0], 255);
  EXPECT_EQ(bb[1], 0);
}
}  // namespace
