// Painting: update regions with their erase and frame flags, InvalidateRect/RedrawWindow/
// UpdateWindow, BeginPaint/EndPaint, window DCs, scrolling a window's pixels, and the geometry
// that GDI asks for a window DC (surface, origin, visible area after clipping).
#include "user/window.h"

#include <win32/kernel.h>

#include <algorithm>

namespace user {

// The result tells BeginPaint whether EndPaint must call caret_paint_show to balance it.
bool caret_paint_hide(HWND hwnd);  // caret.cpp
void caret_paint_show(HWND hwnd);

namespace {

int width(const RECT& r) { return r.right - r.left; }
int height(const RECT& r) { return r.bottom - r.top; }

// The client area in its own coordinates, with the top-left corner at (0,0); w->client itself is
// placed relative to the parent.
RECT client_box(const Window* w) { return RECT{0, 0, width(w->client), height(w->client)}; }

// a minus b, as up to four rectangles appended to out.
void subtract(const RECT& a, const RECT& b, std::vector<RECT>& out) {
  RECT i;
  // Without overlap all of a survives; an empty a is dropped, so it adds no empty rectangle to the
  // list.
  if (!IntersectRect(&i, &a, &b)) {
    if (!IsRectEmpty(&a)) out.push_back(a);
    return;
  }
  // The strips above and below take the full width and the side pieces only the height of the
  // overlap, so no two pieces overlap. Taking (2,3,5,6) from (0,0,10,10) leaves (0,0,10,3),
  // (0,6,10,10), (0,3,2,6) and (5,3,10,6).
  if (a.top < i.top) out.push_back(RECT{a.left, a.top, a.right, i.top});
  if (i.bottom < a.bottom) out.push_back(RECT{a.left, i.bottom, a.right, a.bottom});
  if (a.left < i.left) out.push_back(RECT{a.left, i.top, i.left, i.bottom});
  if (i.right < a.right) out.push_back(RECT{i.right, i.top, a.right, i.bottom});
}

void subtract_all(std::vector<RECT>& list, const RECT& b) {
  std::vector<RECT> out;
  for (const RECT& a : list) subtract(a, b, out);
  list.swap(out);
}

// UnionRect ignores empty rectangles, so the zero start does not pull the box towards the origin.
// An empty list gives an empty box.
RECT bounds(const std::vector<RECT>& list) {
  RECT b{0, 0, 0, 0};
  for (const RECT& r : list) UnionRect(&b, &b, &r);
  return b;
}

// Adds only the parts of r that are not pending yet, which keeps the rectangles in the update list
// from overlapping. An area already covered adds nothing.
void add_update(Window* w, const RECT& r) {
  std::vector<RECT> pieces{r};
  for (const RECT& u : w->update) subtract_all(pieces, u);
  for (const RECT& p : pieces) w->update.push_back(p);
  // Caps the cost of the list: past 64 pieces it becomes their bounding box, which may repaint too
  // much but does not lose a pending area.
  if (w->update.size() > 64) w->update = {bounds(w->update)};
}

// By default a request goes on to the children only if the parent lacks WS_CLIPCHILDREN, because
// such a parent draws over them and they must be repainted as well.
bool children_reached(const Window* w, Children mode) {
  if (mode == Children::All) return true;
  if (mode == Children::None) return false;
  return !(w->style & WS_CLIPCHILDREN);
}

// Paints the parent before its children. It takes a handle and looks the window up again after
// each send, since a procedure may destroy the window.
void paint_now(HWND hwnd, Children mode) {
  Window* w = get(hwnd);
  if (!w || !visible_chain(w)) return;
  if (needs_paint(w)) {
    send(hwnd, WM_PAINT, 0, 0);
    w = get(hwnd);
    // A due frame needs no step of its own in this branch, because BeginPaint sends WM_NCPAINT
    // itself.
    if (!w) return;
  } else if (w->ncpaint) {
    // Cleared before the send, so that a frame invalidated by the handler stays marked.
    w->ncpaint = false;
    send(hwnd, WM_NCPAINT, 1, 0);
    w = get(hwnd);
    if (!w) return;
  }
  if (mode == Children::None) return;
  // The copy keeps the loop valid while procedures add or remove children; the call on a destroyed
  // child returns at once.
  for (HWND c : std::vector<HWND>(w->children)) paint_now(c, mode == Children::All ? mode : Children::Default);
}

// The caller owns the region and must delete it. An empty list gives an empty region, not null.
HRGN region_of(const std::vector<RECT>& rects) {
  HRGN rgn = CreateRectRgn(0, 0, 0, 0);
  for (const RECT& r : rects) {
    HRGN piece = CreateRectRgnIndirect(&r);
    CombineRgn(rgn, rgn, piece, RGN_OR);
    DeleteObject(piece);
  }
  return rgn;
}

// Erases ahead of WM_PAINT. The update list stays, so the paint still follows, but with the erase
// flag cleared BeginPaint does not erase again.
void erase_now(HWND hwnd) {
  Window* w = get(hwnd);
  if (!w || !w->erase || !visible_chain(w)) return;
  w->erase = false;
  std::vector<RECT> area = w->update;
  HDC hdc = GetDC(hwnd);
  HRGN rgn = region_of(area);
  gdi::dc_set_paint_region(hdc, rgn);
  DeleteObject(rgn);
  send(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(hdc), 0);
  // A DC kept in own_dc outlives ReleaseDC, so a paint region left on it would clip later drawing.
  gdi::dc_set_paint_region(hdc, nullptr);
  ReleaseDC(hwnd, hdc);
}

// Tells GDI where a window DC draws: the root window's surface, the origin on it and the visible
// rectangles, all in surface coordinates. False means there is no such window here; true with an
// empty visible list means that nothing shows.
bool geometry_of(HWND hwnd, bool whole, gdi::WindowGeometry* out) {
  Window* w = get(hwnd);
  if (!w || w->foreign) return false;
  HWND root = root_of(hwnd);
  Window* rw = get(root);
  out->surface = rw->surface.get();
  out->visible.clear();
  RECT rs = rw->rect;  // surface (0,0) is the root window's top-left corner
  RECT area = whole ? screen_rect(w) : screen_client(w);
  // From screen to surface coordinates: with the root at (100,50), a client area at (130,90) gets
  // the origin (30,40).
  OffsetRect(&area, -rs.left, -rs.top);
  out->origin = POINT{area.left, area.top};
  if (!visible_chain(w) || (rw->style & WS_MINIMIZE)) return true;
  // CS_PARENTDC widens the clipping to the parent's client area; the origin set above remains the
  // window's own.
  if (!whole && w->parent && w->cls && (w->cls->style & CS_PARENTDC)) {
    Window* p = get(w->parent);
    area = screen_client(p);
    OffsetRect(&area, -rs.left, -rs.top);
  }
  RECT surface_box{0, 0, width(rs), height(rs)};
  IntersectRect(&area, &area, &surface_box);
  // A child shows only where every ancestor's client area shows, so the area shrinks at each level
  // up to the root.
  for (Window* a = get(w->parent); a; a = get(a->parent)) {
    RECT c = screen_client(a);
    OffsetRect(&c, -rs.left, -rs.top);
    IntersectRect(&area, &area, &c);
    if (!a->parent) break;
  }
  std::vector<RECT> vis;
  if (!IsRectEmpty(&area)) vis.push_back(area);
  if (w->style & WS_CLIPCHILDREN) {
    // Children show within the client area only: the frame under a child that reaches beyond
    // it stays the window's own.
    RECT inside = screen_client(w);
    OffsetRect(&inside, -rs.left, -rs.top);
    for (HWND c : w->children) {
      Window* cw = get(c);
      if (!(cw->style & WS_VISIBLE)) continue;
      RECT r = screen_rect(cw);
      OffsetRect(&r, -rs.left, -rs.top);
      if (IntersectRect(&r, &r, &inside)) subtract_all(vis, r);
    }
  }
  // Siblings of the ancestors can cover the window too, so the walk goes up the chain. It stops at
  // the top-level window, whose surface is not shared with other top-level windows.
  for (Window* a = w; a && a->parent; a = get(a->parent)) {
    if (!(a->style & WS_CLIPSIBLINGS)) continue;
    for (HWND s : siblings_of(a)) {
      // Siblings listed before a are treated as lying above it; those after it are beneath and
      // take nothing away.
      if (s == a->hwnd) break;
      Window* sw = get(s);
      if (!(sw->style & WS_VISIBLE)) continue;
      RECT r = screen_rect(sw);
      OffsetRect(&r, -rs.left, -rs.top);
      subtract_all(vis, r);
    }
  }
  out->visible = std::move(vis);
  return true;
}

}  // namespace

// Called by GetDC and GetWindowDC, so the provider is in place before the first window DC exists;
// later calls do nothing.
void install_geometry_provider() {
  static bool done = false;
  if (done) return;
  done = true;
  gdi::set_window_geometry_provider(geometry_of);
}

// internal_paint asks for a WM_PAINT even when no area is invalid.
bool needs_paint(const Window* w) { return !w->update.empty() || w->internal_paint; }

// rc is in client coordinates, and null means the whole client area. Only state changes here; no
// message is sent, so window pointers stay valid throughout.
void invalidate(HWND hwnd, const RECT* rc, bool erase, Children mode) {
  Window* w = get(hwnd);
  if (!w || w->foreign) return;
  RECT box = client_box(w);
  RECT r = box;
  if (rc && !IntersectRect(&r, rc, &box)) r = RECT{0, 0, 0, 0};
  if (!IsRectEmpty(&r)) {
    add_update(w, r);
    // The flag is only ever switched on here: a later call without erase does not cancel an erase
    // already pending.
    if (erase) w->erase = true;
  }
  if (!children_reached(w, mode)) return;
  RECT area = rc ? *rc : box;
  for (HWND c : w->children) {
    Window* cw = get(c);
    RECT ci;
    if (!IntersectRect(&ci, &area, &cw->rect)) continue;
    // Into the child's client coordinates.
    OffsetRect(&ci, -cw->client.left, -cw->client.top);
    RECT in_client;
    RECT cl = client_box(cw);
    // An area reaching past the child's client box touches its frame. For a child at (10,10,60,40)
    // with client (12,12,58,38) and an area of (0,0,30,30), ci becomes (-2,-2,18,18), which the
    // client box cuts to (0,0,18,18), so the frame is marked.
    if (!IntersectRect(&in_client, &ci, &cl) || !EqualRect(&in_client, &ci)) cw->ncpaint = true;
    invalidate(c, &ci, erase, mode == Children::All ? mode : Children::Default);
  }
}

void invalidate_all(HWND hwnd, bool erase, Children mode, bool frame) {
  Window* w = get(hwnd);
  if (!w) return;
  if (frame) w->ncpaint = true;
  invalidate(hwnd, nullptr, erase, mode);
  // Marks the direct children's frames even where they lie outside the parent's client area, which
  // invalidate passes over.
  if (frame && children_reached(w, mode))
    for (HWND c : w->children)
      if (Window* cw = get(c)) cw->ncpaint = true;
}

// A null rc also cancels a pending erase and internal paint. With a rectangle, internal_paint
// stays and the erase is dropped only once no update area is left. Frame flags are not touched.
void validate(HWND hwnd, const RECT* rc, Children mode) {
  Window* w = get(hwnd);
  if (!w) return;
  if (!rc) {
    w->update.clear();
    w->erase = false;
    w->internal_paint = false;
  } else {
    subtract_all(w->update, *rc);
    if (w->update.empty()) w->erase = false;
  }
  if (!children_reached(w, mode)) return;
  for (HWND c : w->children) {
    Window* cw = get(c);
    if (!rc) {
      validate(c, nullptr, mode == Children::All ? mode : Children::Default);
      continue;
    }
    RECT ci;
    if (!IntersectRect(&ci, rc, &cw->rect)) continue;
    OffsetRect(&ci, -cw->client.left, -cw->client.top);
    validate(c, &ci, mode == Children::All ? mode : Children::Default);
  }
}

}  // namespace user

