// Dispatch of the back end's desktop hooks to the services that answer them.
#include "display/desktop.h"

#include "display/display.h"
#include "display/sdl_api.h"
#include "display/x_desktop.h"

#include <win32/gdi.h>
#include <win32/user.h>

#include <cstring>

namespace display {
namespace {
const SdlApi* table = nullptr;  // set when the back end starts
// Checked anew on each call, so these services stop once the back end is lost or the clock is
// virtual, even though `table` stays set.
const SdlApi* live() { return table && on_screen() ? table : nullptr; }
}  // namespace

const SdlApi* desktop_sdl() { return live(); }

void desktop_start(const SdlApi* sdl) {
  table = sdl;
  const char* driver = sdl->SDL_GetCurrentVideoDriver();
  // SDL gives a null driver name when no video driver is running; that counts as not X.
  x_desktop_start(driver && std::strcmp(driver, "x11") == 0);
  keymap_update();
}

void desktop_present() {
  if (const SdlApi* sdl = live()) cursor_present(*sdl);
}

bool desktop_event(const SDL_Event& ev) {
  const SdlApi* sdl = live();
  if (!sdl) return false;
  switch (ev.type) {
    case SDL_DROPBEGIN:
    case SDL_DROPFILE:
    case SDL_DROPTEXT:
    case SDL_DROPCOMPLETE:
      // SDL_DROPTEXT comes here too: drop_event gathers nothing from it but still frees its
      // string.
      drop_event(*sdl, ev);
      return true;
    case SDL_KEYMAPCHANGED:
      keymap_update();
      return true;
    default:
      return tray_event(*sdl, ev);
  }
}

std::vector<uint32_t> bitmap_pixels(HBITMAP bitmap, int w, int h) {
  std::vector<uint32_t> px(static_cast<size_t>(w) * h);
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = w;
  // A negative height asks for the top row first; a positive one would give the rows bottom up.
  bi.bmiHeader.biHeight = -h;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  HDC dc = GetDC(nullptr);
  int rows = GetDIBits(dc, bitmap, 0, static_cast<UINT>(h), px.data(), &bi, DIB_RGB_COLORS);
  ReleaseDC(nullptr, dc);
  // A partial read counts as a failure, so callers need only test for an empty vector.
  if (rows != h) px.clear();
  // The top byte of a 32-bit BI_RGB pixel has no defined meaning; clearing it lets colour_cursor
  // compare a pixel with 0 to find black.
  for (uint32_t& p : px) p &= 0x00FFFFFF;
  return px;
}

bool pointer_get(POINT* at) {
  const SdlApi* sdl = live();
  if (!sdl) return false;
  // SDL's global state can lag behind the server outside its windows: ask the server.
  if (Display* d = x_desktop_display()) {
    const XlibApi* x = x_desktop_api();
    Window root, child;
    int rx, ry, wx, wy;
    unsigned int mask;
    // This fails when the pointer is on another X screen; SDL's own state then answers below.
    if (x->XQueryPointer(d, x->XDefaultRootWindow(d), &root, &child, &rx, &ry, &wx, &wy, &mask)) {
      *at = POINT{rx, ry};
      return true;
    }
  }
  int x = 0, y = 0;
  sdl->SDL_GetGlobalMouseState(&x, &y);
  *at = POINT{x, y};
  return true;
}

bool pointer_warp(int x, int y) {
  const SdlApi* sdl = live();
  if (!sdl) return false;
  return sdl->SDL_WarpMouseGlobal(x, y) == 0;
}

}  // namespace display
