// Pieces every predefined control shares: the per-window state table, notifications to the
// parent, the WM_CTLCOLOR* colour request, the control font, and client-area helpers.
#pragma once

#include <win32/gdi.h>
#include <win32/user.h>

#include <memory>
#include <string>
#include <unordered_map>

namespace controls {

// One state record per control window, created at WM_NCCREATE and dropped at WM_NCDESTROY.
// Handles are never reused, so a stale entry can never be mistaken for a live window.
template <class T>
class StateTable {
 public:
  T* get(HWND hwnd) const {
    auto it = map_.find(hwnd);
    return it == map_.end() ? nullptr : it->second.get();
  }
  T* create(HWND hwnd) {
    auto& slot = map_[hwnd];
    slot = std::make_unique<T>();
    return slot.get();
  }
  void erase(HWND hwnd) { map_.erase(hwnd); }
  void clear() { map_.clear(); }

 private:
  std::unordered_map<HWND, std::unique_ptr<T>> map_;
};

inline LONG style_of(HWND hwnd) { return GetWindowLongA(hwnd, GWL_STYLE); }

// WM_COMMAND(MAKEWPARAM(id, code), hwnd) sent to the parent; nothing for a parentless window.
void notify_parent(HWND hwnd, UINT code);

// Asks the parent for the colours of `msg` (WM_CTLCOLORBTN, ...EDIT, ...LISTBOX, ...STATIC):
// the DC first gets the default colours, the parent may change them and answer a brush; a null
// answer (or no parent) gives the default brush for that kind.
HBRUSH request_colors(HWND hwnd, HDC hdc, UINT msg);
// The defaults DefWindowProc gives for a WM_CTLCOLOR* message: sets the DC's text and
// background colours and returns the system brush.
HBRUSH default_ctl_colors(HDC hdc, UINT msg);

// The font a control draws with: its WM_SETFONT font, else the stock system font.
HFONT font_or_system(HFONT font);

// Client size as a RECT at 0,0.
RECT client_rect(HWND hwnd);

// Text of the window (WM_GETTEXT through the window's current procedure).
std::string window_text(HWND hwnd);

// WM_PAINT: BeginPaint, `draw(hdc)`, EndPaint.
template <class Draw>
void paint_client(HWND hwnd, Draw&& draw) {
  PAINTSTRUCT ps;
  HDC hdc = BeginPaint(hwnd, &ps);
  if (hdc) draw(hdc);
  EndPaint(hwnd, &ps);
}

// WM_SETTEXT of a control that shows its window text: stores it and repaints.
LRESULT set_text_and_redraw(HWND hwnd, WPARAM wp, LPARAM lp);

// WM_SETFONT: keeps the font in `slot`, repaints when lParam asks for it.
void set_font(HWND hwnd, HFONT* slot, WPARAM wp, LPARAM lp);

// Lines a WM_MOUSEWHEEL delta scrolls (positive: towards the top), whole notches only.
int wheel_lines(WPARAM wp);

// Average character height of `font` for item and line heights.
int font_height(HDC hdc, HFONT font);

}  // namespace controls
