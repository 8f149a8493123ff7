// Device contexts: creation and deletion, window DCs for USER, attributes, SelectObject,
// SaveDC/RestoreDC, GetDeviceCaps and the output target of each DC.
#include "dc.h"

#include "handle_slot.h"
#include "paint.h"

#include <algorithm>

namespace gdi {

namespace {

// Keeps the device contexts and works out on which surface and within which clip each one draws.
// Calls look a DC up by its handle and ask DC::target(), which caches surface, origin and clip; a
// global version number, raised when geometry changes, makes window DCs ask the registered
// provider again on their next use. SaveDC pushes a DC's current state and RestoreDC brings it
// back. A bitmap records the DC it is selected in, so code that swaps bitmaps or drops a DC must
// keep that mark and the cached target in step.
struct DcGlobals {
  WindowGeometryFn provider = nullptr;
  unsigned version = 1;
  int screen_w = 1024, screen_h = 768;
  std::unique_ptr<Surface> screen;
};

DcGlobals& g() {
  static DcGlobals d;
  return d;
}

// Gives up this DC's hold on its bitmaps, in the current state and in the saved ones; a mark left
// behind would stop SelectObject from putting the bitmap into another DC. The DC is left without
// its selected objects, so callers unregister it next.
void deselect_all(DC& dc) {
  if (dc.st.bitmap && dc.st.bitmap->selected_in == dc.handle) dc.st.bitmap->selected_in = nullptr;
  for (DcState& s : dc.saved)
    if (s.bitmap && s.bitmap->selected_in == dc.handle) s.bitmap->selected_in = nullptr;
  dc.st = DcState{};
  dc.saved.clear();
}

// kind must be set beforehand. A memory DC gets a bitmap here, which SelectObject relies on when
// it reads the old bitmap's handle.
void init_state(DC& dc) {
  dc.st.pen = std::static_pointer_cast<Pen>(stock(BLACK_PEN));
  dc.st.brush = std::static_pointer_cast<Brush>(stock(WHITE_BRUSH));
  dc.st.font = std::static_pointer_cast<Font>(stock(SYSTEM_FONT));
  dc.st.palette = std::static_pointer_cast<Palette>(stock(DEFAULT_PALETTE));
  if (dc.kind == DcKind::Memory) dc.st.bitmap = default_bitmap();
}

}  // namespace

DC::~DC() = default;

unsigned geometry_version() { return g().version; }

Surface* screen_surface() {
  auto& d = g();
  if (!d.screen) d.screen = std::make_unique<Surface>(d.screen_w, d.screen_h, 32, 0x008080);
  return d.screen.get();
}

bool DC::mono() const { return kind == DcKind::Memory && st.bitmap && st.bitmap->surf->bpp == 1; }
int DC::bits_pixel() const { return mono() ? 1 : kind == DcKind::Memory ? 32 : screen_bpp(); }

Region DC::visible_area() {
  const Target* t = target();
  return t ? t->clip : Region{};
}

// Works in two cached layers: base_ is the surface cut to the visible area and paint region, and
// target_.clip is base_ cut to the clip region in st. The pointer returned refers to the DC's own
// member, so it must not outlive the DC, and a later call may change what it shows.
const DC::Target* DC::target() {
  if (kind == DcKind::Window && geometry_seen_ != g().version) base_valid_ = false;
  if (!base_valid_) {
    target_ = Target{};
    base_ = Region{};
    // Set before the lookup, so that a window without a surface is remembered too and gives null
    // without asking the provider again until something invalidates it.
    base_valid_ = true;
    clip_valid_ = false;
    if (kind == DcKind::Memory) {
      target_.surface = st.bitmap ? st.bitmap->surf.get() : nullptr;
      if (target_.surface) base_ = Region::rect(0, 0, target_.surface->width, target_.surface->height);
    } else if (kind == DcKind::Screen) {
      target_.surface = screen_surface();
      base_ = Region::rect(0, 0, target_.surface->width, target_.surface->height);
    } else {
      // Noted before the provider runs: a geometry_changed() from inside that call then still
      // forces a fresh lookup next time.
      geometry_seen_ = g().version;
      WindowGeometry geo;
      if (g().provider && g().provider(hwnd, whole_window, &geo) && geo.surface) {
        target_.surface = geo.surface;
        target_.ox = geo.origin.x;
        target_.oy = geo.origin.y;
        // Visible rectangles arrive in surface coordinates and are shifted to the DC's own: with
        // the origin at (10, 30), the rectangle (10, 30, 110, 80) becomes (0, 0, 100, 50).
        base_ = Region::from_rects(geo.visible) & Region::rect(0, 0, geo.surface->width, geo.surface->height);
        base_.offset(-target_.ox, -target_.oy);
      }
    }
    // The paint region is in DC coordinates, so it can be applied only after the shift above.
    if (paint) base_ = base_ & *paint;
  }
  if (!target_.surface) return nullptr;
  if (!clip_valid_) {
    clip_valid_ = true;
    target_.clip = st.clip ? base_ & *st.clip : base_;
    target_.box = target_.clip.box();
    target_.simple = target_.clip.complexity() == SIMPLEREGION;
  }
  if (kind == DcKind::Window) {
    const RECT& b = target_.box;
    // Each call marks the whole clip box, moved back to surface coordinates, whether or not the
    // caller goes on to draw.
    surface_mark_dirty(target_.surface, RECT{b.left + target_.ox, b.top + target_.oy,
                                             b.right + target_.ox, b.bottom + target_.oy});
  }
  return &target_;
}

SIZE window_dc_extent(DC& dc) {
  WindowGeometry geo;
  if (dc.kind != DcKind::Window || !g().provider || !g().provider(dc.hwnd, dc.whole_window, &geo)) return SIZE{0, 0};
  return geo.extent;
}

std::shared_ptr<DC> dc_of(HDC hdc) { return lookup_as<DC>((HGDIOBJ)hdc, OBJ_DC); }

// ---- bridge -------------------------------------------------------------------------------------

void set_window_geometry_provider(WindowGeometryFn fn) {
  g().provider = fn;
  g().version++;
}
void geometry_changed() { g().version++; }

void set_screen_size(int width, int height) {
  auto& d = g();
  // Within what a surface can hold, so that the metrics match the screen surface made later.
  d.screen_w = std::clamp(width, 1, 1 << 15);
  d.screen_h = std::clamp(height, 1, 1 << 15);
  if (d.screen) d.screen->resize(d.screen_w, d.screen_h, 0x008080);
  d.version++;
}

HDC window_dc_create(HWND hwnd, bool whole_window, bool persistent) {
  auto dc = std::make_shared<DC>(hwnd ? DcKind::Window : DcKind::Screen);
  dc->hwnd = hwnd;
  dc->whole_window = whole_window;
  dc->persistent = persistent;
  init_state(*dc);
  return (HDC)register_object(dc);
}

BOOL window_dc_release(HDC hdc) {
  auto dc = dc_of(hdc);
  if (!dc || dc->kind == DcKind::Memory) return FALSE;
  if (!dc->persistent) {
    deselect_all(*dc);
    unregister_object((HGDIOBJ)hdc);
  }
  return TRUE;
}

void window_dc_destroy(HDC hdc) {
  auto dc = dc_of(hdc);
  if (!dc || dc->kind == DcKind::Memory) return;
  deselect_all(*dc);
  unregister_object((HGDIOBJ)hdc);
}

HWND window_dc_window(HDC hdc) {
  auto dc = dc_of(hdc);
  return dc ? dc->hwnd : nullptr;
}

void dc_set_paint_region(HDC hdc, HRGN rgn) {
  auto dc = dc_of(hdc);
  if (!dc) return;
  if (!rgn) {
    dc->paint.reset();
  } else if (auto r = lookup_as<RegionObj>((HGDIOBJ)rgn, OBJ_REGION)) {
    dc->paint = r->rgn;
  }
  // paint is folded into base_, so the cached target has to be worked out again.
  dc->invalidate_target();
}

void reset() {
  // Objects go before the screen surface because screen DCs cache a bare pointer to it.
  objects_reset();
  auto& d = g();
  d.screen.reset();
  d.screen_w = 1024;
  d.screen_h = 768;
  set_screen_bpp(32);
  d.version++;
}

}  // namespace gdi

