// The USER32 drawing helpers built on GDI: FillRect, FrameRect, InvertRect, DrawFocusRect,
// DrawEdge, GetSysColorBrush and ScrollDC. None of them honours the mix mode.
#include "blit.h"

#include <win32/user.h>

#include <algorithm>
#include <cstring>

using namespace gdi;

namespace {

// Rectangles arrive as anything; inside they stay within the coordinate limit.
RECT clamped(const RECT& r) {
  return RECT{clamp_coord(r.left), clamp_coord(r.top), clamp_coord(r.right), clamp_coord(r.bottom)};
}

RECT normalised(const RECT& in) {
  RECT r = clamped(in);
  return RECT{std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
              std::max(r.top, r.bottom)};
}

// FillRect and friends accept COLOR_* + 1 in place of a brush.
std::shared_ptr<Brush> brush_arg(HBRUSH br) {
  uintptr_t v = reinterpret_cast<uintptr_t>(br);
  if (v >= 1 && v <= PLAT_COLOR_COUNT) br = GetSysColorBrush((int)v - 1);
  return lookup_as<Brush>((HGDIOBJ)br, OBJ_BRUSH);
}

void fill(DC& dc, const RECT& r, const Brush& b) {
  fill_region(dc, Region::rect(dc.devx(r.left), dc.devy(r.top), dc.devx(r.right), dc.devy(r.bottom)),
              brush_paint(dc, b), 0);
}

void fill_color(DC& dc, int l, int t, int r, int b, int sys) {
  if (l >= r || t >= b) return;
  fill_region(dc, Region::rect(dc.devx(l), dc.devy(t), dc.devx(r), dc.devy(b)),
              solid_paint(pixel_of(GetSysColor(sys))), 0);
}

}  // namespace

HBRUSH GetSysColorBrush(int index) {
  if (index < 0 || index >= PLAT_COLOR_COUNT) return nullptr;
  static std::vector<std::shared_ptr<Brush>> cache;
  static HGDIOBJ seen_default = nullptr;
  // The cache follows GDI resets: the stock objects come back with new handles.
  HGDIOBJ now = GetStockObject(WHITE_BRUSH);
  if (now != seen_default) {
    cache.assign(PLAT_COLOR_COUNT, nullptr);
    seen_default = now;
  }
  auto& b = cache[(size_t)index];
  if (!b) {
    b = std::make_shared<Brush>();
    b->stock = true;
    b->sys_index = index;
    register_object(b);
  }
  b->color = GetSysColor(index);  // follows the current system colour
  return (HBRUSH)b->handle;
}

int FillRect(HDC hdc, const RECT* rc, HBRUSH br) {
  auto dc = dc_of(hdc);
  auto b = brush_arg(br);
  if (!dc || !rc || !b) return 0;
  fill(*dc, clamped(*rc), *b);
  return 1;
}

int FrameRect(HDC hdc, const RECT* rc, HBRUSH br) {
  auto dc = dc_of(hdc);
  auto b = brush_arg(br);
  if (!dc || !rc || !b) return 0;
  RECT r = clamped(*rc);
  if (r.right <= r.left || r.bottom <= r.top) return 0;
  Region frame = Region::rect(r.left, r.top, r.right, r.bottom) -
                 Region::rect(r.left + 1, r.top + 1, r.right - 1, r.bottom - 1);
  frame.offset(dc->dx(), dc->dy());
  fill_region(*dc, frame, brush_paint(*dc, *b), 0);
  return 1;
}

BOOL InvertRect(HDC hdc, const RECT* rc) {
  auto dc = dc_of(hdc);
  if (!dc || !rc) return FALSE;
  RECT r = normalised(*rc);
  blit(*dc, dc->devx(r.left), dc->devy(r.top), r.right - r.left, r.bottom - r.top, nullptr, DSTINVERT);
  return TRUE;
}

BOOL DrawFocusRect(HDC hdc, const RECT* rc) {
  auto dc = dc_of(hdc);
  if (!dc || !rc) return FALSE;
  RECT r = normalised(*rc);
  if (r.right <= r.left || r.bottom <= r.top) return TRUE;
  const DC::Target* t = dc->target();
  if (!t) return TRUE;
  // A dotted one-pixel frame, inverted where (x + y) is even in device coordinates.
  Region frame = Region::rect(r.left, r.top, r.right, r.bottom) -
                 Region::rect(r.left + 1, r.top + 1, r.right - 1, r.bottom - 1);
  frame.offset(dc->dx(), dc->dy());
  Region area = frame & t->clip;
  for (const Band& b : area.bands())
    for (int y = b.y0; y < b.y1; y++)
      for (size_t i = 0; i + 1 < b.xs.size(); i += 2)
        for (int x = b.xs[i]; x < b.xs[i + 1]; x++)
          if (((x + y) & 1) == 0) {
            int sx = x + t->ox, sy = y + t->oy;
            t->surface->put(sx, sy, t->surface->get(sx, sy) ^ 0xFFFFFF);
          }
  return TRUE;
}

