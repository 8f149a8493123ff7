// Block transfers: BitBlt, StretchBlt, PatBlt, MaskBlt, PlgBlt.
#include "blit.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace gdi {

namespace {

// Copies pixel rectangles between surfaces, combining source, pattern and destination through a
// raster operation. The Win32 calls look up DC handles, bring the source rectangle into surface
// coordinates with source_of and hand the work to blit; PlgBlt has its own loop. blit normalises
// both axes, cuts the destination to the clip box and picks one of three routes: whole rows, rows
// through a column map, or single pixels over a private copy of the source. The first two do not
// check source indices, so blit checks them beforehand.
struct Axis {
  long long start = 0, len = 0;  // normalised destination range [start, start + len)
  bool mirror = false;
  long long src0 = 0, slen = 0;  // normalised source range
  long long src(long long d) const {  // source index of destination step d
    // Samples at the centre of the destination step; doubling keeps the half in integers. With
    // slen 2 and len 4, steps 0 to 3 read 0, 0, 1, 1, and with slen 4 and len 2 they read 1 and 3.
    long long i = slen == len ? d : ((2 * d + 1) * slen) / (2 * len);
    if (mirror) i = slen - 1 - i;
    return src0 + i;
  }
};

// The clip's spans on row y, clamped to [x0, x1), each passed to fn(a, b).
template <class F>
void row_spans(const DC::Target& t, int y, int x0, int x1, F&& fn) {
  if (t.simple) {
    int a = std::max<int>(x0, t.box.left), b = std::min<int>(x1, t.box.right);
    if (a < b) fn(a, b);
    return;
  }
  const auto& bands = t.clip.bands();
  // Bands are ordered by y, so the first one whose y1 exceeds y is the sole candidate; y may still
  // lie in a gap above it, where nothing is visible.
  auto it = std::upper_bound(bands.begin(), bands.end(), y, [](int v, const Band& b) { return v < b.y1; });
  if (it == bands.end() || y < it->y0) return;
  // xs holds pairs of left and right edges: {0, 4, 10, 12} cut to [2, 11) gives the spans [2, 4)
  // and [10, 11).
  for (size_t k = 0; k + 1 < it->xs.size(); k += 2) {
    int a = std::max(x0, it->xs[k]), b = std::min(x1, it->xs[k + 1]);
    if (a < b) fn(a, b);
  }
}

// An unscaled, unmirrored copy between surfaces of the same depth, without mask or pattern,
// whose source lies on its surface: whole rows at a time. Gives the pixels of the general
// path (the same raster operation on the same values), in row order that keeps an
// overlapping copy on one surface right.
void copy_rows(const DC::Target& t, const Surface& ss, long long sx0, long long sy0, int x0, int x1, int y0,
               int y1, BYTE rop) {
  Surface& ds = *t.surface;
  // Copying rows 0 to 9 onto 5 to 14 writes row 14 first, so rows 5 to 9 are read before they are
  // overwritten.
  bool upward = &ss == &ds && sy0 < y0 + t.oy;  // the source rows lie above: go bottom-up
  std::vector<uint32_t> line;
  for (int n = 0; n < y1 - y0; n++) {
    int dy = upward ? y1 - 1 - n : y0 + n;
    const uint32_t* srow = ss.px.data() + (size_t)(sy0 + (dy - y0)) * ss.width;
    uint32_t* drow = ds.px.data() + (size_t)(dy + t.oy) * ds.width;
    row_spans(t, dy, x0, x1, [&](int a, int b) {
      const uint32_t* from = srow + (sx0 + (a - x0));
      uint32_t* to = drow + (a + t.ox);
      size_t len = (size_t)(b - a);
      if (rop == 0xCC) {
        std::memmove(to, from, len * sizeof(uint32_t));
        return;
      }
      if (&ss == &ds) {  // the source may overlap what this row writes
        line.assign(from, from + len);
        from = line.data();
      }
      // The pattern operand is a plain 0 because blit comes here only when the ROP uses no
      // pattern.
      for (size_t k = 0; k < len; k++) to[k] = rop3_apply(rop, 0, from[k], to[k]);
    });
  }
}

// A scaled or mirrored copy from another surface of the same depth: the source column of
// each destination column is worked out once, then rows are copied through that map.
void copy_mapped(const DC::Target& t, const Surface& ss, const Axis& ax, const Axis& ay, long long i0, long long i1,
                 long long j0, long long j1, BYTE rop) {
  Surface& ds = *t.surface;
  int x0 = (int)(ax.start + i0), x1 = (int)(ax.start + i1);
  std::vector<int> xmap((size_t)(i1 - i0));
  for (long long i = i0; i < i1; i++) xmap[(size_t)(i - i0)] = (int)ax.src(i);
  for (long long j = j0; j < j1; j++) {
    int dy = (int)(ay.start + j);
    const uint32_t* srow = ss.px.data() + (size_t)ay.src(j) * ss.width;
    uint32_t* drow = ds.px.data() + (size_t)(dy + t.oy) * ds.width + t.ox;
    row_spans(t, dy, x0, x1, [&](int a, int b) {
      const int* map = xmap.data() + (a - x0);
      if (rop == 0xCC) {
        for (int x = a; x < b; x++) drow[x] = srow[map[x - a]];
      } else {
        for (int x = a; x < b; x++) drow[x] = rop3_apply(rop, 0, srow[map[x - a]], drow[x]);
      }
    });
  }
}

// Signs that differ between the two extents mirror the axis, and two negative ones cancel. With d
// 10, dl -4, s 0 and sl 4 the range is [6, 10) and its steps read source 3, 2, 1, 0.
Axis axis(long long d, long long dl, long long s, long long sl) {
  Axis a;
  a.mirror = (dl < 0) != (sl < 0);
  a.start = dl < 0 ? d + dl : d;
  a.len = std::min<long long>(std::llabs(dl), 2LL * kCoordLimit);
  a.src0 = sl < 0 ? s + sl : s;
  a.slen = std::min<long long>(std::llabs(sl), 2LL * kCoordLimit);
  return a;
}

}  // namespace

