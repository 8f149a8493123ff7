// The test surface's view of window pixels: a window's client area or whole window as it stands
// on its top-level surface, and the whole screen composed from the top-level windows.
#include "dc.h"

#include <win32/testing.h>
#include <win32/user.h>

using namespace gdi;

namespace gdi {

SIZE window_area_size(DC& dc) {
  SIZE ext = window_dc_extent(dc);
  if (ext.cx <= 0 || ext.cy <= 0) {  // the window manager did not say: ask it the usual way
    RECT rc{0, 0, 0, 0};
    if (dc.whole_window) GetWindowRect(dc.hwnd, &rc);
    else GetClientRect(dc.hwnd, &rc);
    ext = SIZE{rc.right - rc.left, rc.bottom - rc.top};
  }
  return ext;
}

}  // namespace gdi

PlatPixels plat_test_window_pixels(HWND hwnd, bool whole_window) {
  HDC hdc = window_dc_create(hwnd, whole_window, false);
  auto dc = dc_of(hdc);
  PlatPixels out;
  const DC::Target* t = dc ? dc->target() : nullptr;
  if (t) {
    SIZE ext = window_area_size(*dc);
    if (ext.cx > 0 && ext.cy > 0) {
      out.width = ext.cx;
      out.height = ext.cy;
      out.px.assign((size_t)ext.cx * ext.cy, 0);
      for (int y = 0; y < ext.cy; y++)
        for (int x = 0; x < ext.cx; x++) {
          int sx = x + t->ox, sy = y + t->oy;
          if (t->surface->contains(sx, sy)) out.px[(size_t)y * ext.cx + x] = colorref_of(t->surface->get(sx, sy));
        }
    }
  }
  window_dc_destroy(hdc);
  return out;
}

PlatPixels plat_test_screen_pixels() {
  PlatPixels out;
  out.width = GetSystemMetrics(SM_CXSCREEN);
  out.height = GetSystemMetrics(SM_CYSCREEN);
  if (out.width <= 0 || out.height <= 0) return PlatPixels{};
  out.px.assign((size_t)out.width * out.height, GetSysColor(COLOR_DESKTOP));
  std::vector<HWND> all = plat_test_windows();
  for (auto it = all.rbegin(); it != all.rend(); ++it) {
    PlatWindowInfo info = plat_test_window_info(*it);
    if (info.parent || !info.visible) continue;
    PlatPixels win = plat_test_window_pixels(*it, true);
    for (int y = 0; y < win.height; y++)
      for (int x = 0; x < win.width; x++) {
        long long sx = (long long)info.window.left + x, sy = (long long)info.window.top + y;
        if (sx < 0 || sy < 0 || sx >= out.width || sy >= out.height) continue;
        out.px[(size_t)(sy * out.width + sx)] = win.at(x, y);
      }
  }
  return out;
}