using namespace gdi;

// ---- DC creation --------------------------------------------------------------------------------

HDC CreateCompatibleDC(HDC hdc) {
  // hdc is only checked; the new DC starts on the default bitmap whatever hdc refers to, and null
  // is accepted.
  if (hdc && !dc_of(hdc)) return nullptr;
  auto dc = std::make_shared<DC>(DcKind::Memory);
  init_state(*dc);
  return (HDC)register_object(dc);
}

HDC CreateDCA(LPCSTR driver, LPCSTR, LPCSTR, const void*) {
  if (!driver || std::string_view(driver) != "DISPLAY") return nullptr;
  return window_dc_create(nullptr, false, false);
}

BOOL DeleteDC(HDC hdc) {
  auto dc = dc_of(hdc);
  if (!dc) return FALSE;
  if (dc->kind == DcKind::Window && dc->persistent) return FALSE;  // a window's own DC goes with it
  deselect_all(*dc);
  unregister_object((HGDIOBJ)hdc);
  return TRUE;
}

HWND WindowFromDC(HDC hdc) { return window_dc_window(hdc); }
BOOL GdiFlush(void) { return TRUE; }

int SaveDC(HDC hdc) {
  auto dc = dc_of(hdc);
  if (!dc) return 0;
  // The copy shares ownership of the selected objects. The depth returned is the level RestoreDC
  // takes, so 0 is left to mean failure.
  dc->saved.push_back(dc->st);
  return (int)dc->saved.size();
}