void blit(DC& dst, int x, int y, int w, int h, const BlitSource* src, DWORD rop4, const Surface* mask, int mx,
          int my) {
  const DC::Target* t = dst.target();
  if (!t || w == 0 || h == 0 || t->clip.empty()) return;
  BYTE fore = (BYTE)((rop4 >> 16) & 0xFF), back = (BYTE)((rop4 >> 24) & 0xFF);
  // Without a mask the high byte means nothing, and left in place it could call for a source or
  // pattern that the foreground ROP does not use.
  if (!mask) back = fore;
  bool need_src = rop3_uses_src(fore) || rop3_uses_src(back);
  if (need_src && (!src || !src->surface)) return;
  Surface& ds = *t->surface;
  bool dmono = ds.bpp == 1;
  // With no source, the destination extent stands in for the source extent, which gives equal
  // lengths and no mirroring.
  Axis ax = axis(x, w, need_src ? src->x : 0, need_src ? src->w : w);
  Axis ay = axis(y, h, need_src ? src->y : 0, need_src ? src->h : h);
  if (need_src && (ax.slen == 0 || ay.slen == 0)) return;
  // Destination steps that land in the clip box.
  long long i0 = std::max<long long>(0, t->box.left - ax.start), i1 = std::min<long long>(ax.len, t->box.right - ax.start);
  // Steps count from the start of the whole rectangle, not of its visible part: a rectangle
  // starting at row -3 in a box starting at 0 gets j0 = 3, so the source rows stay aligned with
  // it.
  long long j0 = std::max<long long>(0, t->box.top - ay.start), j1 = std::min<long long>(ay.len, t->box.bottom - ay.start);
  if (i0 >= i1 || j0 >= j1) return;
  bool need_pat = rop3_uses_pat(fore) || rop3_uses_pat(back);
  if (need_src && !mask && !need_pat && src->surface->bpp == ds.bpp) {
    const Surface& ss = *src->surface;
    // The source indices the clipped destination reads, at both ends of each axis.
    long long sx_a = ax.src(i0), sx_b = ax.src(i1 - 1), sy_a = ay.src(j0), sy_b = ay.src(j1 - 1);
    // Axis::src runs steadily up, or down when mirrored, so the indices at both ends bound every
    // index between them.
    bool on_source = std::min(sx_a, sx_b) >= 0 && std::max(sx_a, sx_b) < ss.width && std::min(sy_a, sy_b) >= 0 &&
                     std::max(sy_a, sy_b) < ss.height;
    bool plain = !ax.mirror && !ay.mirror && ax.slen == ax.len && ay.slen == ay.len;
    if (on_source && plain) {
      copy_rows(*t, ss, sx_a, sy_a, (int)(ax.start + i0), (int)(ax.start + i1), (int)(ay.start + j0),
                (int)(ay.start + j1), fore);
      return;
    }
    // copy_mapped reads the source while it writes, so a scaled or mirrored transfer within one
    // surface goes to the buffered route below.
    if (on_source && &ss != &ds) {
      copy_mapped(*t, ss, ax, ay, i0, i1, j0, j1, fore);
      return;
    }
  }
  // Copy the source pixels first (converted for the destination): the source may be the
  // destination surface itself. Only the part on the source surface is kept; the rest reads 0.
  std::vector<uint32_t> block;
  long long bx0 = 0, by0 = 0, bw = 0, bh = 0;
  if (need_src) {
    const Surface& ss = *src->surface;
    // Cuts the source rectangle to its surface: columns from -2 with a length of 10 on a surface 5
    // wide give bx0 = 0 and bw = 5.
    bx0 = std::max<long long>(ax.src0, 0);
    by0 = std::max<long long>(ay.src0, 0);
    bw = std::max<long long>(0, std::min<long long>(ax.src0 + ax.slen, ss.width) - bx0);
    bh = std::max<long long>(0, std::min<long long>(ay.src0 + ay.slen, ss.height) - by0);
    block.resize((size_t)(bw * bh));
    uint32_t text = color_pixel(dst, dst.st.text_color), bk = color_pixel(dst, dst.st.bk_color);
    for (long long j = 0; j < bh; j++)
      for (long long i = 0; i < bw; i++) {
        uint32_t v = ss.get((int)(bx0 + i), (int)(by0 + j));
        if (ss.bpp == 1 && !dmono) v = v ? bk : text;  // 0 bits: text colour, 1 bits: background
        else if (ss.bpp != 1 && dmono) v = v == src->bk ? 0xFFFFFF : 0;
        block[(size_t)(j * bw + i)] = v;
      }
  }
  auto source = [&](long long sx, long long sy) -> uint32_t {
    sx -= bx0;
    sy -= by0;
    return sx >= 0 && sy >= 0 && sx < bw && sy < bh ? block[(size_t)(sy * bw + sx)] : 0;
  };
  BrushPaint pat = brush_paint(dst, *dst.st.brush);
  pat.opaque = true;
  for (long long j = j0; j < j1; j++) {
    int dy = (int)(ay.start + j);
    for (long long i = i0; i < i1; i++) {
      int dx = (int)(ax.start + i);
      if (!clip_has(*t, dx, dy)) continue;
      BYTE rop = fore;
      if (mask) {
        // The mask follows destination steps and is neither stretched nor mirrored with the
        // source: with mx 2, step 5 looks at mask column 7. Pixels beyond the mask take the
        // background ROP.
        long long qx = mx + i, qy = my + j;
        rop = qx >= 0 && qy >= 0 && qx < mask->width && qy < mask->height && mask->get((int)qx, (int)qy) ? fore : back;
      }
      uint32_t s = 0, p = 0;
      if (need_src) s = source(ax.src(i), ay.src(j));
      if (need_pat && !pat.at(dx, dy, &p)) p = 0;
      if (dmono && need_pat) p = Surface::to_mono(p);
      int px = dx + t->ox, py = dy + t->oy;
      ds.put(px, py, rop3_apply(rop, p, s, ds.get(px, py)));
    }
  }
}

}  // namespace gdi

