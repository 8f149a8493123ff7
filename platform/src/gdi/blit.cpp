// Block transfers: BitBlt, StretchBlt, PatBlt, MaskBlt, PlgBlt.
#include "blit.h"

#include <algorithm>
#include <cmath>

namespace gdi {

namespace {

struct Axis {
  int start = 0, len = 0;  // normalised destination range [start, start + len)
  bool mirror = false;
  int src0 = 0, slen = 0;  // normalised source range
  int src(int d) const {   // source index of destination step d
    long long i = slen == len ? d : ((2LL * d + 1) * slen) / (2LL * len);
    if (mirror) i = slen - 1 - i;
    return src0 + (int)i;
  }
};

Axis axis(int d, int dl, int s, int sl) {
  Axis a;
  a.mirror = (dl < 0) != (sl < 0);
  a.start = dl < 0 ? d + dl : d;
  a.len = std::abs(dl);
  a.src0 = sl < 0 ? s + sl : s;
  a.slen = std::abs(sl);
  return a;
}

}  // namespace

void blit(DC& dst, int x, int y, int w, int h, const BlitSource* src, DWORD rop4, const Surface* mask,
          int mx, int my) {
  const DC::Target* t = dst.target();
  if (!t || w == 0 || h == 0) return;
  BYTE fore = (BYTE)((rop4 >> 16) & 0xFF), back = (BYTE)((rop4 >> 24) & 0xFF);
  if (!mask) back = fore;
  bool need_src = rop3_uses_src(fore) || rop3_uses_src(back);
  if (need_src && (!src || !src->surface)) return;
  Surface& ds = *t->surface;
  bool dmono = ds.bpp == 1;
  Axis ax = axis(x, w, need_src ? src->x : 0, need_src ? src->w : w);
  Axis ay = axis(y, h, need_src ? src->y : 0, need_src ? src->h : h);
  if (need_src && (ax.slen == 0 || ay.slen == 0)) return;
  // Copy the source block first: it may be the destination surface itself.
  std::vector<uint32_t> block;
  int bw = 0;
  if (need_src) {
    bw = ax.slen;
    block.resize((size_t)ax.slen * ay.slen);
    const Surface& ss = *src->surface;
    uint32_t text = color_pixel(dst, dst.st.text_color), bk = color_pixel(dst, dst.st.bk_color);
    for (int j = 0; j < ay.slen; j++)
      for (int i = 0; i < ax.slen; i++) {
        int sx = ax.src0 + i, sy = ay.src0 + j;
        uint32_t v = ss.contains(sx, sy) ? ss.get(sx, sy) : 0;
        if (ss.bpp == 1 && !dmono) v = v ? bk : text;  // 0 bits: text colour, 1 bits: background
        else if (ss.bpp != 1 && dmono) v = v == src->bk ? 0xFFFFFF : 0;
        block[(size_t)j * bw + i] = v;
      }
  }
  BrushPaint pat = brush_paint(dst, *dst.st.brush);
  pat.opaque = true;
  bool need_pat = rop3_uses_pat(fore) || rop3_uses_pat(back);
  for (int j = 0; j < ay.len; j++) {
    int dy = ay.start + j;
    for (int i = 0; i < ax.len; i++) {
      int dx = ax.start + i;
      if (!clip_has(*t, dx, dy)) continue;
      BYTE rop = fore;
      if (mask) {
        int qx = mx + i, qy = my + j;
        rop = mask->contains(qx, qy) && mask->get(qx, qy) ? fore : back;
      }
      uint32_t s = 0, p = 0;
      if (need_src) s = block[(size_t)(ay.src(j) - ay.src0) * bw + (ax.src(i) - ax.src0)];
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
  out->x = xs + src->dx() + st->ox;
  out->y = ys + src->dy() + st->oy;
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
  blit(*dc, x + dc->dx(), y + dc->dy(), w, h, nullptr, rop);
  return TRUE;
}

BOOL StretchBlt(HDC hdc, int x, int y, int w, int h, HDC hsrc, int xs, int ys, int ws, int hs, DWORD rop) {
  auto dc = dc_of(hdc);
  if (!dc) return FALSE;
  BlitSource src;
  bool need = rop3_uses_src((BYTE)(rop >> 16));
  if (need && !source_of(hsrc, xs, ys, ws, hs, &src)) return FALSE;
  blit(*dc, x + dc->dx(), y + dc->dy(), w, h, need ? &src : nullptr, rop);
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
  blit(*dc, x + dc->dx(), y + dc->dy(), w, h, need ? &src : nullptr, rop, mask ? mask->surf.get() : nullptr, xm, ym);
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
  double ox = pts[0].x + dc->dx(), oy = pts[0].y + dc->dy();
  double ux = pts[1].x - pts[0].x, uy = pts[1].y - pts[0].y, vx = pts[2].x - pts[0].x, vy = pts[2].y - pts[0].y;
  double det = ux * vy - uy * vx;
  if (std::fabs(det) < 1e-9) return FALSE;
  POINT corners[4] = {pts[0], pts[1], {pts[1].x + pts[2].x - pts[0].x, pts[1].y + pts[2].y - pts[0].y}, pts[2]};
  int minx = INT32_MAX, miny = INT32_MAX, maxx = INT32_MIN, maxy = INT32_MIN;
  for (POINT c : corners) {
    minx = std::min<int>(minx, c.x + dc->dx());
    maxx = std::max<int>(maxx, c.x + dc->dx());
    miny = std::min<int>(miny, c.y + dc->dy());
    maxy = std::max<int>(maxy, c.y + dc->dy());
  }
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