BOOL RestoreDC(HDC hdc, int saved) {
  auto dc = dc_of(hdc);
  if (!dc) return FALSE;
  int n = (int)dc->saved.size();
  // A negative number counts back from the top: with 3 states saved, -1 gives level 3 and -3 level
  // 1, while 0 and -4 both come out as 0 and are refused.
  int level = saved < 0 ? n + saved + 1 : saved;
  if (level < 1 || level > n) return FALSE;
  // A copy, since the refusal below must leave the saved stack whole.
  DcState st = dc->saved[level - 1];
  if (st.bitmap != dc->st.bitmap) {
    // The saved bitmap may have been selected into another DC since SaveDC, and a bitmap that is
    // not stock belongs to one at a time.
    if (st.bitmap && st.bitmap->selected_in && st.bitmap->selected_in != hdc) return FALSE;
    if (dc->st.bitmap && dc->st.bitmap->selected_in == hdc) dc->st.bitmap->selected_in = nullptr;
    if (st.bitmap && !st.bitmap->stock) st.bitmap->selected_in = hdc;
  }
  dc->st = std::move(st);
  // Drops the restored level and those saved after it: going back to level 1 of 3 leaves none.
  dc->saved.resize(level - 1);
  dc->invalidate_target();
  return TRUE;
}

int GetDeviceCaps(HDC hdc, int index) {
  auto dc = dc_of(hdc);
  if (!dc) return 0;
  // The screen's size, without making its surface (a 3 MB picture nothing may draw on).
  const int sw = g().screen_w, sh = g().screen_h;
  switch (index) {
    case DRIVERVERSION: return 0x4000;
    case TECHNOLOGY: return DT_RASDISPLAY;
    case HORZRES: return sw;
    case VERTRES: return sh;
    // Millimetres at 96 pixels per inch, as 25.4 / 96 equals 254 / 960: 1024 pixels give 270.
    case HORZSIZE: return sw * 254 / 960;
    case VERTSIZE: return sh * 254 / 960;
    case BITSPIXEL: return dc->bits_pixel();
    case PLANES: return 1;
    case NUMBRUSHES:
    case NUMPENS:
    case NUMCOLORS: return -1;
    case NUMFONTS: return 0;
    case RASTERCAPS:
      return RC_BITBLT | RC_DI_BITMAP | RC_DIBTODEV | RC_STRETCHBLT | RC_STRETCHDIB |
             (dc->bits_pixel() == 8 ? RC_PALETTE : 0);
    case LOGPIXELSX:
    case LOGPIXELSY: return 96;
    case SIZEPALETTE: return dc->bits_pixel() == 8 ? 256 : 0;
    case NUMRESERVED: return dc->bits_pixel() == 8 ? 20 : 0;
    case COLORRES: return 24;
    default: return 0;
  }
}

