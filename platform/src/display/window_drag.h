// Moving and sizing a top-level window by its caption and frame through the window manager
// (_NET_WM_MOVERESIZE). A press there is handed to the manager only once the pointer moves past
// the drag distance, so that a click or a double click on the caption stays the layer's (a
// manager handed a press that is already released would keep the window on the pointer).
#pragma once

#include <win32/user.h>

#include <SDL.h>

namespace display {

// What a drag from a point the window answers `hit` for (WM_NCHITTEST) does: the caption moves
// (SDL_HITTEST_DRAGGABLE), the frame's edges and corners size a sizable window, and nothing
// happens elsewhere or while the window is maximised (SDL_HITTEST_NORMAL).
SDL_HitTestResult drag_kind(LRESULT hit, DWORD style);

// The back end's hooks, with screen coordinates of the pointer. A left press on `hwnd` (shown
// as `win`) may begin a drag; motion with the button held carries it on (true once the drag
// has been handed to the manager: the layer then sees the press ended); the release ends it.
void drag_press(SDL_Window* win, HWND hwnd, POINT at);
bool drag_motion(POINT at);
// Ends the drag; true when the release is the drag's own (the layer saw its press end already).
bool drag_release();

}  // namespace display
