// The SDL back end (X11 and Wayland through SDL2).
#pragma once

#include "display/display.h"

namespace display {

// Opens SDL's video; null (with the reason in `error`) when it does not start.
const Backend* sdl_start(ScreenInfo* screen, std::string* error);
// The same back end with SDL's video not started yet: it starts when the first window is shown
// or the clipboard needs the screen. When it then fails, one line on standard error and the
// program goes on without a display.
const Backend* sdl_deferred();
// Starts the deferred back end's video now, for a service that needs the screen before any
// window is shown (a tray icon); false when it does not start.
bool sdl_video_ready();

}  // namespace display