using namespace gdi;

namespace {

// Fails when the handle is no DC or the DC has no surface. out holds a bare surface pointer and
// owns nothing.
bool source_of(HDC hsrc, int xs, int ys, int ws, int hs, BlitSource* out) {
  auto src = dc_of(hsrc);
  if (!src) return false;
  const DC::Target* st = src->target();
  if (!st) return false;
  out->surface = st->surface;
  out->x = clamp_coord((long long)xs + src->dx() + st->ox);
  out->y = clamp_coord((long long)ys + src->dy() + st->oy);
  out->w = ws;
  out->h = hs;
  out->bk = color_pixel(*src, src->st.bk_color);
  return true;
}

}  // namespace

BOOL PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop) {
  auto dc = dc_of(hdc);
  if (!dc) return FALSE;
  if (rop3_uses_src((BYTE)(rop >> 16))) return FALSE;
  blit(*dc, dc->devx(x), dc->devy(y), w, h, nullptr, rop);
  return TRUE;
}

BOOL StretchBlt(HDC hdc, int x, int y, int w, int h, HDC hsrc, int xs, int ys, int ws, int hs, DWORD rop) {
  auto dc = dc_of(hdc);
  if (!dc) return FALSE;
  BlitSource src;
  bool need = rop3_uses_src((BYTE)(rop >> 16));
  // hsrc is looked at only when the ROP reads a source, so it may be null for a fill or an
  // inversion.
  if (need && !source_of(hsrc, xs, ys, ws, hs, &src)) return FALSE;
  blit(*dc, dc->devx(x), dc->devy(y), w, h, need ? &src : nullptr, rop);
  return TRUE;
}

BOOL BitBlt(HDC hdc, int x, int y, int w, int h, HDC hsrc, int xs, int ys, DWORD rop) {
  // Equal extents on both sides mean no scaling and no mirroring, even when negative, so blit can
  // use copy_rows.
  return StretchBlt(hdc, x, y, w, h, hsrc, xs, ys, w, h, rop);
}

