// Colour support: HLS conversion both ways and the renderers of the browser's triangle and bars.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "zopcolor.h"

namespace {

// Checks colour conversion, the picture renderers and palette mapping by calling them directly,
// with no window. Results pass through one float triple, which holds channels of 0..1 for
// conversions and 0..255 for pixels read back from an image. The renderers fill separate red,
// green and blue planes whose row 0 is the bottom. Shades, palette and extra colours stay set
// between calls, so a test sets what it needs before it draws or maps.
struct Rgb {
  float r, g, b;
};

Rgb hls(float h, float l, float s) {
  Rgb c;
  zopColorHlsToRgb(h, l, s, &c.r, &c.g, &c.b);
  return c;
}

// The tolerance suits channels of 0..1; for pixels, which are whole numbers up to 255, it amounts
// to equality.
void expectRgb(Rgb got, Rgb want, const char* what) {
  EXPECT_NEAR(got.r, want.r, 1e-6) << what;
  EXPECT_NEAR(got.g, want.g, 1e-6) << what;
  EXPECT_NEAR(got.b, want.b, 1e-6) << what;
}

TEST(ColorHls, HlsToRgb) {
  expectRgb(hls(0, 0.5f, 1), {1, 0, 0}, "red");
  expectRgb(hls(120, 0.5f, 1), {0, 1, 0}, "green");
  expectRgb(hls(240, 0.5f, 1), {0, 0, 1}, "blue");
  expectRgb(hls(0, 0.5f, 0), {0.5f, 0.5f, 0.5f}, "grey");
  // Maximum 0.25 * (1 + 0.5) = 0.375, minimum 2 * 0.25 - 0.375 = 0.125; hue 30 is halfway from red
  // to yellow, so green lies midway at 0.25.
  expectRgb(hls(30, 0.25f, 0.5f), {0.375f, 0.25f, 0.125f}, "dark orange");
  for (float h : {0.0f, 77.0f, 200.0f, 359.0f})
    for (float s : {0.0f, 0.3f, 1.0f}) {
      expectRgb(hls(h, 0, s), {0, 0, 0}, "black");
      expectRgb(hls(h, 1, s), {1, 1, 1}, "white");
    }
  Rgb a = hls(-60, 0.5f, 1), b = hls(300, 0.5f, 1);
  expectRgb(a, b, "hue -60 is 300");
  expectRgb(hls(360, 0.4f, 0.7f), hls(0, 0.4f, 0.7f), "hue 360 is 0");
  // A hue that is not a number must give black, not NaN channels.
  expectRgb(hls(NAN, 0.5f, 1), {0, 0, 0}, "no hue");
}

// For {0.25, 0.5, 0.25} lightness is (0.5 + 0.25) / 2 = 0.375 and saturation 0.25 / 0.75 = 1/3.
// Grey has no hue and must report 0.
TEST(ColorHls, RgbToHls) {
  struct Case {
    Rgb in;
    float h, l, s;
  } cases[] = {
      {{1, 0, 0}, 0, 0.5f, 1}, {{0.5f, 0.5f, 0.5f}, 0, 0.5f, 0}, {{0, 0, 1}, 240, 0.5f, 1},
      {{1, 0, 1}, 300, 0.5f, 1}, {{1, 1, 0}, 60, 0.5f, 1},      {{0.25f, 0.5f, 0.25f}, 120, 0.375f, 1.0f / 3},
  };
  for (const Case& c : cases) {
    float h, l, s;
    zopColorRgbToHls(c.in.r, c.in.g, c.in.b, &h, &l, &s);
    EXPECT_NEAR(h, c.h, 1e-4);
    EXPECT_NEAR(l, c.l, 1e-6);
    EXPECT_NEAR(s, c.s, 1e-6);
  }
  // Saturation stays at 0.6 and lightness off 0 and 1, because grey, black and white keep no hue
  // to recover.
  for (float h = 0; h < 360; h += 13)  // round trip
    for (float l : {0.2f, 0.5f, 0.8f}) {
      Rgb c = hls(h, l, 0.6f);
      float h2, l2, s2;
      zopColorRgbToHls(c.r, c.g, c.b, &h2, &l2, &s2);
      EXPECT_NEAR(h2, h, 1e-3);
      EXPECT_NEAR(l2, l, 1e-5);
      EXPECT_NEAR(s2, 0.6f, 1e-5);
    }
}

// w and h must stay declared before the planes: members are initialised in that order, and the
// planes take their size from them.
struct Image {
  int w, h;
  std::vector<unsigned char> r, g, b;
  Image(int width, int height, unsigned char fill = 7)
      : w(width), h(height), r(w * h, fill), g(w * h, fill), b(w * h, fill) {}
  Rgb at(int x, int y) const {
    int i = y * w + x;
    return {float(r[i]), float(g[i]), float(b[i])};
  }
};

TEST(ColorRender, TriangleHasItsGreyEdgeAndApex) {
  zopColorSetShades(192, 192, 192, 255, 255, 255, 128, 128, 128);
  Image img(108, 108);
  zopColorRenderTriangle(img.w, img.h, 0, img.r.data(), img.g.data(), img.b.data());
  expectRgb(img.at(0, 10), {128, 128, 128}, "column 0 is dark");
  expectRgb(img.at(4, 2), {255, 255, 255}, "lower edge light");
  // The upper edge falls one row per two columns, so row 100 meets it at column 2 * (108 - 100) =
  // 16.
  expectRgb(img.at(2 * (108 - 100), 100), {128, 128, 128}, "upper edge dark");
  Rgb apex = img.at(106, 54);  // near the pure hue at the right of the middle row
  EXPECT_GT(apex.r, 240);
  EXPECT_LT(apex.g, 15);
  EXPECT_LT(apex.b, 15);
  // At column 107 the triangle has narrowed to the middle rows, so row 0 must still hold the fill.
  expectRgb(img.at(107, 0), {7, 7, 7}, "outside is untouched");
  Rgb low = img.at(1, 1), high = img.at(1, 106);
  EXPECT_LT(low.r + low.g + low.b, high.r + high.g + high.b);  // dark at the bottom
}

TEST(ColorRender, BarsAndTinySizes) {
  zopColorSetShades(192, 192, 192, 255, 255, 255, 128, 128, 128);
  Image sat(20, 4);
  zopColorRenderSatBar(sat.w, sat.h, 120, 0.5f, sat.r.data(), sat.g.data(), sat.b.data());
  // The corner belongs to both the dark column 0 and the light bottom row; the light row wins.
  expectRgb(sat.at(0, 0), {255, 255, 255}, "pixel 0,0 light");
  expectRgb(sat.at(0, 2), {128, 128, 128}, "column 0 dark");
  expectRgb(sat.at(19, 2), {255, 255, 255}, "last column light");
  expectRgb(sat.at(5, 3), {128, 128, 128}, "top row dark");
  Rgb mid = sat.at(15, 1);
  EXPECT_GT(mid.g, mid.r);  // saturated green towards the right
  // Three columns leave column 1 clear of the frame lines on both sides.
  Image lum(3, 30);
  zopColorRenderLumBar(lum.w, lum.h, 0, 1, lum.r.data(), lum.g.data(), lum.b.data());
  EXPECT_LT(lum.at(1, 5).r, lum.at(1, 20).r);
  for (int w : {1, 2})
    for (int h : {1, 2}) {  // degenerate sizes draw without dividing by zero into garbage
      Image t(w, h);
      zopColorRenderTriangle(w, h, 0, t.r.data(), t.g.data(), t.b.data());
      zopColorRenderSatBar(w, h, 0, 0.5f, t.r.data(), t.g.data(), t.b.data());
      zopColorRenderLumBar(w, h, 0, 0.5f, t.r.data(), t.g.data(), t.b.data());
    }
}

}  // namespace

