// The interface between the window manager (USER) and GDI: USER owns the window tree and tells
// GDI, for a window or client DC, which top-level surface it draws on, where the DC's origin lies
// on it and which part of it is visible; GDI owns surfaces, DC objects and all drawing.
#pragma once

#include <win32/gdi.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace gdi {

// A 32-bit pixel buffer (0x00RRGGBB per pixel) owned by a top-level window. Its pixels persist
// between paints; resizing keeps the overlapping top-left part and fills new area with `fill`.
struct Surface;
Surface* surface_create(int width, int height, COLORREF fill);
void surface_resize(Surface* s, int width, int height, COLORREF fill);
void surface_destroy(Surface* s);
int surface_width(const Surface* s);
int surface_height(const Surface* s);
// Row-major pixels, width * height entries, 0x00RRGGBB.
const uint32_t* surface_pixels(const Surface* s);
// Owns a window's surface. The deleter only frees the pixels (it tells no DC), so a window still
// alive at exit frees its surface whatever order the tables go in; surface_destroy is the call
// while the program runs.
struct SurfaceFree {
  void operator()(Surface* s) const;
};
using SurfacePtr = std::unique_ptr<Surface, SurfaceFree>;
// What the display shows of a surface: every drawing on a window DC marks the area it may
// change (its clip box); whoever writes pixels another way marks them too. The display takes
// the list when it presents (surface coordinates, clipped to the surface).
void surface_mark_dirty(Surface* s, const RECT& rc);
std::vector<RECT> surface_take_dirty(Surface* s);

// What USER answers for a window DC. Coordinates are surface coordinates.
struct WindowGeometry {
  Surface* surface = nullptr;  // null: the window has nothing to draw on (destroyed, no surface)
  POINT origin{0, 0};          // where the DC's (0, 0) lies on the surface
  std::vector<RECT> visible;   // the visible area: rectangles (overlaps allowed), already
                               // honouring WS_CLIPCHILDREN/WS_CLIPSIBLINGS, hidden windows, ...
  SIZE extent{0, 0};           // size of the DC's area (client area or whole window), used to
                               // read a window's pixels back
};
// USER registers the function that computes the geometry of a window's DC: the client area
// (whole_window false) or the whole window including the non-client area (true). It returns
// false for a window that no longer exists. A null hwnd is never asked (the screen DC is GDI's).
using WindowGeometryFn = bool (*)(HWND hwnd, bool whole_window, WindowGeometry* out);
void set_window_geometry_provider(WindowGeometryFn fn);
// USER calls this after anything that can change some window DC's geometry (move, resize,
// show/hide, z-order, style, destroy); window DCs recompute their geometry lazily afterwards.
void geometry_changed();

// Window DCs. `persistent` is for CS_OWNDC/CS_CLASSDC windows: one DC whose state outlives
// ReleaseDC. A null hwnd gives a DC on the screen (GetDC(NULL)).
HDC window_dc_create(HWND hwnd, bool whole_window, bool persistent);
// ReleaseDC: a non-persistent window DC is deleted; a persistent one keeps its state.
// FALSE for anything that is not a window DC.
BOOL window_dc_release(HDC hdc);
// Deletes a window DC whatever its kind (a CS_OWNDC window is destroyed).
void window_dc_destroy(HDC hdc);
// The window a window DC belongs to, or null.
HWND window_dc_window(HDC hdc);
// BeginPaint/EndPaint: restricts the DC's output to `rgn` (DC coordinates; copied), on top of
// the visible area and independent of SelectClipRgn. A null region lifts the restriction.
void dc_set_paint_region(HDC hdc, HRGN rgn);
// The screen size the screen DC and GetDeviceCaps(HORZRES/VERTRES) report (1024x768 default).
void set_screen_size(int width, int height);

// Test support: resets every GDI object, DC and surface counter to the initial state.
void reset();

}  // namespace gdi
