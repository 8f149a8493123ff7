// What the back end needs of SDL's own X11 connection.
#pragma once

#include <win32/types.h>

struct SDL_Window;

namespace display {

// The file descriptor of the X connection SDL shows `win` through; -1 when it is not on X11.
int sdl_x11_fd(SDL_Window* win);

// Hands the pointer to the window manager for a move (direction 8) or a size (0-7, clockwise
// from the top left corner) of `win`, the left button held since `from` (screen coordinates):
// _NET_WM_MOVERESIZE. False when `win` is not on X11 or no window manager runs.
bool sdl_x11_moveresize(SDL_Window* win, int direction, POINT from);

// Puts `win` above its siblings without asking the window manager to activate it (SDL's raise
// sends _NET_ACTIVE_WINDOW, which moves the focus). False when `win` is not on X11.
bool sdl_x11_restack(SDL_Window* win);

}  // namespace display