namespace {

int mapOne(int r, int g, int b) {
  // 99 is none of the indices expected below, so a mapping that writes nothing fails the
  // comparison.
  unsigned char R = r, G = g, B = b, index = 99;
  zopColorRgbToMap(1, 1, &R, &G, &B, &index);
  return index;
}

// With 216 colours a channel has 6 levels 51 apart and the index is r + 6g + 36b, so 25 rounds to
// level 0 and 26 to level 1. With 125 it has 5 levels and the index is r + 5g + 25b, white being 4
// + 20 + 100 = 124.
TEST(ColorPalette, LevelsAndIndices) {
  zopColorSelectPalette(216);
  EXPECT_EQ(mapOne(25, 0, 0), 0);
  EXPECT_EQ(mapOne(26, 0, 0), 1);
  EXPECT_EQ(mapOne(0, 26, 0), 6);
  EXPECT_EQ(mapOne(0, 0, 26), 36);
  EXPECT_EQ(mapOne(255, 255, 255), 215);
  vekColor* colors;
  int count;
  zopColorGetPalette(&colors, &count);
  EXPECT_EQ(count, 220);
  EXPECT_EQ(colors[215], vekEncodeColor(255, 255, 255));
  EXPECT_EQ(colors[1 + 6 * 2 + 36 * 3], vekEncodeColor(51, 102, 153));
  zopColorSelectPalette(125);
  EXPECT_EQ(mapOne(31, 0, 0), 0);
  EXPECT_EQ(mapOne(32, 0, 0), 1);
  EXPECT_EQ(mapOne(96, 0, 0), 2);
  EXPECT_EQ(mapOne(255, 255, 255), 124);
  zopColorGetPalette(&colors, &count);
  EXPECT_EQ(count, 129);
  EXPECT_EQ(colors[2], vekEncodeColor(127, 0, 0));
  // Puts back the 216 colours, since the selection would carry over into later tests.
  zopColorSelectPalette(216);
}

TEST(ColorPalette, ExtraColoursWinOverDithering) {
  zopColorSelectPalette(125);
  vekColor extra[5] = {vekEncodeColor(192, 192, 192), vekEncodeColor(10, 20, 30),
                       vekEncodeColor(1, 2, 3), vekEncodeColor(4, 5, 6), vekEncodeColor(7, 8, 9)};
  zopColorSetExtraColors(extra, 5);
  vekColor* got;
  int count;
  zopColorGetExtraColors(&got, &count);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(got[1], extra[1]);
  int palette;
  // The colour pointer may be null when just the count is wanted; the count does not change with
  // the extra colours.
  zopColorGetPalette(nullptr, &palette);
  EXPECT_EQ(palette, 129);
  const int w = 16, h = 8;
  std::vector<unsigned char> r(w * h), g(w * h), b(w * h), index(w * h);
  for (int i = 0; i < w * h; ++i) r[i] = g[i] = b[i] = static_cast<unsigned char>(i * 7);
  // Matches extra[1] exactly amid a grey ramp that needs dithering. Extra colours are numbered
  // after the 125 regular ones, hence index 126.
  r[20] = 10, g[20] = 20, b[20] = 30;
  zopColorRgbToMap(w, h, r.data(), g.data(), b.data(), index.data());
  EXPECT_EQ(index[20], 125 + 1);
  // A count of 0 drops the extra colours, so the same pixel now maps to a regular one.
  zopColorSetExtraColors(extra, 0);
  zopColorRgbToMap(w, h, r.data(), g.data(), b.data(), index.data());
  for (unsigned char i : index) EXPECT_LT(i, 125);
  zopColorSelectPalette(216);
}

TEST(ColorPalette, DitheringKeepsTheAverage) {
  zopColorSelectPalette(216);
  const int w = 40, h = 40;
  std::vector<unsigned char> r(w * h, 100), g(w * h, 0), b(w * h, 255);
  zopColorDitherRgb(w, h, r.data(), g.data(), b.data());
  double sum = 0;
  for (unsigned char v : r) {
    // 100 lies between 51 and 102; 153 is allowed too, because error carried over from neighbours
    // can lift a pixel past the midpoint 127.5.
    EXPECT_TRUE(v == 51 || v == 102 || v == 153) << int(v);
    sum += v;
  }
  EXPECT_NEAR(sum / (w * h), 100, 3);
  for (unsigned char v : b) EXPECT_EQ(v, 255);
  std::vector<unsigned char> one(1, 130), two(1, 0), three(1, 0), index(1);
  zopColorRgbToMap(1, 1, one.data(), two.data(), three.data(), index.data());
  // 130 is 23 from 153 but 28 from 102, so it takes level 3.
  EXPECT_EQ(index[0], 3);  // a one-pixel image is quantised once
}

TEST(ColorRender, RingOfTheBrowser) {
  zopColorSetShades(192, 192, 192, 255, 255, 255, 128, 128, 128);
  Image img(181, 181);
  zopColorRenderRing(181, 181, 18, img.r.data(), img.g.data(), img.b.data());
  Rgb right = img.at(90 + 80, 90);
  EXPECT_GT(right.r, 250);
  EXPECT_LT(right.g, 10);
  EXPECT_LT(right.b, 10);
  Rgb top = img.at(90, 90 + 80);  // hue 90: yellow-green, rows grow upwards
  EXPECT_GT(top.g, 250);
  EXPECT_LT(top.b, 10);
  // The first element names std::pair so that the list's type can be deduced; the bare braces then
  // convert to it.
  for (auto [x, y] : {std::pair{90, 90}, {0, 0}, {180, 180}, {0, 180}})
    expectRgb(img.at(x, y), {192, 192, 192}, "face");
  int shades = 0;  // the arcs and ticks drew frame colours on the ring's edges
  // The middle row crosses the outer and inner edge on each side, which gives at least four frame
  // pixels. Neither the face nor the pure hues at 0 and 180 match the test below.
  for (int x = 0; x < 181; ++x) {
    Rgb c = img.at(x, 90);
    if ((c.r == 128 && c.g == 128) || (c.r == 255 && c.g == 255 && c.b == 255)) ++shades;
  }
  EXPECT_GE(shades, 4);
}

}  // namespace