using user::Children;
using user::get;
using user::Window;

// Without a window, rc is ignored and all top-level windows are marked in full, frames and
// children included.
BOOL InvalidateRect(HWND hwnd, const RECT* rc, BOOL erase) {
  if (!hwnd) {
    for (HWND t : user::top_levels()) user::invalidate_all(t, erase != FALSE, Children::All, true);
    return TRUE;
  }
  if (!user::checked(hwnd)) return FALSE;
  user::invalidate(hwnd, rc, erase != FALSE, Children::Default);
  return TRUE;
}

BOOL InvalidateRgn(HWND hwnd, HRGN rgn, BOOL erase) {
  if (!rgn) return InvalidateRect(hwnd, nullptr, erase);
  RECT box;
  if (GetRgnBox(rgn, &box) == 0) return FALSE;
  // Only the region's bounding box is used, so an L-shaped region also invalidates its empty
  // corner.
  return InvalidateRect(hwnd, &box, erase);
}

BOOL ValidateRect(HWND hwnd, const RECT* rc) {
  if (!user::checked(hwnd)) return FALSE;
  user::validate(hwnd, rc, Children::Default);
  return TRUE;
}

BOOL ValidateRgn(HWND hwnd, HRGN rgn) {
  if (!rgn) return ValidateRect(hwnd, nullptr);
  RECT box;
  if (GetRgnBox(rgn, &box) == 0) return FALSE;
  return ValidateRect(hwnd, &box);
}

