// Colour packing of vekColor values and the small numeric helper shared by the library.
#include <cmath>

#include "vek.h"

vekColor vekEncodeColor(int red, int green, int blue) {
  // Each channel keeps just its low 8 bits, so 256 wraps to 0 instead of clamping to 255.
  return (vekColor(red & 0xFF) << 16) | (vekColor(green & 0xFF) << 8) | vekColor(blue & 0xFF);
}

void vekDecodeColor(vekColor color, unsigned char* red, unsigned char* green, unsigned char* blue) {
  // A null pointer skips that channel.
  if (red) *red = static_cast<unsigned char>((color >> 16) & 0xFF);
  if (green) *green = static_cast<unsigned char>((color >> 8) & 0xFF);
  if (blue) *blue = static_cast<unsigned char>(color & 0xFF);
}

vekColor vekEncodeAlpha(vekColor color, int alpha) {
  // The top byte stores 255 - alpha, so a vekEncodeColor result, whose top byte is 0, decodes as
  // alpha 255.
  return (vekColor((255 - alpha) & 0xFF) << 24) | (color & 0xFFFFFF);
}

int vekDecodeAlpha(vekColor color) { return 255 - int((color >> 24) & 0xFF); }

double vekHypot(double a, double b) { return std::sqrt(a * a + b * b); }
