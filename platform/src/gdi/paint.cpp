// The pixel pipeline: clipping, brushes and raster operations.
#include "paint.h"

#include <algorithm>

namespace gdi {

namespace {

// 8x8 hatch cells, the most significant bit the leftmost pixel; device row y uses row 7 - y % 8.
constexpr BYTE kHatchRows[6][8] = {
    {0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00},
    {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10},
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},
    {0x10, 0x10, 0x10, 0xFF, 0x10, 0x10, 0x10, 0x10},
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},
};

// The % operator keeps the sign of a, so -3 % 8 is -3; this returns 5, which lets a pattern
// continue unbroken to the left of and above its origin.
inline int mod(int a, int m) {
  int r = a % m;
  return r < 0 ? r + m : r;
}

}  // namespace

uint32_t rop2_apply(int rop2, uint32_t p, uint32_t d) {
  // The codes start at 1, and code minus 1 is a four-bit truth table over pen and destination.
  // R2_XORPEN is 7, giving 6 or binary 0110: pen without destination, or destination without pen.
  unsigned n = (unsigned)(rop2 - 1) & 15;
  uint32_t r = 0;
  if (n & 8) r |= p & d;
  if (n & 4) r |= p & ~d;
  if (n & 2) r |= ~p & d;
  if (n & 1) r |= ~p & ~d;
  // The inversions set the top 8 bits too, so they are masked off again.
  return r & 0xFFFFFF;
}

uint32_t rop3_apply(BYTE rop, uint32_t p, uint32_t s, uint32_t d) {
  switch (rop) {  // the common ones directly
    case 0xCC: return s;
    case 0xF0: return p;
    case 0xAA: return d;
    case 0x66: return s ^ d;
    case 0x5A: return p ^ d;
    case 0x00: return 0;
    case 0xFF: return 0xFFFFFF;
    default: break;
  }
  uint32_t r = 0;
  // Bit i of the code is the result where pattern, source and destination have the bits of i,
  // pattern being the highest. For 0x88, bits 3 and 7 are set; their terms differ just in the
  // pattern, which leaves source AND destination.
  for (int i = 0; i < 8; i++) {
    if (!((rop >> i) & 1)) continue;
    uint32_t term = ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
    r |= term;
  }
  return r & 0xFFFFFF;
}

uint32_t color_pixel(DC& dc, COLORREF c) {
  if ((c >> 24) == 0x01) {  // PALETTEINDEX: an entry of the DC's palette
    const auto& entries = dc.st.palette->entries;
    unsigned i = c & 0xFFFF;
    // An index past the end of the palette draws black.
    if (i >= entries.size()) return 0;
    const PALETTEENTRY& e = entries[i];
    return ((uint32_t)e.peRed << 16) | ((uint32_t)e.peGreen << 8) | e.peBlue;
  }
  // The high byte is dropped, so PALETTERGB colours are treated as plain RGB. Unlike these, the
  // palette entries returned above aren't snapped.
  return palette_snap(dc, pixel_of(c & 0xFFFFFF));
}

BrushPaint solid_paint(uint32_t px) {
  BrushPaint bp;
  bp.kind = BrushPaint::Solid;
  bp.color = px;
  return bp;
}

// Takes a snapshot of the DC's brush origin, background mode and colours, so changes made to the
// DC afterwards don't reach the returned paint.
BrushPaint brush_paint(DC& dc, const Brush& b) {
  BrushPaint bp;
  bp.org_x = dc.st.brush_org.x;
  bp.org_y = dc.st.brush_org.y;
  bp.opaque = dc.st.bk_mode == OPAQUE;
  bp.bk = color_pixel(dc, dc.st.bk_color);
  switch (b.style) {
    case BS_SOLID: {
      COLORREF c = b.dc_brush ? dc.st.dc_brush_color : b.color;
      // A system colour brush uses its own stored colour, even over the DC's brush colour.
      if (b.sys_index >= 0) c = b.color;
      bp.kind = BrushPaint::Solid;
      bp.color = color_pixel(dc, c);
      break;
    }
    case BS_HATCHED:
      bp.kind = BrushPaint::Hatch;
      bp.color = color_pixel(dc, b.color);
      bp.hatch = b.hatch >= 0 && b.hatch <= 5 ? b.hatch : 0;
      break;
    case BS_PATTERN:
    case BS_DIBPATTERN:
    case BS_DIBPATTERNPT:
      // Leaving here keeps the kind at None, and fill_region then paints nothing.
      if (!b.pattern || b.pattern->width == 0 || b.pattern->height == 0) break;
      bp.kind = BrushPaint::Pattern;
      // This pointer is borrowed, so the brush has to outlive the paint.
      bp.pattern = b.pattern.get();
      // A monochrome pattern takes its colours from the DC: 0 bits get the text colour and 1 bits
      // the background colour.
      bp.mono0 = color_pixel(dc, dc.st.text_color);
      bp.mono1 = bp.bk;
      break;
    default: break;
  }
  return bp;
}

