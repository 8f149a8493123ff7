// Renderers of the colour browser's pictures into RGB planes (row 0 at the bottom): the
// lightness-saturation triangle of a hue and the saturation and lightness bars, with the shade
// colours that frame them.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>

#include "zopcolor.h"

namespace {

// Paints gradients pixel by pixel through Planes into buffers the caller owns, each holding width
// times height bytes, and then lays the frame colours over them. Each renderer returns without
// drawing when a size is not positive or a plane is null. The ring also opens a canvas on the same
// planes for its ticks and arcs. The three shades are shared, so a change to them shows only in
// pictures rendered afterwards.
struct Shade {
  unsigned char r, g, b;
};
Shade gFace{192, 192, 192}, gLight{255, 255, 255}, gDark{128, 128, 128};

struct Planes {
  int width;
  unsigned char* red;
  unsigned char* green;
  unsigned char* blue;
  // Does no range check; callers keep x and y inside the picture.
  void put(int x, int y, unsigned char r, unsigned char g, unsigned char b) const {
    std::size_t at = static_cast<std::size_t>(y) * width + x;
    red[at] = r;
    green[at] = g;
    blue[at] = b;
  }
  void put(int x, int y, const Shade& s) const { put(x, y, s.r, s.g, s.b); }
  void putHls(int x, int y, float h, float l, float s) const {
    float r, g, b;
    zopColorHlsToRgb(h, l, s, &r, &g, &b);
    put(x, y, zopColorToByte(r), zopColorToByte(g), zopColorToByte(b));
  }
};

bool usable(int width, int height, const unsigned char* r, const unsigned char* g,
            const unsigned char* b) {
  return width > 0 && height > 0 && r && g && b;
}

}  // namespace


void zopColorSetShades(unsigned char faceRed, unsigned char faceGreen, unsigned char faceBlue,
                       unsigned char lightRed, unsigned char lightGreen, unsigned char lightBlue,
                       unsigned char darkRed, unsigned char darkGreen, unsigned char darkBlue) {
  gFace = {faceRed, faceGreen, faceBlue};
  gLight = {lightRed, lightGreen, lightBlue};
  gDark = {darkRed, darkGreen, darkBlue};
}

void zopColorRenderRing(int width, int height, int ringWidth, unsigned char* red,
                        unsigned char* green, unsigned char* blue) {
  if (!usable(width, height, red, green, blue)) return;
  char data[128];
  // Hands the canvas the picture size and the addresses of the three planes. If no canvas can be
  // made, the planes are left as they were.
  std::snprintf(data, sizeof data, "%dx%d %p %p %p", width, height, static_cast<void*>(red),
                static_cast<void*>(green), static_cast<void*>(blue));
  vekCanvas* canvas = vekCreateCanvas(vekContextImageRgb(), data);
  if (!canvas) return;
  Planes p{width, red, green, blue};
  long outer = width / 2, inner = width / 2 - ringWidth;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      long dx = width / 2 - x, dy = height / 2 - y, d = dx * dx + dy * dy;
      // Compares squared distances, which spares a square root: width 100 and ring width 20 colour
      // the pixels with d between 900 and 2500, both excluded.
      if (inner * inner < d && d < outer * outer) {
        // atan2 gives angles down to -180 degrees; the hue conversion wraps the negative ones.
        // Rows count upwards, so hue grows anticlockwise from the right.
        float hue = static_cast<float>(std::atan2(y - height / 2, x - width / 2)) * 57.295784f;
        p.putHls(x, y, hue, 0.5f, 1.0f);
      } else {
        p.put(x, y, gFace);
      }
    }
  vekActivate(canvas);
  auto colorOf = [](const Shade& s) { return vekEncodeColor(s.r, s.g, s.b); };
  // Ticks at hues 180, 240, 300, 0, 60 and 120: each one the last turned by 60 degrees.
  const float c = static_cast<float>(height) / 2.0f;
  // The first tick lies at the left edge, six pixels long, pointing at the centre.
  float x1 = 0, y1 = c, x2 = 6, y2 = c;
  const Shade* tickShade[6] = {&gDark, &gLight, &gDark, &gLight, &gDark, &gDark};
  for (const Shade* shade : tickShade) {
    vekForeground(colorOf(*shade));
    vekLine(static_cast<int>(x1), static_cast<int>(y1), static_cast<int>(x2), static_cast<int>(y2));
    auto turn = [c](float& x, float& y) {
      // Both results are computed before x is overwritten, since ny needs the old x. With c 50,
      // the point (0, 50) goes to (25, 6.7).
      float nx = c + (x - c) * 0.5f - (y - c) * 0.8660254f;
      float ny = c + (x - c) * 0.8660254f + (y - c) * 0.5f;
      x = nx;
      y = ny;
    };
    turn(x1, y1);
    turn(x2, y2);
  }
  int centre = width / 2, innerSize = width - 2 * ringWidth;
  vekForeground(colorOf(gDark));
  vekArc(centre, centre, width, width, 45, 225);
  vekForeground(colorOf(gLight));
  vekArc(centre, centre, width, width, 225, 45);
  // The inner rim takes the two shades the other way round from the outer one.
  vekArc(centre, centre, innerSize, innerSize, 45, 225);
  vekForeground(colorOf(gDark));
  vekArc(centre, centre, innerSize, innerSize, 225, 45);
  vekKillCanvas(canvas);
}

