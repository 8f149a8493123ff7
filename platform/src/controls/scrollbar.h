// Window scroll bars (SB_HORZ, SB_VERT): the model behind Get/SetScrollInfo and friends, and the
// user actions on a bar (arrows, trough, thumb drag) as the messages they produce.
#pragma once

#include <win32/user.h>

#include "scroll_model.h"

namespace controls {

// The model of a window's bar, or null when the window has none (no style bit, no info set).
const ScrollModel* scrollbar_model(HWND hwnd, int bar);

// Draws the window's bars at once, or only the one named (SB_HORZ, SB_VERT); the client area is
// left alone.
void scrollbar_redraw(HWND hwnd, int bar = SB_BOTH);

// User actions: each sends the WM_HSCROLL/WM_VSCROLL sequence a real bar sends. False when the
// window or bar does not exist or the bar is disabled.
bool scrollbar_arrow(HWND hwnd, int bar, bool forward, int repeats);
bool scrollbar_page(HWND hwnd, int bar, bool forward);
bool scrollbar_drag(HWND hwnd, int bar, const int* positions, int count);

}  // namespace controls
