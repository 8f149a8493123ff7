// Colour support: HLS conversion both ways and the renderers of the browser's triangle and bars.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "zopcolor.h"

namespace {

struct Rgb {
  float r, g, b;
};

Rgb hls(float h, float l, float s) {
  Rgb c;
  zopColorHlsToRgb(h, l, s, &c.r, &c.g, &c.b);
  return c;
}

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
  expectRgb(hls(30, 0.25f, 0.5f), {0.375f, 0.25f, 0.125f}, "dark orange");
  for (float h : {0.0f, 77.0f, 200.0f, 359.0f})
    for (float s : {0.0f, 0.3f, 1.0f}) {
      expectRgb(hls(h, 0, s), {0, 0, 0}, "black");
      expectRgb(hls(h, 1, s), {1, 1, 1}, "white");
    }
  Rgb a = hls(-60, 0.5f, 1), b = hls(300, 0.5f, 1);
  expectRgb(a, b, "hue -60 is 300");
  expectRgb(hls(360, 0.4f, 0.7f), hls(0, 0.4f, 0.7f), "hue 360 is 0");
  expectRgb(hls(NAN, 0.5f, 1), {0, 0, 0}, "no hue");
}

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
  expectRgb(img.at(2 * (108 - 100), 100), {128, 128, 128}, "upper edge dark");
  Rgb apex = img.at(106, 54);  // near the pure hue at the right of the middle row
  EXPECT_GT(apex.r, 240);
  EXPECT_LT(apex.g, 15);
  EXPECT_LT(apex.b, 15);
  expectRgb(img.at(107, 0), {7, 7, 7}, "outside is untouched");
  Rgb low = img.at(1, 1), high = img.at(1, 106);
  EXPECT_LT(low.r + low.g + low.b, high.r + high.g + high.b);  // dark at the bottom
}

TEST(ColorRender, BarsAndTinySizes) {
  zopColorSetShades(192, 192, 192, 255, 255, 255, 128, 128, 128);
  Image sat(20, 4);
  zopColorRenderSatBar(sat.w, sat.h, 120, 0.5f, sat.r.data(), sat.g.data(), sat.b.data());
  expectRgb(sat.at(0, 0), {255, 255, 255}, "pixel 0,0 light");
  expectRgb(sat.at(0, 2), {128, 128, 128}, "column 0 dark");
  expectRgb(sat.at(19, 2), {255, 255, 255}, "last column light");
  expectRgb(sat.at(5, 3), {128, 128, 128}, "top row dark");
  Rgb mid = sat.at(15, 1);
  EXPECT_GT(mid.g, mid.r);  // saturated green towards the right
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
