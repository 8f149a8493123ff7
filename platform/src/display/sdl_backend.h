// The SDL back end (X11 and Wayland through SDL2).
#pragma once

#include "display/display.h"

namespace display {

// Opens SDL's video; null (with the reason in `error`) when it does not start.
const Backend* sdl_start(ScreenInfo* screen, std::string* error);

}  // namespace display
