// Block transfers: BitBlt, StretchBlt, PatBlt, MaskBlt, PlgBlt.
#include "blit.h"

#include <algorithm>
#include <cmath>

namespace gdi {

namespace {

struct Axis {
  long long start = 0, len = 0;  // normalised destination range [start, start + len)
  bool mirror = false;
  long long src0 = 0, slen = 0;  // normalised source range
  long long src(long long d) const {  // source index of destination step d
    long long i = slen == len ? d : ((2 * d + 1) * slen) / (2 * len);
    if (mirror) i = slen - 1 - i;
    return src0 + i;
  }
};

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
  if (!mask) back = fore;
  bool need_src = rop3_uses_src(fore) || rop3_uses_src(back);
  if (need_src && (!src || !src->surface)) return;
  Surface& ds = *t->surface;
  bool dmono = ds.bpp == 1;
  Axis ax = axis(x, w, need_src ? src->x : 0, need_src ? src->w : w);
  Axis ay = axis(y, h, need_src ? src->y : 0, need_src ? src->h : h);
  if (need_src && (ax.slen == 0 || ay.slen == 0)) return;
  // Destination steps that land in the clip box.
  long long i0 = std::max<long long>(0, t->box.left - ax.start), i1 = std::min<long long>(ax.len, t->box.right - ax.start);
  long long j0 = std::max<long long>(0, t->box.top - ay.start), j1 = std::min<long long>(ay.len, t->box.bottom - ay.start);
  if (i0 >= i1 || j0 >= j1) return;
  // Copy the source pixels first (converted for the destination): the source may be the
  // destination surface itself. Only the part on the source surface is kept; the rest reads 0.
  std::vector<uint32_t> block;
  long long bx0 = 0, by0 = 0, bw = 0, bh = 0;
  if (need_src) {
    const Surface& ss = *src->surface;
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
  bool need_pat = rop3_uses_pat(fore) || rop3_uses_pat(back);
  for (long long j = j0; j < j1; j++) {
    int dy = (int)(ay.start + j);
    for (long long i = i0; i < i1; i++) {
      int dx = (int)(ax.start + i);
      if (!clip_has(*t, dx, dy)) continue;
      BYTE rop = fore;
      if (mask) {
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
  if (need && !source_of(hsrc, xs, ys, ws, hs, &src)) return FALSE;
  blit(*dc, dc->devx(x), dc->devy(y), w, h, need ? &src : nullptr, rop);
  return TRUE;
}

BOOL BitBlt(HDC hdc, int x, int y, int w, int h, HDC hsrc, int xs, int ys, DWORD rop) {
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
      double a = (px * vy - py * vx) / det, b = (ux * py - uy * px) / det;
      if (a < 0 || a >= 1 || b < 0 || b >= 1 || !clip_has(*t, x, y)) continue;
      int sx = (int)(a * w), sy = (int)(b * h);
      if (mask && !(mask->surf->contains(xm + sx, ym + sy) && mask->surf->get(xm + sx, ym + sy))) continue;
      int qx = src.x + sx, qy = src.y + sy;
      if (!src.surface->contains(qx, qy)) continue;
      uint32_t v = src.surface->get(qx, qy);
      if (src.surface->bpp == 1 && ds.bpp != 1) v = v ? bk : text;
      ds.put(x + t->ox, y + t->oy, v);
    }
  return TRUE;
}