// The flags act in a fixed order: invalidate, validate, the NO... flags, then painting. No message
// is sent before the last step, which is why w can be used up to there.
BOOL RedrawWindow(HWND hwnd, const RECT* rc, HRGN rgn, UINT flags) {
  if (!hwnd) {
    for (HWND t : std::vector<HWND>(user::top_levels())) RedrawWindow(t, rc, rgn, flags | RDW_ALLCHILDREN);
    return TRUE;
  }
  Window* w = user::checked(hwnd);
  if (!w) return FALSE;
  Children mode = (flags & RDW_ALLCHILDREN) ? Children::All
                  : (flags & RDW_NOCHILDREN) ? Children::None
                                             : Children::Default;
  RECT box;
  const RECT* area = rc;
  // rc wins over rgn; with neither, area stays null and stands for the whole client area.
  if (!area && rgn && GetRgnBox(rgn, &box) != 0) area = &box;
  if (flags & RDW_INVALIDATE) {
    user::invalidate(hwnd, area, (flags & RDW_ERASE) != 0, mode);
    if (flags & RDW_FRAME) user::invalidate_all(hwnd, false, Children::None, true);
  }
  if (flags & RDW_INTERNALPAINT) w->internal_paint = true;
  if (flags & RDW_VALIDATE) {
    user::validate(hwnd, area, mode);
    if (flags & RDW_NOFRAME) w->ncpaint = false;
  }
  if (flags & RDW_NOERASE) w->erase = false;
  if (flags & RDW_NOINTERNALPAINT) w->internal_paint = false;
  // Painting now takes precedence over erasing now, since BeginPaint performs a pending erase
  // itself.
  if (flags & RDW_UPDATENOW)
    user::paint_now(hwnd, mode);
  else if (flags & RDW_ERASENOW)
    user::erase_now(hwnd);
  return TRUE;
}

