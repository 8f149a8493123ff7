// The screen's pointer, for GetCursorPos and SetCursorPos.
#pragma once

#include <win32/types.h>

namespace display {

// The screen's pointer in screen coordinates; false when no screen shows the program.
bool pointer_get(POINT* at);
// Moves the screen's pointer; false when no screen shows the program.
bool pointer_warp(int x, int y);

}  // namespace display