BOOL DrawEdge(HDC hdc, LPRECT rc, UINT edge, UINT flags) {
  auto dc = dc_of(hdc);
  if (!dc || !rc) return FALSE;
  RECT r = clamped(*rc);
  // Colours of the outer and inner lines: {top-left, bottom-right}.
  struct Pair { int tl, br; };
  auto pick = [&](bool outer) -> Pair {
    UINT raised = outer ? BDR_RAISEDOUTER : BDR_RAISEDINNER, sunken = outer ? BDR_SUNKENOUTER : BDR_SUNKENINNER;
    if (!(edge & (raised | sunken))) return {-1, -1};
    if (flags & BF_MONO) return outer ? Pair{COLOR_WINDOWFRAME, COLOR_WINDOWFRAME} : Pair{COLOR_WINDOW, COLOR_WINDOW};
    if (flags & BF_FLAT) return outer ? Pair{COLOR_3DSHADOW, COLOR_3DSHADOW} : Pair{COLOR_3DFACE, COLOR_3DFACE};
    bool soft = flags & BF_SOFT;
    if (edge & raised)
      return outer ? Pair{soft ? COLOR_3DHILIGHT : COLOR_3DLIGHT, COLOR_3DDKSHADOW}
                   : Pair{soft ? COLOR_3DLIGHT : COLOR_3DHILIGHT, COLOR_3DSHADOW};
    return outer ? Pair{soft ? COLOR_3DDKSHADOW : COLOR_3DSHADOW, COLOR_3DHILIGHT}
                 : Pair{soft ? COLOR_3DSHADOW : COLOR_3DDKSHADOW, COLOR_3DLIGHT};
  };
  for (bool outer : {true, false}) {
    Pair p = pick(outer);
    if (p.tl < 0) continue;
    if (r.right <= r.left || r.bottom <= r.top) break;
    if (flags & BF_TOP) fill_color(*dc, r.left, r.top, r.right - 1, r.top + 1, p.tl);
    if (flags & BF_LEFT) fill_color(*dc, r.left, r.top, r.left + 1, r.bottom - 1, p.tl);
    if (flags & BF_BOTTOM) fill_color(*dc, r.left, r.bottom - 1, r.right, r.bottom, p.br);
    if (flags & BF_RIGHT) fill_color(*dc, r.right - 1, r.top, r.right, r.bottom, p.br);
    if (flags & BF_LEFT) r.left++;
    if (flags & BF_TOP) r.top++;
    if (flags & BF_RIGHT) r.right--;
    if (flags & BF_BOTTOM) r.bottom--;
  }
  if (flags & BF_MIDDLE) fill_color(*dc, r.left, r.top, r.right, r.bottom, flags & BF_MONO ? COLOR_WINDOW : COLOR_3DFACE);
  if (flags & BF_ADJUST) *rc = r;
  return TRUE;
}

BOOL ScrollDC(HDC hdc, int dx, int dy, const RECT* scroll, const RECT* clip, HRGN update, LPRECT updated) {
  auto dc = dc_of(hdc);
  if (!dc) return FALSE;
  dx = clamp_coord(dx);
  dy = clamp_coord(dy);
  const DC::Target* t = dc->target();
  RECT src;
  if (scroll) {
    src = normalised(*scroll);
  } else {
    RECT b = t ? t->clip.box() : RECT{0, 0, 0, 0};
    src = RECT{b.left - dc->dx(), b.top - dc->dy(), b.right - dc->dx(), b.bottom - dc->dy()};
  }
  Region moved = Region::rect(src.left + dx, src.top + dy, src.right + dx, src.bottom + dy);
  Region affected = Region::rect(src.left, src.top, src.right, src.bottom) | moved;
  if (clip) {
    RECT c = normalised(*clip);
    Region cr = Region::rect(c.left, c.top, c.right, c.bottom);
    moved = moved & cr;
    affected = affected & cr;
  }
  if (t && (dx || dy)) {
    // The destination is written through the clip.
    Surface& s = *t->surface;
    int ox = t->ox + dc->dx(), oy = t->oy + dc->dy();
    Region dest = moved;
    dest.offset(dc->dx(), dc->dy());
    dest = dest & t->clip;
    // The source pixels are the surface's own (already snapped on a monochrome one). Rows are
    // taken in the order that reads each source row before it is written, so that each span of a
    // row is one copy of the part that lies on the surface; a row moved only sideways is copied
    // aside first.
    const int off = ox - dc->dx() - dx;
    std::vector<uint32_t> row(dy == 0 ? (size_t)s.width : 0);
    const std::vector<Band>& bands = dest.bands();
    auto copy_row = [&](const Band& b, int y) {
      int sy = y - dc->dy() - dy + oy;
      if (sy < 0 || sy >= s.height) return;
      const uint32_t* from = &s.px[(size_t)sy * s.width];
      if (dy == 0) {
        std::memcpy(row.data(), from, (size_t)s.width * sizeof(uint32_t));
        from = row.data();
      }
      for (size_t i = 0; i + 1 < b.xs.size(); i += 2) {
        int x0 = std::max(b.xs[i], -off), x1 = std::min(b.xs[i + 1], s.width - off);
        if (x0 >= x1) continue;
        std::memcpy(&s.px[(size_t)(y + t->oy) * s.width + x0 + t->ox], from + x0 + off,
                    (size_t)(x1 - x0) * sizeof(uint32_t));
      }
    };
    if (dy > 0) {
      for (size_t k = bands.size(); k-- > 0;)
        for (int y = bands[k].y1 - 1; y >= bands[k].y0; y--) copy_row(bands[k], y);
    } else {
      for (const Band& b : bands)
        for (int y = b.y0; y < b.y1; y++) copy_row(b, y);
    }
  }
  // What the scroll uncovered, for the caller to repaint; the pixels there stay as they were.
  Region uncovered = affected - moved;
  if (update) {
    if (auto o = lookup_as<RegionObj>((HGDIOBJ)update, OBJ_REGION)) o->rgn = uncovered;
  }
  if (updated) *updated = uncovered.box();
  return TRUE;
}