BOOL UpdateWindow(HWND hwnd) {
  if (!user::checked(hwnd)) return FALSE;
  user::paint_now(hwnd, Children::All);
  return TRUE;
}

BOOL GetUpdateRect(HWND hwnd, LPRECT rc, BOOL erase) {
  Window* w = user::checked(hwnd);
  if (!w) return FALSE;
  // Taken before erase_now runs, so the answer describes the state at the call whatever the erase
  // handler does.
  RECT b = user::bounds(w->update);
  if (rc) *rc = b;
  bool any = !w->update.empty();
  if (any && erase && w->erase) user::erase_now(hwnd);
  return any ? TRUE : FALSE;
}

int GetUpdateRgn(HWND hwnd, HRGN rgn, BOOL erase) {
  Window* w = user::checked(hwnd);
  if (!w || !rgn) return 0;  // ERROR
  std::vector<RECT> area = w->update;
  HRGN r = user::region_of(area);
  int kind = CombineRgn(rgn, r, nullptr, RGN_COPY);
  DeleteObject(r);
  if (erase && w->erase) user::erase_now(hwnd);
  return kind;
}

// Hides the caret, has a due frame drawn, takes over the pending update state and then erases. The
// returned DC is limited to the area taken over, and EndPaint must follow to undo this.
HDC BeginPaint(HWND hwnd, LPPAINTSTRUCT ps) {
  Window* w = user::checked(hwnd);
  if (!w || !ps) return nullptr;
  *ps = PAINTSTRUCT{};
  if (user::caret_paint_hide(hwnd)) ps->rgbReserved[0] = 1;
  if (w->ncpaint) {
    w->ncpaint = false;
    user::send(hwnd, WM_NCPAINT, 1, 0);
    // The frame handler may have destroyed the window, so the old pointer must not be used
    // further.
    w = get(hwnd);
    if (!w) return nullptr;
  }
  // The area is copied and the state cleared before WM_ERASEBKGND goes out. Whatever is
  // invalidated during erasing or painting is therefore kept for the next WM_PAINT instead of
  // being wiped.
  std::vector<RECT> area = w->update;
  bool erase = w->erase;
  w->update.clear();
  w->erase = false;
  w->internal_paint = false;
  HDC hdc = GetDC(hwnd);
  if (!hdc) return nullptr;
  HRGN rgn = user::region_of(area);
  gdi::dc_set_paint_region(hdc, rgn);
  DeleteObject(rgn);
  ps->hdc = hdc;
  ps->rcPaint = user::bounds(area);
  ps->fErase = FALSE;
  // fErase ends up TRUE only if an erase was due and the procedure returned 0, which leaves the
  // background to the painting code.
  if (erase) ps->fErase = user::send(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(hdc), 0) ? FALSE : TRUE;
  return hdc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps) {
  if (!ps) return FALSE;
  if (ps->hdc) {
    // The paint region comes off before the release because a CS_OWNDC window gets the same DC
    // again next time.
    gdi::dc_set_paint_region(ps->hdc, nullptr);
    ReleaseDC(hwnd, ps->hdc);
  }
  if (ps->rgbReserved[0]) user::caret_paint_show(hwnd);
  return TRUE;
}

