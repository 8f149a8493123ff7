// The pure mappings between the layer and SDL: SDL scan codes to virtual keys, a surface's changed areas to the rectangles presented, and
// the text encodings (the layer's Windows-1252, SDL's UTF-8).
#pragma once

#include <win32/user.h>

#include <SDL.h>

#include <string>
#include <vector>

namespace display {

// The virtual key of a key at `scancode` (its position: the layer's layout gives its
// character), 0 for a key the layer does not know. `numlock` chooses between the keypad's
// digits and its navigation keys.
UINT vk_of_scancode(SDL_Scancode scancode, bool numlock);

// The rectangles to present: the changed areas clipped to what both the surface and the
// screen window hold, empty ones dropped, overlapping ones merged, at most `max_rects`
// (past that, their bounding box).
std::vector<SDL_Rect> present_rects(const std::vector<RECT>& dirty, int surface_w, int surface_h,
                                    int window_w, int window_h, size_t max_rects = 16);

// Characters without a Windows-1252 form become '?'; malformed bytes too.
std::string cp1252_of_utf8(const std::string& text);

}  // namespace display
