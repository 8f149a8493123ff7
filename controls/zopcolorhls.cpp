// HLS to RGB and back in single precision, on the double-hexcone model: hue 0 red, 120 green,
// 240 blue; lightness 0 black, 1 white; lightness 0.5 with saturation 1 the pure hue.
#include <cmath>

#include "zopcolor.h"

// Builds a colour in two stages: the hue alone fixes a fully saturated colour, which saturation
// then pulls towards mid grey and lightness towards black or white. The way back works from the
// largest and smallest channel. The byte versions wrap the float ones with a scale of 255. Nothing
// is kept between calls, and output pointers are written without a null test.
void zopColorHueToRgb(float hue, float* red, float* green, float* blue) {
  // fmod keeps the sign of its first operand, so -60 stays -60 here and becomes 300 below.
  float h = std::fmod(hue, 360.0f);
  if (h < 0) h += 360.0f;
  float r = 0, g = 0, b = 0;
  switch (static_cast<int>(h / 60.0f)) {
    case 0: r = 1, g = h / 60.0f, b = 0; break;
    case 1: r = (120.0f - h) / 60.0f, g = 1, b = 0; break;
    case 2: r = 0, g = 1, b = (h - 120.0f) / 60.0f; break;
    case 3: r = 0, g = (240.0f - h) / 60.0f, b = 1; break;
    case 4: r = (h - 240.0f) / 60.0f, g = 0, b = 1; break;
    case 5: r = 1, g = 0, b = (360.0f - h) / 60.0f; break;
    default: break;  // not a number: black
  }
  *red = r;
  *green = g;
  *blue = b;
}

void zopColorShadeHue(float lightness, float saturation, float red, float green, float blue,
                      float* outRed, float* outGreen, float* outBlue) {
  float c[3] = {red, green, blue};
  // A channel of 1 at saturation 0.25 gives 0.25 + 0.375 = 0.625.
  for (float& v : c) v = v * saturation + (1.0f - saturation) * 0.5f;
  if (lightness > 0.5f) {
    // Lightness 0.75 gives t 0.5, halfway to white; at exactly 0.5 the other branch multiplies by
    // 1.
    float t = (lightness - 0.5f) * 2.0f;
    for (float& v : c) v = (1.0f - t) * v + t;
  } else {
    for (float& v : c) v = v * (2.0f * lightness);
  }
  *outRed = c[0];
  *outGreen = c[1];
  *outBlue = c[2];
}

void zopColorHlsToRgb(float hue, float lightness, float saturation, float* red, float* green,
                      float* blue) {
  float r, g, b;
  zopColorHueToRgb(hue, &r, &g, &b);
  zopColorShadeHue(lightness, saturation, r, g, b, red, green, blue);
}

void zopColorRgbToHls(float red, float green, float blue, float* hue, float* lightness,
                      float* saturation) {
  float gbMax = green > blue ? green : blue;
  float gbMin = green < blue ? green : blue;
  float max = red > gbMax ? red : gbMax;
  float min = red < gbMin ? red : gbMin;
  float d = max - min;
  float l = (max + min) / 2.0f;
  *lightness = l;
  // Grey has no hue, and returning here keeps a zero d out of the divisions below.
  if (d == 0) {
    *hue = 0;
    *saturation = 0;
    return;
  }
  *saturation = l < 0.5f ? d / (max + min) : d / (2.0f - max - min);
  float h;
  if (red == max) h = (green - blue) / d;
  else if (green == max) h = (blue - red) / d + 2.0f;
  else h = (red - green) / d + 4.0f;
  h *= 60.0f;
  // Red 1, green 0, blue 0.5 gives -0.5, then -30, wrapped to 330.
  if (h < 0) h += 360.0f;
  *hue = h;
}

unsigned char zopColorToByte(float c) {
  float v = c * 255.0f;
  // Written as a negation so that not a number also gives 0.
  if (!(v > 0)) return 0;
  // The fraction is dropped: 0.5 gives 127.5 and so 127.
  return v >= 255.0f ? 255 : static_cast<unsigned char>(v);
}

void zopColorBytesToHls(unsigned char red, unsigned char green, unsigned char blue, float* hue,
                        float* lightness, float* saturation) {
  zopColorRgbToHls(red / 255.0f, green / 255.0f, blue / 255.0f, hue, lightness, saturation);
}

void zopColorHlsToBytes(float hue, float lightness, float saturation, unsigned char* red,
                        unsigned char* green, unsigned char* blue) {
  float r, g, b;
  zopColorHlsToRgb(hue, lightness, saturation, &r, &g, &b);
  *red = zopColorToByte(r);
  *green = zopColorToByte(g);
  *blue = zopColorToByte(b);
}