// Classes with CS_OWNDC or CS_CLASSDC get one DC per window, created on first use and returned on
// each later call; other windows get a new one each time.
HDC GetDC(HWND hwnd) {
  user::install_geometry_provider();
  if (!hwnd) return gdi::window_dc_create(nullptr, false, false);
  Window* w = user::checked(hwnd);
  if (!w) return nullptr;
  if (w->cls && (w->cls->style & (CS_OWNDC | CS_CLASSDC))) {
    if (!w->own_dc) w->own_dc = gdi::window_dc_create(hwnd, false, true);
    return w->own_dc;
  }
  return gdi::window_dc_create(hwnd, false, false);
}

HDC GetWindowDC(HWND hwnd) {
  user::install_geometry_provider();
  if (!hwnd) return gdi::window_dc_create(nullptr, false, false);
  if (!user::checked(hwnd)) return nullptr;
  return gdi::window_dc_create(hwnd, true, false);
}

// Only DCX_WINDOW has an effect; the clip region and the other flags are ignored.
HDC GetDCEx(HWND hwnd, HRGN /*clip*/, DWORD flags) {
  return (flags & DCX_WINDOW) ? GetWindowDC(hwnd) : GetDC(hwnd);
}

int ReleaseDC(HWND /*hwnd*/, HDC hdc) { return gdi::window_dc_release(hdc) ? 1 : 0; }

