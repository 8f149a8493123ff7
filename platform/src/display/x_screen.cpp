// Reading the X screen's size and work area.
#include "display/x_screen.h"

#include <X11/Xatom.h>

#include <algorithm>
#include <cstdlib>

#include "display/x_display.h"

namespace display {
namespace {

// The window manager's work area of the first desktop (_NET_WORKAREA), clipped to the screen;
// the whole screen when there is none.
RECT work_area(const XConnection& c, Window root, int width, int height) {
  RECT whole{0, 0, width, height};
  // True looks the atom up without creating it; None means that no client has ever named it on
  // this server, so the property cannot exist.
  Atom name = c.x->XInternAtom(c.dpy, "_NET_WORKAREA", True);
  if (name == None) return whole;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  RECT r = whole;
  // Reads four 32-bit items from the start: x, y, width and height of the first desktop. Those of
  // further desktops follow and are left unread.
  if (c.x->XGetWindowProperty(c.dpy, root, name, 0, 4, False, XA_CARDINAL, &type, &format, &count, &after,
                              &data) == Success &&
      type == XA_CARDINAL && format == 32 && count >= 4 && data) {
    const long* v = reinterpret_cast<const long*>(data);
    // Position and size become corners: 0, 27, 1920, 1053 gives the rectangle 0, 27, 1920, 1080.
    RECT w{static_cast<LONG>(v[0]), static_cast<LONG>(v[1]), static_cast<LONG>(v[0] + v[2]),
           static_cast<LONG>(v[1] + v[3])};
    RECT both{std::max(w.left, whole.left), std::max(w.top, whole.top), std::min(w.right, whole.right),
              std::min(w.bottom, whole.bottom)};
    // An area wholly off the screen clips to nothing, and the whole screen is kept instead.
    if (both.right > both.left && both.bottom > both.top) r = both;
  }
  if (data) c.x->XFree(data);
  return r;
}

}  // namespace

bool x_screen_info(ScreenInfo* screen, std::string* error) {
  std::string why;
  // Asked for separately because x_connection shows a missing Xlib only as a null dpy, without the
  // reason.
  if (!xlib_api(&why)) {
    *error = why;
    return false;
  }
  const XConnection& c = x_connection();
  if (!c.dpy) {
    const char* name = std::getenv("DISPLAY");
    *error = std::string("cannot open the X display ") + (name ? name : "");
    return false;
  }
  int n = c.x->XDefaultScreen(c.dpy);
  int width = c.x->XDisplayWidth(c.dpy, n), height = c.x->XDisplayHeight(c.dpy, n);
  if (width <= 0 || height <= 0) {
    *error = "the X screen has no size";
    return false;
  }
  // Written only after the checks, so a failure leaves the caller's ScreenInfo untouched.
  screen->width = width;
  screen->height = height;
  screen->work = work_area(c, c.x->XRootWindow(c.dpy, n), width, height);
  return true;
}

}  // namespace display