bool BrushPaint::at(int x, int y, uint32_t* out) const {
  switch (kind) {
    case Solid: *out = color; return true;
    case Hatch: {
      // At the origin this picks row 7 of the cell and, below, its top bit. For hatch 2 that row
      // is 0x80, so (0, 0) is set; one row down 0x40 sets x = 1, and the line falls to the right.
      BYTE row = kHatchRows[hatch][7 - mod(y - org_y, 8)];
      if ((row >> (7 - mod(x - org_x, 8))) & 1) {
        *out = color;
        return true;
      }
      // In transparent mode the gaps leave both the pixel and *out untouched.
      if (!opaque) return false;
      *out = bk;
      return true;
    }
    case Pattern: {
      uint32_t v = pattern->get(mod(x - org_x, pattern->width), mod(y - org_y, pattern->height));
      *out = pattern->bpp == 1 ? (v ? mono1 : mono0) : v;
      return true;
    }
    default: return false;
  }
}

void plot(const DC::Target& t, int x, int y, uint32_t color, int rop2) {
  if (!clip_has(t, x, y)) return;
  int sx = x + t.ox, sy = y + t.oy;
  Surface& s = *t.surface;
  // The colour is reduced to black or white before any mixing, so that the raster operation
  // combines two monochrome values.
  if (s.bpp == 1) color = Surface::to_mono(color);
  s.put(sx, sy, rop2 && rop2 != R2_COPYPEN ? rop2_apply(rop2, color, s.get(sx, sy)) : color);
}

// The only rectangle of a region made of one, in *r.
static bool single_rect(const Region& g, RECT* r) {
  const std::vector<Band>& bands = g.bands();
  // One band with two cut points is one span, and so one rectangle.
  if (bands.size() != 1 || bands[0].xs.size() != 2) return false;
  *r = RECT{bands[0].xs[0], bands[0].y0, bands[0].xs[1], bands[0].y1};
  return true;
}

// Does no clipping: the caller must pass spans already inside the target, as fill_region does. xs
// holds start and end pairs in device coordinates.
void fill_spans(const DC::Target& t, int y, const int* xs, size_t n, const BrushPaint& bp, int rop2) {
  Surface& s = *t.surface;
  bool mix = rop2 && rop2 != R2_COPYPEN;
  // Points at device x = 0 of this row, which is why it can be indexed with device coordinates
  // below.
  uint32_t* row = &s.px[(size_t)(y + t.oy) * s.width + t.ox];
  for (size_t i = 0; i + 1 < n; i += 2) {
    if (bp.kind == BrushPaint::Solid && !mix) {  // the common case: a plain fill
      std::fill(row + xs[i], row + xs[i + 1], s.bpp == 1 ? Surface::to_mono(bp.color) : bp.color);
      continue;
    }
    if (bp.kind == BrushPaint::Pattern && !mix) {  // a pattern row: walk it without a lookup per pixel
      const Surface& pat = *bp.pattern;
      const uint32_t* prow = &pat.px[(size_t)mod(y - bp.org_y, pat.height) * pat.width];
      // The pattern column under the span's first pixel. With a width of 8, an origin of 3 and a
      // start at 1, this is mod(-2, 8) = 6.
      int px = mod(xs[i] - bp.org_x, pat.width);
      if (pat.bpp != 1 && s.bpp != 1) {  // same pixels: copy the row's pieces whole
        for (uint32_t *to = row + xs[i], *end = row + xs[i + 1]; to < end;) {
          // Copies up to the pattern's right edge or the span's end, whichever comes first. From
          // column 6 of 8, a 13-pixel span goes in pieces of 2, 8 and 3.
          long k = std::min<long>(pat.width - px, end - to);
          std::copy(prow + px, prow + px + k, to);
          to += k;
          px = 0;
        }
        continue;
      }
      for (int x = xs[i]; x < xs[i + 1]; x++) {
        uint32_t c = prow[px];
        if (pat.bpp == 1) c = c ? bp.mono1 : bp.mono0;
        row[x] = s.bpp == 1 ? Surface::to_mono(c) : c;
        if (++px == pat.width) px = 0;
      }
      continue;
    }
    // Hatches and mixing raster operations end up here, sampled pixel by pixel because a hatch may
    // skip some of them.
    for (int x = xs[i]; x < xs[i + 1]; x++) {
      uint32_t c;
      if (!bp.at(x, y, &c)) continue;
      if (s.bpp == 1) c = Surface::to_mono(c);
      row[x] = mix ? rop2_apply(rop2, c, row[x]) : c;
    }
  }
}

void fill_region(DC& dc, const Region& shape, const BrushPaint& bp, int rop2) {
  if (bp.kind == BrushPaint::None) return;
  const DC::Target* t = dc.target();
  if (!t) return;
  // A rectangle through a rectangular clip (most fills) needs no region arithmetic.
  RECT a, c;
  if (single_rect(shape, &a) && single_rect(t->clip, &c)) {
    // The overlap of the two rectangles; if they don't meet, the start isn't below the end and
    // nothing is drawn.
    int xs[2] = {std::max(a.left, c.left), std::min(a.right, c.right)};
    if (xs[0] < xs[1])
      for (int y = std::max(a.top, c.top), y1 = std::min(a.bottom, c.bottom); y < y1; y++)
        fill_spans(*t, y, xs, 2, bp, rop2);
    return;
  }
  // Intersecting with the clip first is what fulfils fill_spans' demand for spans that are already
  // clipped.
  Region area = shape & t->clip;
  for (const Band& b : area.bands())
    for (int y = b.y0; y < b.y1; y++) fill_spans(*t, y, b.xs.data(), b.xs.size(), bp, rop2);
}

}  // namespace gdi
