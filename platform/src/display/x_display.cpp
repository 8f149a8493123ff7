// Opening the layer's own X connection.
#include "display/x_display.h"

#include <sys/socket.h>

#include <csignal>
#include <cstdlib>

#include "display/display.h"

namespace display {
namespace {
// A request on a window that has just gone (a reply to a requestor that closed) is a race the
// program loses nothing by; Xlib's default handler would end the process.
int ignore_x_error(Display*, XErrorEvent*) { return 0; }
// A lost server ends the program with a clear line rather than Xlib's text, SDL's video started
// or not.
int x_connection_lost(Display*) { display_gone("the X display went away"); }
}  // namespace

const XConnection& x_connection() {
  static const XConnection c = [] {
    XConnection r;
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name) return r;
    r.x = xlib_api();
    if (!r.x) return r;
    r.dpy = r.x->XOpenDisplay(name);
    if (!r.dpy) return r;
    r.x->XSetErrorHandler(ignore_x_error);
    r.x->XSetIOErrorHandler(x_connection_lost);
    // A write to a server that has gone would raise SIGPIPE and end the process with no word;
    // ignored, the write fails and the lost connection is reported as above.
    std::signal(SIGPIPE, SIG_IGN);
    return r;
  }();
  return c;
}

bool x_server_gone() {
  const XConnection& c = x_connection();
  char byte;
  return c.dpy && recv(c.x->XConnectionNumber(c.dpy), &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
}

}  // namespace display
