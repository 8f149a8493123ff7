// RGB-to-map conversion: exact palettes, palette sizes, median cut with error diffusion on
// images of many colours (quality against netpbm's pnmquant), and arguments that do nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "vek.h"

namespace {

// Three separate colour planes of w * h bytes each; pixel (x, y) is at y * w + x, with row 0 at
// the bottom.
struct Image {
  int w, h;
  std::vector<unsigned char> r, g, b;
  Image(int w_, int h_) : w(w_), h(h_), r(w_ * h_), g(w_ * h_), b(w_ * h_) {}
  void set(int i, vekColor c) {
    r[i] = (c >> 16) & 255, g[i] = (c >> 8) & 255, b[i] = c & 255;
  }
};

struct Mapped {
  std::vector<unsigned char> index;
  std::vector<vekColor> palette;
};

// Prefills the indices with 77 and the palette with 0xABCDEF, so a test can tell which entries the
// conversion wrote. The palette needs a slot for each entry written: n outside 1..256 counts as
// 256, so such calls must keep the default slots.
Mapped map(Image& im, int n, int slots = 256) {
  Mapped m{std::vector<unsigned char>(im.r.size(), 77), std::vector<vekColor>(slots, 0xABCDEF)};
  vekRgbToMap(im.w, im.h, im.r.data(), im.g.data(), im.b.data(), m.index.data(), n, m.palette.data());
  return m;
}

// A smooth photograph-like picture: gradients with a few soft blobs.
Image photo(int w, int h) {
  Image im(w, h);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      double fx = x / double(w), fy = y / double(h);
      // The blob is 1 at (0.3, 0.6) and fades quickly with distance. At its centre the pixel is
      // about red 154, green 132, blue 223.
      double blob = std::exp(-((fx - 0.3) * (fx - 0.3) + (fy - 0.6) * (fy - 0.6)) * 20);
      int i = y * w + x;
      // The clamp keeps the value in range for the cast, since converting a double too large for
      // unsigned char is undefined.
      im.r[i] = static_cast<unsigned char>(std::min(255.0, 40 + 180 * fx + 60 * blob));
      im.g[i] = static_cast<unsigned char>(std::min(255.0, 30 + 200 * fy * (1 - fx * 0.5)));
      im.b[i] = static_cast<unsigned char>(std::min(255.0, 200 - 150 * fx * fy + 50 * blob));
    }
  return im;
}

// Peak signal-to-noise ratio in dB, with the squared error averaged over pixels and all three
// channels. An error of 1 in every channel gives about 48 dB; an exact match divides by zero and
// gives infinity.
double psnr(const Image& im, const Mapped& m) {
  double se = 0;
  for (size_t i = 0; i < im.r.size(); i++) {
    vekColor c = m.palette[m.index[i]];
    double dr = im.r[i] - double((c >> 16) & 255), dg = im.g[i] - double((c >> 8) & 255),
           db = im.b[i] - double(c & 255);
    se += dr * dr + dg * dg + db * db;
  }
  double mse = se / (3.0 * im.r.size());
  return 10 * std::log10(255.0 * 255.0 / mse);
}

TEST(RgbToMap, ExactPaletteIsSortedByPackedValue) {
  Image im(3, 2);
  // Each colour appears twice, and red comes first in the image but last by packed value. A
  // palette in order of appearance would therefore fail, and the first pixel must get index 2.
  const vekColor c[6] = {0xFF0000, 0x00FF00, 0x0000FF, 0x00FF00, 0xFF0000, 0x0000FF};
  for (int i = 0; i < 6; i++) im.set(i, c[i]);
  Mapped m = map(im, 3, 3);
  EXPECT_EQ(m.palette, (std::vector<vekColor>{0x0000FF, 0x00FF00, 0xFF0000}));
  EXPECT_EQ(m.index, (std::vector<unsigned char>{2, 1, 0, 1, 2, 0}));
  // Sizes outside 1..256 mean 256; unused entries become 0.
  for (int n : {0, 300, -4}) {
    Mapped k = map(im, n);
    EXPECT_EQ(k.palette[2], 0xFF0000u);
    EXPECT_EQ(k.palette[3], 0u);
    EXPECT_EQ(k.palette[255], 0u);
  }
}

TEST(RgbToMap, UniformImageAndTheOneBoxMean) {
  Image u(5, 4);
  for (int i = 0; i < 20; i++) u.set(i, 0x123456);
  Mapped m = map(u, 16, 16);
  EXPECT_EQ(m.palette[0], 0x123456u);
  for (auto v : m.index) EXPECT_EQ(v, 0);
  // Two colours into one: the count-weighted mean of the cell centres.
  Image two(4, 1);
  // Three blacks against one white make the weighted mean differ clearly from a plain average of
  // the two colours.
  two.set(0, 0x000000), two.set(1, 0x000000), two.set(2, 0x000000), two.set(3, 0xFFFFFF);
  Mapped one = map(two, 1, 1);
  // Cells (0,0,0) x3 and (31,63,31) x1: centres 4/2/4 and 252/254/252.
  int r = (3 * 4 + 252 + 2) / 4, g = (3 * 2 + 254 + 2) / 4, b = (3 * 4 + 252 + 2) / 4;
  EXPECT_EQ(one.palette[0], vekEncodeColor(r, g, b));
  for (auto v : one.index) EXPECT_EQ(v, 0);
}

