// The X screen's size and work area read through Xlib, as SDL's video would report them, without
// starting SDL.
#pragma once

#include <string>

#include "display/display.h"

namespace display {

// False, with the reason, when the X display does not open.
bool x_screen_info(ScreenInfo* screen, std::string* error);

}  // namespace display