// ---- selection ----------------------------------------------------------------------------------

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ obj) {
  auto dc = dc_of(hdc);
  if (!dc) return nullptr;
  auto o = lookup(obj);
  if (!o) return nullptr;
  switch (o->type) {
    case OBJ_PEN:
    case OBJ_EXTPEN: {
      HGDIOBJ prev = dc->st.pen->handle;
      dc->st.pen = std::static_pointer_cast<Pen>(o);
      return prev;
    }
    case OBJ_BRUSH: {
      HGDIOBJ prev = dc->st.brush->handle;
      dc->st.brush = std::static_pointer_cast<Brush>(o);
      return prev;
    }
    case OBJ_FONT: {
      HGDIOBJ prev = dc->st.font->handle;
      dc->st.font = std::static_pointer_cast<Font>(o);
      return prev;
    }
    case OBJ_BITMAP: {
      if (dc->kind != DcKind::Memory) return nullptr;
      auto bm = std::static_pointer_cast<Bitmap>(o);
      if (bm == dc->st.bitmap) return obj;
      if (bm->selected_in && bm->selected_in != hdc) return nullptr;  // already in another DC
      HGDIOBJ prev = dc->st.bitmap->handle;
      if (dc->st.bitmap->selected_in == hdc) dc->st.bitmap->selected_in = nullptr;
      dc->st.bitmap = bm;
      // Stock bitmaps carry no mark, so several DCs can hold one at the same time.
      if (!bm->stock) bm->selected_in = hdc;
      dc->invalidate_target();
      return prev;
    }
    case OBJ_REGION: {
      // A region is applied as the clip rather than held, so the result is a region type code and
      // not a previous object.
      int r = SelectClipRgn(hdc, (HRGN)obj);
      return (HGDIOBJ)(intptr_t)r;
    }
    default: return nullptr;
  }
}

HGDIOBJ GetCurrentObject(HDC hdc, UINT type) {
  auto dc = dc_of(hdc);
  if (!dc) return nullptr;
  switch (type) {
    case OBJ_PEN:
    case OBJ_EXTPEN: return dc->st.pen->handle;
    case OBJ_BRUSH: return dc->st.brush->handle;
    case OBJ_FONT: return dc->st.font->handle;
    case OBJ_PAL: return dc->st.palette->handle;
    case OBJ_BITMAP: return dc->st.bitmap ? dc->st.bitmap->handle : nullptr;
    default: return nullptr;
  }
}

// ---- attributes ---------------------------------------------------------------------------------

namespace {

// Returns the old value, or fail when the handle is no DC or ok refuses the value, which then
// stays unset. The cached target is not dropped, so use it only for attributes that target() does
// not read.
template <class T, class Check>
T set_attr(HDC hdc, T DcState::*field, T value, T fail, Check ok) {
  auto dc = dc_of(hdc);
  if (!dc || !ok(value)) return fail;
  T prev = dc->st.*field;
  dc->st.*field = value;
  return prev;
}

template <class T>
T get_attr(HDC hdc, T DcState::*field, T fail) {
  auto dc = dc_of(hdc);
  return dc ? dc->st.*field : fail;
}

constexpr auto any = [](auto) { return true; };

bool set_point(HDC hdc, POINT DcState::*field, int x, int y, LPPOINT old, bool relative) {
  auto dc = dc_of(hdc);
  if (!dc) return false;
  if (old) *old = dc->st.*field;
  POINT& p = dc->st.*field;
  // origins stay within half the coordinate range so that their difference cannot overflow
  auto half = [](long long v) { return (LONG)std::clamp<long long>(v, -kCoordLimit / 2, kCoordLimit / 2); };
  // The sum is formed in 64 bits before it is clamped. target() reads none of these origins, so
  // its cache stays valid.
  p = relative ? POINT{half((long long)p.x + x), half((long long)p.y + y)} : POINT{half(x), half(y)};
  return true;
}

bool get_point(HDC hdc, POINT DcState::*field, LPPOINT out) {
  auto dc = dc_of(hdc);
  if (!dc || !out) return false;
  *out = dc->st.*field;
  return true;
}

}  // namespace