// Moves the pixels, shifts the pending update, invalidates what was uncovered and then moves the
// children. The result is 0 for a bad window, otherwise a region kind.
int ScrollWindowEx(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clip, HRGN update,
                   LPRECT updated, UINT flags) {
  Window* w = user::checked(hwnd);
  if (!w) return 0;
  RECT box = user::client_box(w);
  RECT src = scroll ? *scroll : box;
  IntersectRect(&src, &src, &box);
  RECT lim = clip ? *clip : box;
  IntersectRect(&lim, &lim, &box);
  HDC hdc = GetDC(hwnd);
  RECT dc_updated{};
  ScrollDC(hdc, dx, dy, &src, &lim, nullptr, &dc_updated);
  ReleaseDC(hwnd, hdc);
  RECT moved = src;
  OffsetRect(&moved, dx, dy);
  IntersectRect(&moved, &moved, &lim);
  std::vector<RECT> uncovered;
  RECT area;
  IntersectRect(&area, &src, &lim);
  // Uncovered is what the moved pixels no longer fill. Scrolling a 100 by 100 client by dy = -10
  // leaves (0,90,100,100), a SIMPLEREGION; with dx = -10 as well, (90,0,100,90) is added and the
  // result is COMPLEXREGION.
  user::subtract(area, moved, uncovered);
  // The pending update region moves with the pixels.
  w = get(hwnd);
  // Must come before the uncovered strips are invalidated, or those would be shifted along too.
  for (RECT& r : w->update) OffsetRect(&r, dx, dy);
  RECT b = user::bounds(uncovered);
  if (flags & SW_INVALIDATE)
    for (const RECT& r : uncovered) user::invalidate(hwnd, &r, (flags & SW_ERASE) != 0, Children::Default);
  if ((flags & SW_SCROLLCHILDREN) && get(hwnd)) {
    // Moving a child can run window procedures, hence the copy and the new lookup of each child.
    for (HWND c : std::vector<HWND>(get(hwnd)->children)) {
      Window* cw = get(c);
      if (!cw) continue;
      SetWindowPos(c, nullptr, cw->rect.left + dx, cw->rect.top + dy, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
  }
  if (update) {
    // Reports just the strips uncovered by this scroll, not the update area that was pending
    // before.
    HRGN r = user::region_of(uncovered);
    CombineRgn(update, r, nullptr, RGN_COPY);
    DeleteObject(r);
  }
  if (updated) *updated = b;
  return uncovered.empty() ? NULLREGION : (uncovered.size() == 1 ? SIMPLEREGION : COMPLEXREGION);
}

BOOL ScrollWindow(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clip) {
  // Children move along only when the whole client area scrolls. NULLREGION is not 0, so a scroll
  // that uncovers nothing still counts as success.
  return ScrollWindowEx(hwnd, dx, dy, scroll, clip, nullptr, nullptr,
                        SW_INVALIDATE | SW_ERASE | (scroll ? 0 : SW_SCROLLCHILDREN)) != 0;
}

BOOL LockWindowUpdate(HWND /*hwnd*/) { return TRUE; }