BOOL MaskBlt(HDC hdc, int x, int y, int w, int h, HDC hsrc, int xs, int ys, HBITMAP hmask, int xm, int ym,
             DWORD rop4) {
  auto dc = dc_of(hdc);
  if (!dc) return FALSE;
  std::shared_ptr<Bitmap> mask;
  if (hmask) {
    mask = lookup_as<Bitmap>((HGDIOBJ)hmask, OBJ_BITMAP);
    if (!mask || mask->surf->bpp != 1) return FALSE;
  }
  BlitSource src;
  bool need = rop3_uses_src((BYTE)(rop4 >> 16)) || (mask && rop3_uses_src((BYTE)(rop4 >> 24)));
  if (need && !source_of(hsrc, xs, ys, w, h, &src)) return FALSE;
  DWORD rop = mask ? rop4 : (rop4 & 0x00FFFFFF);
  blit(*dc, dc->devx(x), dc->devy(y), w, h, need ? &src : nullptr, rop, mask ? mask->surf.get() : nullptr, xm, ym);
  return TRUE;
}

BOOL PlgBlt(HDC hdc, const POINT* pts, HDC hsrc, int xs, int ys, int w, int h, HBITMAP hmask, int xm, int ym) {
  auto dc = dc_of(hdc);
  if (!dc || !pts || w == 0 || h == 0) return FALSE;
  BlitSource src;
  if (!source_of(hsrc, xs, ys, w, h, &src)) return FALSE;
  std::shared_ptr<Bitmap> mask;
  if (hmask) {
    mask = lookup_as<Bitmap>((HGDIOBJ)hmask, OBJ_BITMAP);
    if (!mask || mask->surf->bpp != 1) return FALSE;
  }
  const DC::Target* t = dc->target();
  if (!t) return TRUE;
  // Destination parallelogram: pts[0] upper left, pts[1] upper right, pts[2] lower left.
  double ox = dc->devx(pts[0].x), oy = dc->devy(pts[0].y);
  double ux = pts[1].x - pts[0].x, uy = pts[1].y - pts[0].y, vx = pts[2].x - pts[0].x, vy = pts[2].y - pts[0].y;
  double det = ux * vy - uy * vx;
  // The determinant is zero when the three points lie on one line, and the division below needs it
  // nonzero.
  if (std::fabs(det) < 1e-9) return FALSE;
  POINT corners[4] = {pts[0], pts[1], {pts[1].x + pts[2].x - pts[0].x, pts[1].y + pts[2].y - pts[0].y}, pts[2]};
  int minx = INT32_MAX, miny = INT32_MAX, maxx = INT32_MIN, maxy = INT32_MIN;
  for (POINT c : corners) {
    minx = std::min<int>(minx, dc->devx(c.x));
    maxx = std::max<int>(maxx, dc->devx(c.x));
    miny = std::min<int>(miny, dc->devy(c.y));
    maxy = std::max<int>(maxy, dc->devy(c.y));
  }
  minx = std::max<int>(minx, t->box.left);
  maxx = std::min<int>(maxx, t->box.right);
  miny = std::max<int>(miny, t->box.top);
  maxy = std::min<int>(maxy, t->box.bottom);
  uint32_t text = color_pixel(*dc, dc->st.text_color), bk = color_pixel(*dc, dc->st.bk_color);
  Surface& ds = *t->surface;
  for (int y = miny; y < maxy; y++)
    for (int x = minx; x < maxx; x++) {
      double px = x + 0.5 - ox, py = y + 0.5 - oy;
      // a and b are the fractions along the upper and left edges. For points (0, 0), (4, 0), (0,
      // 2) pixel (1, 1) has px = py = 1.5 and det = 8, so a = 0.375 and b = 0.75; a source of 8 by
      // 4 is then read at (3, 3).
      double a = (px * vy - py * vx) / det, b = (ux * py - uy * px) / det;
      if (a < 0 || a >= 1 || b < 0 || b >= 1 || !clip_has(*t, x, y)) continue;
      int sx = (int)(a * w), sy = (int)(b * h);
      if (mask && !(mask->surf->contains(xm + sx, ym + sy) && mask->surf->get(xm + sx, ym + sy))) continue;
      int qx = src.x + sx, qy = src.y + sy;
      // Unlike blit, which reads 0 there, this leaves the destination alone where the source ends.
      if (!src.surface->contains(qx, qy)) continue;
      uint32_t v = src.surface->get(qx, qy);
      if (src.surface->bpp == 1 && ds.bpp != 1) v = v ? bk : text;
      ds.put(x + t->ox, y + t->oy, v);
    }
  return TRUE;
}