int SetBkMode(HDC hdc, int mode) {
  return set_attr(hdc, &DcState::bk_mode, mode, 0, [](int m) { return m == OPAQUE || m == TRANSPARENT; });
}
int GetBkMode(HDC hdc) { return get_attr(hdc, &DcState::bk_mode, 0); }
COLORREF SetBkColor(HDC hdc, COLORREF c) { return set_attr(hdc, &DcState::bk_color, c, (COLORREF)CLR_INVALID, any); }
COLORREF GetBkColor(HDC hdc) { return get_attr(hdc, &DcState::bk_color, (COLORREF)CLR_INVALID); }
COLORREF SetTextColor(HDC hdc, COLORREF c) { return set_attr(hdc, &DcState::text_color, c, (COLORREF)CLR_INVALID, any); }
COLORREF GetTextColor(HDC hdc) { return get_attr(hdc, &DcState::text_color, (COLORREF)CLR_INVALID); }
COLORREF SetDCBrushColor(HDC hdc, COLORREF c) {
  return set_attr(hdc, &DcState::dc_brush_color, c, (COLORREF)CLR_INVALID, any);
}
COLORREF SetDCPenColor(HDC hdc, COLORREF c) {
  return set_attr(hdc, &DcState::dc_pen_color, c, (COLORREF)CLR_INVALID, any);
}
// The ROP2 codes run from 1 to 16 without gaps, so a range check suffices and 0 stays free as the
// failure value.
int SetROP2(HDC hdc, int rop2) {
  return set_attr(hdc, &DcState::rop2, rop2, 0, [](int r) { return r >= R2_BLACK && r <= R2_WHITE; });
}
int GetROP2(HDC hdc) { return get_attr(hdc, &DcState::rop2, 0); }
// Failure is GDI_ERROR because 0 is a valid alignment (TA_LEFT with TA_TOP).
UINT SetTextAlign(HDC hdc, UINT a) { return set_attr(hdc, &DcState::text_align, a, (UINT)GDI_ERROR, any); }
UINT GetTextAlign(HDC hdc) { return get_attr(hdc, &DcState::text_align, (UINT)GDI_ERROR); }
int SetStretchBltMode(HDC hdc, int m) {
  return set_attr(hdc, &DcState::stretch_mode, m, 0, [](int v) { return v >= BLACKONWHITE && v <= HALFTONE; });
}
int GetStretchBltMode(HDC hdc) { return get_attr(hdc, &DcState::stretch_mode, 0); }
int SetPolyFillMode(HDC hdc, int m) {
  return set_attr(hdc, &DcState::poly_fill, m, 0, [](int v) { return v == ALTERNATE || v == WINDING; });
}
int GetPolyFillMode(HDC hdc) { return get_attr(hdc, &DcState::poly_fill, 0); }
int SetArcDirection(HDC hdc, int d) {
  return set_attr(hdc, &DcState::arc_dir, d, 0,
                  [](int v) { return v == AD_COUNTERCLOCKWISE || v == AD_CLOCKWISE; });
}
int GetArcDirection(HDC hdc) { return get_attr(hdc, &DcState::arc_dir, 0); }

BOOL SetBrushOrgEx(HDC hdc, int x, int y, LPPOINT old) { return set_point(hdc, &DcState::brush_org, x, y, old, false); }
BOOL GetBrushOrgEx(HDC hdc, LPPOINT out) { return get_point(hdc, &DcState::brush_org, out); }
BOOL SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT old) { return set_point(hdc, &DcState::vp_org, x, y, old, false); }
BOOL GetViewportOrgEx(HDC hdc, LPPOINT out) { return get_point(hdc, &DcState::vp_org, out); }
BOOL OffsetViewportOrgEx(HDC hdc, int dx, int dy, LPPOINT old) {
  return set_point(hdc, &DcState::vp_org, dx, dy, old, true);
}
BOOL SetWindowOrgEx(HDC hdc, int x, int y, LPPOINT old) { return set_point(hdc, &DcState::win_org, x, y, old, false); }
BOOL GetWindowOrgEx(HDC hdc, LPPOINT out) { return get_point(hdc, &DcState::win_org, out); }

BOOL GetDCOrgEx(HDC hdc, LPPOINT out) {
  auto dc = dc_of(hdc);
  if (!dc || !out) return FALSE;
  // The origin is a position on the top-level surface; memory and screen DCs, and a window without
  // a surface, give (0, 0).
  const DC::Target* t = dc->target();
  *out = t ? POINT{t->ox, t->oy} : POINT{0, 0};
  return TRUE;
}
