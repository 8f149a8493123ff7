// Opening the layer's own X connection.
#include "display/x_display.h"

#include <cstdlib>

namespace display {
namespace {
// A request on a window that has just gone (a reply to a requestor that closed) is a race the
// program loses nothing by; Xlib's default handler would end the process.
int ignore_x_error(Display*, XErrorEvent*) { return 0; }
}  // namespace

const XConnection& x_connection() {
  static const XConnection c = [] {
    XConnection r;
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name) return r;
    r.x = xlib_api();
    if (!r.x) return r;
    r.dpy = r.x->XOpenDisplay(name);
    if (r.dpy) r.x->XSetErrorHandler(ignore_x_error);
    return r;
  }();
  return c;
}

}  // namespace display
