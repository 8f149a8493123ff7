// Shared control helpers: notifications, colour requests, fonts and client geometry.
#include "common.h"

#include <vector>

namespace controls {

void notify_parent(HWND hwnd, UINT code) {
  HWND parent = GetParent(hwnd);
  if (!parent) return;
  const int id = GetDlgCtrlID(hwnd);
  // SendMessageA returns only after the parent has handled the notification, so the parent's
  // handler runs inside this call and may already have changed the control when it returns.
  SendMessageA(parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), code),
               reinterpret_cast<LPARAM>(hwnd));
}

HBRUSH default_ctl_colors(HDC hdc, UINT msg) {
  switch (msg) {
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
      SetTextColor(hdc, GetSysColor(COLOR_WINDOWTEXT));
      SetBkColor(hdc, GetSysColor(COLOR_WINDOW));
      return GetSysColorBrush(COLOR_WINDOW);
    case WM_CTLCOLORSCROLLBAR:
      SetTextColor(hdc, GetSysColor(COLOR_WINDOWTEXT));
      SetBkColor(hdc, GetSysColor(COLOR_SCROLLBAR));
      return GetSysColorBrush(COLOR_SCROLLBAR);
    default:
      SetTextColor(hdc, GetSysColor(COLOR_BTNTEXT));
      SetBkColor(hdc, GetSysColor(COLOR_BTNFACE));
      return GetSysColorBrush(COLOR_BTNFACE);
  }
}

HBRUSH request_colors(HWND hwnd, HDC hdc, UINT msg) {
  HBRUSH def = default_ctl_colors(hdc, msg);
  HWND parent = GetParent(hwnd);
  if (!parent) return def;
  auto answer = reinterpret_cast<HBRUSH>(
      SendMessageA(parent, msg, reinterpret_cast<WPARAM>(hdc), reinterpret_cast<LPARAM>(hwnd)));
  return answer ? answer : def;
}

HFONT font_or_system(HFONT font) {
  return font ? font : static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
}

RECT client_rect(HWND hwnd) {
  RECT rc{0, 0, 0, 0};
  GetClientRect(hwnd, &rc);
  return rc;
}

std::string window_text(HWND hwnd) {
  const int n = static_cast<int>(SendMessageA(hwnd, WM_GETTEXTLENGTH, 0, 0));
  if (n <= 0) return {};
  // The extra byte is for the terminator that WM_GETTEXT writes, because its size argument counts
  // that byte while WM_GETTEXTLENGTH does not.
  std::vector<char> buf(static_cast<size_t>(n) + 1, '\0');
  const int got = static_cast<int>(
      SendMessageA(hwnd, WM_GETTEXT, buf.size(), reinterpret_cast<LPARAM>(buf.data())));
  // The count that was actually copied sets the length, since the window's procedure may hand over
  // less than it announced.
  return std::string(buf.data(), got < 0 ? 0 : static_cast<size_t>(got));
}

LRESULT set_text_and_redraw(HWND hwnd, WPARAM wp, LPARAM lp) {
  const LRESULT r = DefWindowProcA(hwnd, WM_SETTEXT, wp, lp);
  InvalidateRect(hwnd, nullptr, TRUE);
  return r;
}

void set_font(HWND hwnd, HFONT* slot, WPARAM wp, LPARAM lp) {
  *slot = reinterpret_cast<HFONT>(wp);
  // The low word of lParam is the redraw flag.
  if (LOWORD(static_cast<DWORD_PTR>(lp))) InvalidateRect(hwnd, nullptr, TRUE);
}

int wheel_lines(WPARAM wp) {
  // Stays at 3 if the system setting can't be read.
  UINT per_notch = 3;
  SystemParametersInfoA(SPI_GETWHEELSCROLLLINES, 0, &per_notch, 0);
  // Dividing before multiplying drops partial notches: at 3 lines per notch a delta of 240 gives
  // 6, -120 gives -3 and 60 gives 0.
  return GET_WHEEL_DELTA_WPARAM(wp) / WHEEL_DELTA * static_cast<int>(per_notch);
}

int font_height(HDC hdc, HFONT font) {
  HGDIOBJ old = SelectObject(hdc, font_or_system(font));
  TEXTMETRICA tm{};
  GetTextMetricsA(hdc, &tm);
  // The caller's font goes back into the DC, so measuring leaves no trace and the control's font
  // isn't left selected.
  SelectObject(hdc, old);
  return tm.tmHeight > 0 ? tm.tmHeight : 16;
}

}  // namespace controls
