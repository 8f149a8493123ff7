// Region objects and the DC clip region.
#include "dc.h"

#include <algorithm>

using namespace gdi;

namespace {

// An empty region is registered like any other, so a degenerate shape still goes through here and
// is not turned into a failure.
HRGN make_region(Region r) {
  auto o = std::make_shared<RegionObj>();
  o->rgn = std::move(r);
  return (HRGN)register_object(o);
}

std::shared_ptr<RegionObj> rgn_of(HRGN h) { return lookup_as<RegionObj>((HGDIOBJ)h, OBJ_REGION); }

// Clip operations take logical coordinates; the clip region is kept in device coordinates.
int apply_clip(DC& dc, const Region* r, int mode) {
  switch (mode) {
    case RGN_COPY:
      // A null region removes the clip altogether, which differs from an empty region, under which
      // nothing may be painted.
      if (r) dc.st.clip = *r;
      else dc.st.clip.reset();
      break;
    case RGN_AND:
    case RGN_OR:
    case RGN_XOR:
    case RGN_DIFF: {
      if (!r) return ERROR;
      // With no clip set, the operand is the whole coordinate range, so excluding a rectangle
      // first leaves everything but that rectangle.
      Region cur = dc.st.clip ? *dc.st.clip : Region::rect(-(1 << 27), -(1 << 27), 1 << 27, 1 << 27);
      dc.st.clip = Region::combine(cur, *r, mode);
      break;
    }
    default: return ERROR;
  }
  // Comes before target(), so that the complexity returned reflects the new clip. That result
  // describes the target's clip, not the st.clip just stored.
  dc.invalidate_clip();
  const DC::Target* t = dc.target();
  return t ? t->clip.complexity() : NULLREGION;
}

}  // namespace

HRGN CreateRectRgn(int l, int t, int r, int b) { return make_region(Region::rect(l, t, r, b)); }
HRGN CreateRectRgnIndirect(const RECT* rc) {
  return rc ? CreateRectRgn(rc->left, rc->top, rc->right, rc->bottom) : nullptr;
}
HRGN CreateEllipticRgn(int l, int t, int r, int b) {
  if (l > r) std::swap(l, r);
  if (t > b) std::swap(t, b);
  // Clamping to 2^27 either way keeps r - l and b - t within 2^28, so the subtractions below
  // cannot overflow an int.
  l = clamp_coord(l);
  t = clamp_coord(t);
  r = clamp_coord(r);
  b = clamp_coord(b);
  // Region::ellipse takes an inclusive box, so l = 0, r = 10 covers columns 0 to 8. An extent
  // below 2 would turn that box inside out and gives an empty region instead.
  return make_region(r - l < 2 || b - t < 2 ? Region{} : Region::ellipse(l, t, r - 2, b - 2));
}
HRGN CreateEllipticRgnIndirect(const RECT* rc) {
  return rc ? CreateEllipticRgn(rc->left, rc->top, rc->right, rc->bottom) : nullptr;
}
HRGN CreatePolygonRgn(const POINT* pts, int n, int mode) {
  if (!pts || n < 2 || (mode != ALTERNATE && mode != WINDING)) return nullptr;
  // The address of n serves as a one-entry count list. The default limit applies, so nothing
  // outside kRasterLimit enters the region.
  return make_region(Region::polygon(pts, &n, 1, mode));
}

BOOL SetRectRgn(HRGN rgn, int l, int t, int r, int b) {
  auto o = rgn_of(rgn);
  if (!o) return FALSE;
  o->rgn = Region::rect(l, t, r, b);
  return TRUE;
}

int CombineRgn(HRGN dst, HRGN a, HRGN b, int mode) {
  auto d = rgn_of(dst), ra = rgn_of(a);
  // The range test relies on the modes being consecutive from RGN_AND to RGN_COPY. The destination
  // must already be a region.
  if (!d || !ra || mode < RGN_AND || mode > RGN_COPY) return ERROR;
  if (mode == RGN_COPY) {
    d->rgn = ra->rgn;
  } else {
    // Looked up only here, so a copy ignores b and accepts a null one.
    auto rb = rgn_of(b);
    if (!rb) return ERROR;
    // combine returns a new region before the assignment, so dst may be the same handle as a or b.
    d->rgn = Region::combine(ra->rgn, rb->rgn, mode);
  }
  return d->rgn.complexity();
}

int OffsetRgn(HRGN rgn, int dx, int dy) {
  auto o = rgn_of(rgn);
  if (!o) return ERROR;
  o->rgn.offset(dx, dy);
  return o->rgn.complexity();
}

