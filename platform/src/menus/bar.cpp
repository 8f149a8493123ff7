// The menu bar in a window's non-client area: its items laid out in one row from the left
// (label width plus 8 pixels on each side, separators and bitmap items take no room), drawn in
// the menu colours with the '&' mnemonic underlined, and found under a point.
#include "menus/bar.h"

#include <win32/gdi.h>
#include <win32/testing.h>

namespace menus {
namespace {

// Measures the menu's labels to place the bar's items, and uses that one layout for painting,
// hit-testing and the test surface, so the item drawn and the item found under a point agree.
// Rectangles are relative to the window's top-left corner; screen coordinates are converted at the
// edges. Nothing is cached: layout measures the current menu on every call.
constexpr int kPad = 8;

// The item's flags (a popup entry's state word carries its item count above the low byte).
UINT flags_of(HMENU menu, int pos) {
  UINT state = GetMenuState(menu, static_cast<UINT>(pos), MF_BYPOSITION);
  // Without the mask, a submenu with one item would carry 0x100 from its count, which reads as
  // MF_OWNERDRAW and would cost the entry its width.
  return (state & MF_POPUP) ? (state & 0xFF) : state;
}

std::string label(HMENU menu, int pos) {
  char buf[512];
  int n = GetMenuStringA(menu, static_cast<UINT>(pos), buf, sizeof buf, MF_BYPOSITION);
  return std::string(buf, n > 0 ? static_cast<size_t>(n) : 0);
}

}  // namespace

std::vector<RECT> layout(HWND hwnd, const RECT& bar) {
  std::vector<RECT> out;
  HMENU menu = GetMenu(hwnd);
  int count = menu ? GetMenuItemCount(menu) : 0;
  if (count <= 0) return out;
  HDC dc = GetDC(nullptr);
  // The font must be the one draw selects, or the measured widths would not fit the painted text.
  HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  int x = bar.left;
  for (int i = 0; i < count; ++i) {
    UINT state = flags_of(menu, i);
    int w = 0;
    if (!(state & (MF_SEPARATOR | MF_BITMAP | MF_OWNERDRAW))) {
      std::string t = label(menu, i);
      RECT r{0, 0, 0, 0};
      DrawTextA(dc, t.c_str(), static_cast<int>(t.size()), &r, DT_SINGLELINE | DT_CALCRECT);
      // A label 30 pixels wide gives an item of 46.
      w = r.right - r.left + 2 * kPad;
    }
    // Items without width are still added, so an index in the result is also the menu position.
    out.push_back(RECT{x, bar.top, x + w, bar.bottom});
    x += w;
  }
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return out;
}

RECT bar_rect(HWND hwnd) {
  RECT wr, cr;
  GetWindowRect(hwnd, &wr);
  GetClientRect(hwnd, &cr);
  POINT origin{0, 0};
  ClientToScreen(hwnd, &origin);
  DWORD ex = static_cast<DWORD>(GetWindowLongA(hwnd, GWL_EXSTYLE));
  int edge = (ex & WS_EX_CLIENTEDGE) ? GetSystemMetrics(SM_CYEDGE) : (ex & WS_EX_STATICEDGE) ? GetSystemMetrics(SM_CYBORDER) : 0;
  // The border width is worked out from where the client area starts. With the window at 100,50,
  // the client origin at 106,94 and an edge of 2, frame is 4 and bottom is 42; a 19-pixel menu
  // then starts at 23. The right border is taken to be as wide as the left.
  int frame = origin.x - edge - wr.left;
  int bottom = origin.y - edge - wr.top;
  return RECT{frame, bottom - GetSystemMetrics(SM_CYMENU), (wr.right - wr.left) - frame, bottom};
}

void draw(HWND hwnd, HDC dc, const RECT& bar) {
  FillRect(dc, &bar, GetSysColorBrush(COLOR_MENU));
  HMENU menu = GetMenu(hwnd);
  std::vector<RECT> items = layout(hwnd, bar);
  // GetClipRgn copies into an existing region, so an empty one is made to receive the caller's
  // clip.
  HRGN clip = CreateRectRgn(0, 0, 0, 0);
  bool had_clip = GetClipRgn(dc, clip) == 1;
  IntersectClipRect(dc, bar.left, bar.top, bar.right, bar.bottom);
  int mode = SetBkMode(dc, TRANSPARENT);
  COLORREF old_color = GetTextColor(dc);
  HGDIOBJ old_font = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  for (size_t i = 0; i < items.size(); ++i) {
    RECT r = items[i];
    if (r.right <= r.left) continue;
    UINT state = flags_of(menu, static_cast<int>(i));
    bool hilite = (state & MF_HILITE) != 0;
    if (hilite) FillRect(dc, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
    // Grey wins over the highlight colour, so a disabled item stays grey even on a highlighted
    // background.
    SetTextColor(dc, GetSysColor((state & MF_GRAYED) ? COLOR_GRAYTEXT
                                 : hilite           ? COLOR_HIGHLIGHTTEXT
                                                    : COLOR_MENUTEXT));
    std::string t = label(menu, static_cast<int>(i));
    DrawTextA(dc, t.c_str(), static_cast<int>(t.size()), &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  }
  SelectObject(dc, old_font);
  SetTextColor(dc, old_color);
  SetBkMode(dc, mode);
  // A null region removes clipping, which restores a context that had none. The context takes a
  // copy, so the region can be deleted afterwards.
  SelectClipRgn(dc, had_clip ? clip : nullptr);
  DeleteObject(clip);
}

int item_at(HWND hwnd, POINT screen) {
  RECT wr;
  GetWindowRect(hwnd, &wr);
  POINT p{screen.x - wr.left, screen.y - wr.top};
  std::vector<RECT> items = layout(hwnd, bar_rect(hwnd));
  // PtInRect leaves out the right and bottom edges, so a shared border belongs to the item on its
  // right and items without width never match.
  for (size_t i = 0; i < items.size(); ++i)
    if (PtInRect(&items[i], p)) return static_cast<int>(i);
  return -1;
}

}  // namespace menus

std::vector<RECT> plat_test_menu_bar_items(HWND hwnd) {
  std::vector<RECT> out;
  if (!IsWindow(hwnd) || !GetMenu(hwnd)) return out;
  RECT wr;
  GetWindowRect(hwnd, &wr);
  for (RECT r : menus::layout(hwnd, menus::bar_rect(hwnd))) {
    OffsetRect(&r, wr.left, wr.top);
    out.push_back(r);
  }
  return out;
}