void zopColorRenderTriangle(int width, int height, float hue, unsigned char* red,
                            unsigned char* green, unsigned char* blue) {
  if (!usable(width, height, red, green, blue)) return;
  Planes p{width, red, green, blue};
  float pr, pg, pb;
  // The hue is the same for the whole triangle, so it is converted once and only shaded per pixel.
  zopColorHueToRgb(hue, &pr, &pg, &pb);
  float lightStep = 1.0f / static_cast<float>(height - 1);
  float lightness = 0;
  for (int y = 0; y < height; ++y, lightness += lightStep) {
    // The number of coloured columns in this row: at width and height 100, row 25 has 100 - 50 =
    // 50, so saturation climbs by 1/50 per column. A row with zero or negative reach is skipped
    // whole by the test below.
    int reach = width - std::abs(2 * y - height);
    float satStep = 1.0f / static_cast<float>(reach);
    float saturation = 0;
    for (int x = 0; x < width; ++x, saturation += satStep) {
      // Pixels outside the triangle keep what the caller put there, apart from the edge lines.
      if (std::abs(2 * y - height) >= width - x) continue;
      float r, g, b;
      zopColorShadeHue(lightness, saturation, pr, pg, pb, &r, &g, &b);
      p.put(x, y, zopColorToByte(r), zopColorToByte(g), zopColorToByte(b));
    }
  }
  // The slanted edges move two columns per row, so two pixels in each row keep the line unbroken.
  // Row 10 gets columns 20 and 21.
  for (int y = 0; y < height / 2; ++y)
    for (int x : {2 * y, 2 * y + 1})
      if (x < width) p.put(x, y, gLight);
  for (int y = height / 2 + 1; y < height; ++y)
    for (int x : {2 * (height - y), 2 * (height - y) - 1})
      if (x >= 0 && x < width) p.put(x, y, gDark);
  // Drawn last, so the corner at (0, 0) ends up dark although the lower edge began there in light.
  for (int y = 0; y < height; ++y) p.put(0, y, gDark);
}

void zopColorRenderSatBar(int width, int height, float hue, float lightness, unsigned char* red,
                          unsigned char* green, unsigned char* blue) {
  if (!usable(width, height, red, green, blue)) return;
  Planes p{width, red, green, blue};
  float step = 1.0f / static_cast<float>(width), s = 0;
  // Only row 0 is computed, as saturation does not depend on y. It runs from 0 to one step short
  // of 1.
  for (int x = 0; x < width; ++x, s += step) p.putHls(x, 0, hue, lightness, s);
  for (int y = 1; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // Reads back row 0, so the copying must finish before the frame overwrites that row.
      std::size_t from = static_cast<std::size_t>(x);
      p.put(x, y, red[from], green[from], blue[from]);
    }
  for (int x = 0; x < width; ++x) {
    p.put(x, 0, gLight);
    p.put(x, height - 1, gDark);
  }
  for (int y = 0; y < height; ++y) {
    p.put(0, y, gDark);
    p.put(width - 1, y, gLight);
  }
  // The left column has just painted this corner dark; the bottom line gets it back.
  p.put(0, 0, gLight);
}

void zopColorRenderLumBar(int width, int height, float hue, float saturation, unsigned char* red,
                          unsigned char* green, unsigned char* blue) {
  if (!usable(width, height, red, green, blue)) return;
  Planes p{width, red, green, blue};
  // Rows climb from black to one step short of white.
  float step = 1.0f / static_cast<float>(height), l = 0;
  for (int y = 0; y < height; ++y, l += step) {
    for (int x = 0; x < width; ++x) p.putHls(x, y, hue, l, saturation);
    p.put(0, y, gDark);
    p.put(width - 1, y, gLight);
  }
  // These rows come after the side columns and so own all four corners.
  for (int x = 0; x < width; ++x) {
    p.put(x, 0, gLight);
    p.put(x, height - 1, gDark);
  }
}
