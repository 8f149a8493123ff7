// The layer's own connection to the X server named by DISPLAY, beside SDL's: it answers the
// screen's size before SDL's video starts and owns the clipboard selection. Opened through the
// dlopened Xlib table on first use, so that headless runs load nothing.
#pragma once

#include <X11/Xlib.h>

#include "display/xlib_api.h"

namespace display {

struct XConnection {
  const XlibApi* x = nullptr;
  Display* dpy = nullptr;
};

// The process's one connection (opened once; `dpy` null when DISPLAY is unset, Xlib is missing
// or the server does not answer).
const XConnection& x_connection();

}  // namespace display
