// What the back end needs to know of SDL's own X11 connection.
#pragma once

struct SDL_Window;

namespace display {

// The file descriptor of the X connection SDL shows `win` through; -1 when it is not on X11.
int sdl_x11_fd(SDL_Window* win);

}  // namespace display