int GetRgnBox(HRGN rgn, LPRECT rc) {
  auto o = rgn_of(rgn);
  if (!o || !rc) return ERROR;
  *rc = o->rgn.box();
  return o->rgn.complexity();
}

BOOL PtInRegion(HRGN rgn, int x, int y) {
  auto o = rgn_of(rgn);
  return o && o->rgn.contains(x, y);
}

BOOL RectInRegion(HRGN rgn, const RECT* rc) {
  auto o = rgn_of(rgn);
  return o && rc && o->rgn.intersects(*rc);
}

BOOL EqualRgn(HRGN a, HRGN b) {
  auto ra = rgn_of(a), rb = rgn_of(b);
  if (!ra || !rb) return ERROR;
  return ra->rgn == rb->rgn;
}

int SelectClipRgn(HDC hdc, HRGN rgn) { return ExtSelectClipRgn(hdc, rgn, RGN_COPY); }

int ExtSelectClipRgn(HDC hdc, HRGN rgn, int mode) {
  auto dc = dc_of(hdc);
  if (!dc) return ERROR;
  // Without a region only RGN_COPY has a meaning: it resets the clip.
  if (!rgn) return mode == RGN_COPY ? apply_clip(*dc, nullptr, RGN_COPY) : ERROR;
  auto o = rgn_of(rgn);
  if (!o) return ERROR;
  Region copy = o->rgn;  // the DC keeps its own copy
  return apply_clip(*dc, &copy, mode);
}

int GetClipBox(HDC hdc, LPRECT rc) {
  auto dc = dc_of(hdc);
  if (!dc || !rc) return ERROR;
  const DC::Target* t = dc->target();
  // Having no target is not an error: the box is empty and the result NULLREGION.
  if (!t) {
    *rc = RECT{0, 0, 0, 0};
    return NULLREGION;
  }
  // The box is in device coordinates; taking off the DC's offset makes it logical, so a left of
  // 120 with dx() 100 is reported as 20.
  RECT b = t->clip.box();
  *rc = RECT{b.left - dc->dx(), b.top - dc->dy(), b.right - dc->dx(), b.bottom - dc->dy()};  // within 2^28
  return t->clip.complexity();
}

int GetClipRgn(HDC hdc, HRGN rgn) {
  auto dc = dc_of(hdc);
  auto o = rgn_of(rgn);
  if (!dc || !o) return -1;
  // Zero means no clip is set, and the caller's region is left as it was.
  if (!dc->st.clip) return 0;
  // Copied without conversion, so the caller receives device coordinates.
  o->rgn = *dc->st.clip;
  return 1;
}

int IntersectClipRect(HDC hdc, int l, int t, int r, int b) {
  auto dc = dc_of(hdc);
  if (!dc) return ERROR;
  Region rc = Region::rect(dc->devx(l), dc->devy(t), dc->devx(r), dc->devy(b));
  return apply_clip(*dc, &rc, RGN_AND);
}

int ExcludeClipRect(HDC hdc, int l, int t, int r, int b) {
  auto dc = dc_of(hdc);
  if (!dc) return ERROR;
  Region rc = Region::rect(dc->devx(l), dc->devy(t), dc->devx(r), dc->devy(b));
  return apply_clip(*dc, &rc, RGN_DIFF);
}

int OffsetClipRgn(HDC hdc, int dx, int dy) {
  auto dc = dc_of(hdc);
  if (!dc) return ERROR;
  // The deltas are distances, so the DC's offset is not added. With no clip set there is nothing
  // to move.
  if (dc->st.clip) dc->st.clip->offset(clamp_coord(dx), clamp_coord(dy));
  dc->invalidate_clip();
  const DC::Target* t = dc->target();
  return t ? t->clip.complexity() : NULLREGION;
}

BOOL PtVisible(HDC hdc, int x, int y) {
  auto dc = dc_of(hdc);
  if (!dc) return FALSE;
  const DC::Target* t = dc->target();
  return t && t->clip.contains(dc->devx(x), dc->devy(y));
}

BOOL RectVisible(HDC hdc, const RECT* rc) {
  auto dc = dc_of(hdc);
  if (!dc || !rc) return FALSE;
  const DC::Target* t = dc->target();
  if (!t) return FALSE;
  // The corners are converted because the target's clip is in device coordinates.
  RECT d{dc->devx(rc->left), dc->devy(rc->top), dc->devx(rc->right), dc->devy(rc->bottom)};
  return t->clip.intersects(d);
}