TEST(RgbToMap, ManyColoursGiveAtMostNEntriesAndValidIndices) {
  Image im(20, 15);  // 300 distinct colours
  // Red and green repeat after 256 pixels, but blue has then grown by 128, so pixels 0 and 256
  // still differ. With 300 colours, even the largest palette cannot be exact.
  for (int i = 0; i < 300; i++) im.set(i, vekEncodeColor(i % 256, (i * 7) % 256, i / 2));
  for (int n : {256, 64, 7, 1}) {
    Mapped m = map(im, n);
    std::set<vekColor> used;
    for (auto v : m.index) {
      ASSERT_LT(v, n);
      // Collects colours rather than indices, so equal palette entries count once.
      used.insert(m.palette[v]);
    }
    EXPECT_LE(used.size(), static_cast<size_t>(n));
    for (int i = n; i < 256; i++) EXPECT_EQ(m.palette[i], 0xABCDEFu);  // beyond n untouched
  }
}

TEST(RgbToMap, PhotographQualityIsInThePeersRange) {
  Image im = photo(160, 120);
  Mapped m = map(im, 256);
  double ours = psnr(im, m);
  // 34 dB corresponds to a root mean square error of about 5 levels per channel; the 22 dB asked
  // of 16 colours allows about 20.
  EXPECT_GT(ours, 34.0);
  Mapped few = map(im, 16);
  EXPECT_GT(psnr(im, few), 22.0);
  // netpbm's pnmquant as the peer, when it is installed.
  if (std::system("command -v pnmquant >/dev/null 2>&1") != 0) GTEST_SKIP() << "no pnmquant";
  std::string in = testing::TempDir() + "rgbtomap_in.ppm", out = testing::TempDir() + "rgbtomap_out.ppm";
  {
    // The inner block closes the stream, and so flushes the file, before pnmquant reads it.
    std::ofstream f(in, std::ios::binary);
    f << "P6\n" << im.w << " " << im.h << "\n255\n";
    for (int y = im.h - 1; y >= 0; y--)  // PPM rows run from the top
      for (int x = 0; x < im.w; x++) {
        int i = y * im.w + x;
        f.put(static_cast<char>(im.r[i])).put(static_cast<char>(im.g[i])).put(static_cast<char>(im.b[i]));
      }
  }
  ASSERT_EQ(std::system(("pnmquant -quiet 256 " + in + " > " + out + " 2>/dev/null").c_str()), 0);
  std::ifstream f(out, std::ios::binary);
  std::string magic;
  int w, h, maxv;
  f >> magic >> w >> h >> maxv;
  // Skips exactly the one whitespace byte that ends the PPM header. Skipping whitespace in general
  // could swallow pixel bytes that happen to have such values.
  f.get();
  ASSERT_EQ(magic, "P6");
  double se = 0;
  // Must walk the pixels in the order they were written, top row first and red, green, blue within
  // each, because the bytes are paired by position alone.
  for (int y = im.h - 1; y >= 0; y--)
    for (int x = 0; x < im.w; x++) {
      int i = y * im.w + x;
      for (unsigned char v : {im.r[i], im.g[i], im.b[i]}) {
        double d = v - double(static_cast<unsigned char>(f.get()));
        se += d * d;
      }
    }
  double peer = 10 * std::log10(255.0 * 255.0 / (se / (3.0 * im.r.size())));
  // A 6 dB margin allows roughly four times the mean squared error of pnmquant.
  EXPECT_GT(ours, peer - 6.0) << "ours " << ours << " dB, pnmquant " << peer << " dB";
}

TEST(RgbToMap, ArgumentsThatDoNothing) {
  Image im(2, 2);
  // The fill values 9 and 5 show any write to either output. Each call spoils one argument and
  // keeps the rest usable, so that argument alone must stop the conversion.
  std::vector<unsigned char> idx(4, 9);
  std::vector<vekColor> pal(256, 5);
  vekRgbToMap(0, 2, im.r.data(), im.g.data(), im.b.data(), idx.data(), 256, pal.data());
  vekRgbToMap(2, -1, im.r.data(), im.g.data(), im.b.data(), idx.data(), 256, pal.data());
  vekRgbToMap(2, 2, nullptr, im.g.data(), im.b.data(), idx.data(), 256, pal.data());
  vekRgbToMap(2, 2, im.r.data(), im.g.data(), im.b.data(), nullptr, 256, pal.data());
  EXPECT_EQ(idx, std::vector<unsigned char>(4, 9));
  EXPECT_EQ(pal, std::vector<vekColor>(256, 5));
}

}  // namespace
