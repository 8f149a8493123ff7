// The pixel pipeline every primitive ends in: clipping to a DC's target, brush sampling
// (solid, hatch, pattern, monochrome pattern) and the binary and ternary raster operations.
#pragma once

#include "dc.h"

namespace gdi {

uint32_t rop2_apply(int rop2, uint32_t pen, uint32_t dst);
uint32_t rop3_apply(BYTE rop3, uint32_t pat, uint32_t src, uint32_t dst);
// Whether a ternary ROP reads the source / the pattern.
constexpr bool rop3_uses_src(BYTE r) { return ((r >> 2) & 0x33) != (r & 0x33); }
constexpr bool rop3_uses_pat(BYTE r) { return ((r >> 4) & 0x0F) != (r & 0x0F); }

// A colour as a DC draws it: PALETTERGB/PALETTEINDEX resolved, snapped to the palette in
// the 8-bit display mode.
uint32_t color_pixel(DC& dc, COLORREF c);
// The 8-bit display mode (32 by default): palettes realise, window and screen DCs snap.
void set_screen_bpp(int bpp);
int screen_bpp();
uint32_t palette_snap(DC& dc, uint32_t px);

// What a brush paints on one DC, resolved once per primitive.
struct BrushPaint {
  enum Kind { None, Solid, Hatch, Pattern } kind = None;
  uint32_t color = 0;                  // Solid; the hatch lines
  uint32_t bk = 0;                     // hatch gaps (when opaque)
  bool opaque = true;
  int hatch = 0;
  const Surface* pattern = nullptr;    // Pattern
  uint32_t mono0 = 0, mono1 = 0;       // monochrome pattern: 0 bits, 1 bits
  int org_x = 0, org_y = 0;            // device position of the pattern's (0, 0)
  // The brush's colour at device pixel (x, y); false where it leaves the pixel alone.
  bool at(int x, int y, uint32_t* out) const;
};
BrushPaint brush_paint(DC& dc, const Brush& b);
BrushPaint solid_paint(uint32_t px);

// Paints a device-coordinate region through the DC's clip. rop2 0: plain copy.
void fill_region(DC& dc, const Region& shape, const BrushPaint& bp, int rop2);
// Paints spans [x0, x1) of device row y that already lie within the clip.
void fill_spans(const DC::Target& t, int y, const int* xs, size_t n, const BrushPaint& bp, int rop2);
// Paints one device pixel through the clip (the target must be current).
void plot(const DC::Target& t, int x, int y, uint32_t color, int rop2);
inline bool clip_has(const DC::Target& t, int x, int y) {
  if (x < t.box.left || x >= t.box.right || y < t.box.top || y >= t.box.bottom) return false;
  return t.simple || t.clip.contains(x, y);
}

}  // namespace gdi
