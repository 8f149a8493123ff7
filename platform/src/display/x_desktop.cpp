// The desktop services' X connection: opened beside SDL's, on the same server, at start.
#include "display/x_desktop.h"

namespace display {
namespace {
Display* dpy = nullptr;
const XlibApi* api = nullptr;
}  // namespace

void x_desktop_start(bool x11) {
  if (!x11 || dpy) return;
  api = xlib_api();
  if (api) dpy = api->XOpenDisplay(nullptr);
  if (!dpy) api = nullptr;
}

Display* x_desktop_display() { return dpy; }
const XlibApi* x_desktop_api() { return api; }

}  // namespace display
