// Pixel buffers behind windows and bitmaps.
#include "surface.h"

#include <algorithm>

namespace gdi {

namespace {
int clamp_size(int v) { return std::clamp(v, 0, 1 << 15); }
}  // namespace

Surface::Surface(int w, int h, int bits, uint32_t fill)
    : width(clamp_size(w)), height(clamp_size(h)), bpp(bits == 1 ? 1 : 32) {
  px.assign((size_t)width * height, bpp == 1 ? to_mono(fill) : fill);
}

uint32_t Surface::to_mono(uint32_t v) {
  int lum = (int)((v >> 16) & 0xFF) + (int)((v >> 8) & 0xFF) + (int)(v & 0xFF);
  return lum >= 3 * 128 ? 0xFFFFFF : 0;
}

void Surface::resize(int w, int h, uint32_t fill) {
  w = clamp_size(w);
  h = clamp_size(h);
  std::vector<uint32_t> next((size_t)w * h, bpp == 1 ? to_mono(fill) : fill);
  for (int y = 0; y < std::min(h, height); y++)
    std::copy_n(px.begin() + (size_t)y * width, std::min(w, width), next.begin() + (size_t)y * w);
  px.swap(next);
  width = w;
  height = h;
}

Surface* surface_create(int width, int height, COLORREF fill) {
  return new Surface(width, height, 32, pixel_of(fill));
}
// Window DCs may hold on to a surface: any change makes them look again.
void surface_resize(Surface* s, int width, int height, COLORREF fill) {
  if (s) s->resize(width, height, pixel_of(fill));
  geometry_changed();
}
void surface_destroy(Surface* s) {
  delete s;
  geometry_changed();
}
void SurfaceFree::operator()(Surface* s) const { delete s; }
int surface_width(const Surface* s) { return s ? s->width : 0; }
int surface_height(const Surface* s) { return s ? s->height : 0; }
const uint32_t* surface_pixels(const Surface* s) { return s ? s->px.data() : nullptr; }

}  // namespace gdi
