// The desktop services' own connection to the X server SDL uses, for what SDL does not offer.
#pragma once

#include "display/xlib_api.h"

namespace display {

// Opens the connection once, when SDL runs on X11 (`x11`); later calls pass false.
void x_desktop_start(bool x11);
// The connection and its table; null when SDL is not on X11 or the server cannot be reached.
Display* x_desktop_display();
const XlibApi* x_desktop_api();

}  // namespace display
