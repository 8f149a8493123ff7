// Pixel buffers behind windows and bitmaps.
#include "surface.h"

#include <algorithm>

namespace gdi {

namespace {
// Owns the pixel buffers, stored row by row with no padding, and the list of areas drawn since
// they were last collected. Sizes are held between 0 and 32768 a side, so a negative size gives an
// empty surface. Resizing or destroying through the functions here also calls geometry_changed,
// because window DCs may still hold the old surface.
int clamp_size(int v) { return std::clamp(v, 0, 1 << 15); }
}  // namespace

Surface::Surface(int w, int h, int bits, uint32_t fill)
    : width(clamp_size(w)), height(clamp_size(h)), bpp(bits == 1 ? 1 : 32) {
  px.assign((size_t)width * height, bpp == 1 ? to_mono(fill) : fill);
}

// Goes by the plain sum of the channels against 384: grey 0x808080 just turns white, while pure
// green, at 255, turns black.
uint32_t Surface::to_mono(uint32_t v) {
  int lum = (int)((v >> 16) & 0xFF) + (int)((v >> 8) & 0xFF) + (int)(v & 0xFF);
  return lum >= 3 * 128 ? 0xFFFFFF : 0;
}

// Keeps the top left part common to both sizes and fills the rest. The old width is needed as the
// row stride while copying, so the members change last.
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
  // The sizes are read after the resize, so the whole new area is marked; a null surface passes
  // through harmlessly.
  surface_mark_dirty(s, RECT{0, 0, surface_width(s), surface_height(s)});
  geometry_changed();
}
void surface_destroy(Surface* s) {
  delete s;
  geometry_changed();
}
void SurfaceFree::operator()(Surface* s) const { delete s; }
// A short list: a rectangle inside one already listed adds nothing, and past 32 entries the
// list becomes its bounding box.
void surface_mark_dirty(Surface* s, const RECT& rc) {
  if (!s) return;
  RECT r{std::max(rc.left, LONG{0}), std::max(rc.top, LONG{0}), std::min(rc.right, (LONG)s->width),
         std::min(rc.bottom, (LONG)s->height)};
  // Areas wholly outside the surface are dropped here.
  if (r.left >= r.right || r.top >= r.bottom) return;
  for (const RECT& d : s->dirty)
    if (d.left <= r.left && d.top <= r.top && d.right >= r.right && d.bottom >= r.bottom) return;
  s->dirty.push_back(r);
  if (s->dirty.size() <= 32) return;
  RECT b = s->dirty.front();
  for (const RECT& d : s->dirty) {
    b.left = std::min(b.left, d.left);
    b.top = std::min(b.top, d.top);
    b.right = std::max(b.right, d.right);
    b.bottom = std::max(b.bottom, d.bottom);
  }
  s->dirty.assign(1, b);
}
std::vector<RECT> surface_take_dirty(Surface* s) {
  std::vector<RECT> out;
  // Swapping empties the surface's list, so each area is handed out once.
  if (s) out.swap(s->dirty);
  return out;
}
int surface_width(const Surface* s) { return s ? s->width : 0; }
int surface_height(const Surface* s) { return s ? s->height : 0; }
const uint32_t* surface_pixels(const Surface* s) { return s ? s->px.data() : nullptr; }

}  // namespace gdi
