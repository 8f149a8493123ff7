// The menu bar of a top-level window: layout, drawing in the non-client paint, hit-testing.
#pragma once

#include <win32/user.h>

#include <vector>

namespace menus {
// The bar's rectangle in window coordinates (above the client area and its edge).
RECT bar_rect(HWND hwnd);
// Each item's rectangle within `bar` (window coordinates), in item order.
std::vector<RECT> layout(HWND hwnd, const RECT& bar);
void draw(HWND hwnd, HDC dc, const RECT& bar);
// The position of the bar item under a screen point, or -1.
int item_at(HWND hwnd, POINT screen);
}  // namespace menus
