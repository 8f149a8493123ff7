// Popup menus on the screen: one window of class "#32768" per open level, drawn in the menu
// colours (highlight under the pointer, grey for disabled items, a check mark, an arrow for
// submenus, accelerators after a tab right-aligned), and the loop that takes the mouse and the
// keyboard while the menu is open. Input the menu takes never reaches other windows.
#include "menus/popup.h"

#include <win32/gdi.h>

#include "user/input.h"
#include "user/window.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <string>
#include <vector>

namespace menus {
namespace {

constexpr const char* kClass = "#32768";
constexpr int kCheckColumn = 18, kArrowColumn = 16, kSeparator = 9;

struct Row {
  std::string text, accel;
  UINT flags = 0;  // MF_* state and kind
  UINT id = 0;
  HMENU sub = nullptr;
  int top = 0, bottom = 0;  // client coordinates
  bool plain() const { return !(flags & (MF_SEPARATOR | MF_POPUP)); }
  bool enabled() const { return !(flags & (MF_GRAYED | MF_DISABLED | MF_SEPARATOR)); }
};

struct Level {
  HMENU menu = nullptr;
  HWND hwnd = nullptr;
  std::vector<Row> rows;
  int hot = -1;
  RECT rect{};  // screen
};

HFONT menu_font() { return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)); }

std::vector<Row> rows_of(HMENU menu, int* width, int* height) {
  std::vector<Row> rows;
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, menu_font());
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  const int item_h = tm.tmHeight + 6;
  int y = 3, text_w = 0, accel_w = 0;
  int count = GetMenuItemCount(menu);
  for (int i = 0; i < count; ++i) {
    Row r;
    UINT state = GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
    r.sub = GetSubMenu(menu, i);
    r.flags = r.sub ? ((state & 0xFF) | MF_POPUP) : state;
    r.id = r.sub ? 0 : GetMenuItemID(menu, i);
    char buf[512];
    int n = GetMenuStringA(menu, static_cast<UINT>(i), buf, sizeof buf, MF_BYPOSITION);
    std::string label(buf, n > 0 ? static_cast<size_t>(n) : 0);
    if (size_t tab = label.find('\t'); tab != std::string::npos) {
      r.accel = label.substr(tab + 1);
      label.resize(tab);
    }
    r.text = label;
    if (r.flags & (MF_BITMAP | MF_OWNERDRAW)) r.flags |= MF_GRAYED;  // drawn as a blank entry
    r.top = y;
    y += (r.flags & MF_SEPARATOR) ? kSeparator : item_h;
    r.bottom = y;
    RECT t{0, 0, 0, 0};
    DrawTextA(dc, r.text.c_str(), static_cast<int>(r.text.size()), &t, DT_SINGLELINE | DT_CALCRECT);
    text_w = std::max(text_w, static_cast<int>(t.right));
    if (!r.accel.empty()) {
      RECT a{0, 0, 0, 0};
      DrawTextA(dc, r.accel.c_str(), static_cast<int>(r.accel.size()), &a, DT_SINGLELINE | DT_CALCRECT | DT_NOPREFIX);
      accel_w = std::max(accel_w, static_cast<int>(a.right) + 12);
    }
    rows.push_back(std::move(r));
  }
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  *width = 3 + kCheckColumn + text_w + accel_w + kArrowColumn + 3;
  *height = y + 3;
  return rows;
}

void draw_check(HDC dc, int x, int cy) {
  for (int d = 0; d < 2; ++d) {
    MoveToEx(dc, x, cy - 1 + d, nullptr);
    LineTo(dc, x + 3, cy + 2 + d);
    LineTo(dc, x + 9, cy - 4 + d);
  }
}

void draw_arrow(HDC dc, int x, int cy) {
  for (int i = 0; i < 4; ++i) {
    MoveToEx(dc, x + i, cy - 3 + i, nullptr);
    LineTo(dc, x + i, cy + 4 - i);
  }
}

void paint(HWND hwnd, const Level& lv) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  RECT all;
  GetClientRect(hwnd, &all);
  FillRect(dc, &all, GetSysColorBrush(COLOR_MENU));
  DrawEdge(dc, &all, EDGE_RAISED, BF_RECT);
  HGDIOBJ font = SelectObject(dc, menu_font());
  SetBkMode(dc, TRANSPARENT);
  for (int i = 0; i < static_cast<int>(lv.rows.size()); ++i) {
    const Row& r = lv.rows[i];
    RECT row{3, r.top, all.right - 3, r.bottom};
    if (r.flags & MF_SEPARATOR) {
      int y = (r.top + r.bottom) / 2 - 1;
      RECT dark{row.left + 1, y, row.right - 1, y + 1}, light{row.left + 1, y + 1, row.right - 1, y + 2};
      FillRect(dc, &dark, GetSysColorBrush(COLOR_BTNSHADOW));
      FillRect(dc, &light, GetSysColorBrush(COLOR_BTNHIGHLIGHT));
      continue;
    }
    bool hot = i == lv.hot;
    if (hot) FillRect(dc, &row, GetSysColorBrush(COLOR_HIGHLIGHT));
    COLORREF ink = GetSysColor(!r.enabled() ? COLOR_GRAYTEXT : hot ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT);
    SetTextColor(dc, ink);
    HPEN pen = CreatePen(PS_SOLID, 1, ink);
    HGDIOBJ old_pen = SelectObject(dc, pen);
    int cy = (r.top + r.bottom) / 2;
    if (r.flags & MF_CHECKED) draw_check(dc, row.left + 4, cy);
    if (r.flags & MF_POPUP) draw_arrow(dc, row.right - 10, cy);
    SelectObject(dc, old_pen);
    DeleteObject(pen);
    RECT text{row.left + kCheckColumn, r.top, row.right - kArrowColumn, r.bottom};
    DrawTextA(dc, r.text.c_str(), static_cast<int>(r.text.size()), &text, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
    if (!r.accel.empty())
      DrawTextA(dc, r.accel.c_str(), static_cast<int>(r.accel.size()), &text,
                DT_SINGLELINE | DT_VCENTER | DT_RIGHT | DT_NOPREFIX);
  }
  SelectObject(dc, font);
  EndPaint(hwnd, &ps);
}

LRESULT CALLBACK popup_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  auto* lv = reinterpret_cast<Level*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  switch (msg) {
    case WM_PAINT:
      if (lv) {
        paint(hwnd, *lv);
        return 0;
      }
      break;
    case WM_MOUSEACTIVATE:
      return MA_NOACTIVATE;
    case WM_ERASEBKGND:
      return 1;
    default:
      break;
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}

bool register_class() {
  WNDCLASSA wc{};
  if (GetClassInfoA(nullptr, kClass, &wc)) return true;
  wc.style = CS_SAVEBITS;
  wc.lpfnWndProc = popup_proc;
  wc.lpszClassName = kClass;
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  return RegisterClassA(&wc) != 0;
}

// Places a w x h menu at `at` on the work area: flipped left of `flip_x` or moved up rather
// than cut off, and kept within the area. The sums are made within the layer's coordinate range.
POINT place(POINT at, int w, int h, int flip_x) {
  RECT work;
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  const auto coord = [](long long v) { return std::clamp<long long>(v, -user::kCoordLimit, user::kCoordLimit); };
  long long x = coord(at.x), y = coord(at.y), fx = coord(flip_x);
  if (x + w > work.right) x = fx - w;
  x = std::max<long long>(std::min<long long>(x, static_cast<long long>(work.right) - w), work.left);
  y = std::max<long long>(std::min<long long>(y, static_cast<long long>(work.bottom) - h), work.top);
  return POINT{static_cast<LONG>(x), static_cast<LONG>(y)};
}

// The mnemonic of a label: the character after its first single '&', lower case; 0 for none.
int mnemonic_of(const std::string& t) {
  for (size_t k = 0; k + 1 < t.size(); ++k) {
    if (t[k] != '&') continue;
    if (t[k + 1] == '&') {
      ++k;
      continue;
    }
    return std::tolower(static_cast<unsigned char>(t[k + 1]));
  }
  return 0;
}

class Tracker {
 public:
  Tracker(HWND owner, const BarEntries* bar) : owner_(owner), bar_(bar) {}
  ~Tracker() {
    while (!levels_.empty()) close_last();
  }

  bool open(HMENU menu, POINT at, int flip_x) {
    auto lv = std::make_unique<Level>();
    lv->menu = menu;
    int w = 0, h = 0;
    lv->rows = rows_of(menu, &w, &h);
    if (lv->rows.empty()) return false;
    at = place(at, w, h, flip_x);
    lv->rect = RECT{at.x, at.y, at.x + w, at.y + h};
    lv->hwnd = CreateWindowExA(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, kClass, "", WS_POPUP, at.x, at.y, w, h,
                               owner_, nullptr, nullptr, nullptr);
    if (!lv->hwnd) return false;
    SetWindowLongPtrA(lv->hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(lv.get()));
    ShowWindow(lv->hwnd, SW_SHOWNOACTIVATE);
    UpdateWindow(lv->hwnd);
    levels_.push_back(std::move(lv));
    return true;
  }

  void select_first() { step(1); }

  // Runs until a choice, a cancel or a move to another bar entry.
  Tracked run() {
    if (levels_.empty()) return {};
    HWND first = levels_.front()->hwnd;
    SetCapture(first);
    while (!done_) {
      MSG m;
      BOOL got = GetMessageA(&m, nullptr, 0, 0);
      if (got <= 0) {
        if (got == 0) PostQuitMessage(static_cast<int>(m.wParam));  // for the caller's loop
        break;
      }
      if (is_mouse(m.message)) {
        mouse(m.message, m.pt);
      } else if (m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN) {
        TranslateMessage(&m);
        key(static_cast<UINT>(m.wParam), m.lParam);
      } else if (m.message == WM_CHAR || m.message == WM_SYSCHAR) {
        mnemonic(static_cast<int>(m.wParam));
      } else if (m.message != WM_KEYUP && m.message != WM_SYSKEYUP) {
        DispatchMessageA(&m);
      }
      // The window closed, or the capture went elsewhere (WM_CANCELMODE, another program took
      // the screen's focus): the menu closes choosing nothing.
      if (!IsWindow(owner_) || GetCapture() != first) break;
    }
    if (GetCapture() == first) ReleaseCapture();
    while (!levels_.empty()) close_last();
    // A press outside every menu goes on to where it was made.
    if (pass_on_) user::inject_mouse(pass_on_, pass_button_, pass_at_, 0);
    return Tracked{choice_, next_entry_, by_key_};
  }

 private:
  static bool is_mouse(UINT m) {
    return (m >= WM_MOUSEMOVE && m <= WM_MBUTTONDBLCLK) || (m >= WM_NCMOUSEMOVE && m <= WM_NCMBUTTONDBLCLK) ||
           m == WM_MOUSEWHEEL;
  }

  void close_last() {
    std::unique_ptr<Level> lv = std::move(levels_.back());
    levels_.pop_back();
    if (IsWindow(lv->hwnd)) {
      SetWindowLongPtrA(lv->hwnd, GWLP_USERDATA, 0);
      DestroyWindow(lv->hwnd);
    }
  }

  void set_hot(size_t level, int row) {
    Level& lv = *levels_[level];
    while (levels_.size() > level + 1 && (row < 0 || lv.rows[row].sub != levels_.back()->menu)) close_last();
    if (lv.hot == row) return;
    lv.hot = row;
    InvalidateRect(lv.hwnd, nullptr, FALSE);
  }

  // Opens the submenu of the hot row of `level`; false when it has none. From the keyboard
  // its first row is highlighted.
  bool open_sub(size_t level, bool select_first = false) {
    Level& lv = *levels_[level];
    if (lv.hot < 0) return false;
    const Row& r = lv.rows[lv.hot];
    if (!(r.flags & MF_POPUP) || !r.enabled()) return false;
    if (levels_.size() > level + 1) return true;
    // The capture stays with the first level; the new one is only drawn.
    if (!open(r.sub, POINT{lv.rect.right - 3, lv.rect.top + r.top - 3}, lv.rect.left + 3)) return false;
    if (select_first) step(1);
    return true;
  }

  // The bar entry under a screen point, or -1.
  int bar_entry_at(POINT pt) const {
    if (!bar_) return -1;
    for (size_t k = 0; k < bar_->items.size(); ++k)
      if (PtInRect(&bar_->items[k], pt)) return static_cast<int>(k);
    return -1;
  }

  // The next entry of the bar with a menu, `dir` steps along (wrapping); false when none.
  bool move_along_bar(int dir) {
    if (!bar_ || bar_->items.empty()) return false;
    int n = static_cast<int>(bar_->opens.size());
    for (int k = 1; k < n; ++k) {
      int i = ((bar_->current + dir * k) % n + n) % n;
      if (bar_->opens[static_cast<size_t>(i)]) {
        next_entry_ = i;
        by_key_ = done_ = true;
        return true;
      }
    }
    return false;
  }

  // The deepest open level under a screen point and the row there (-1 between rows).
  bool under(POINT pt, size_t* level, int* row) const {
    for (size_t i = levels_.size(); i-- > 0;) {
      const Level& lv = *levels_[i];
      if (!PtInRect(&lv.rect, pt)) continue;
      *level = i;
      *row = -1;
      int y = pt.y - lv.rect.top;
      for (int k = 0; k < static_cast<int>(lv.rows.size()); ++k)
        if (y >= lv.rows[k].top && y < lv.rows[k].bottom && !(lv.rows[k].flags & MF_SEPARATOR)) *row = k;
      return true;
    }
    return false;
  }

  void mouse(UINT msg, POINT pt) {
    size_t level = 0;
    int row = -1;
    bool inside = under(pt, &level, &row);
    const int entry = inside ? -1 : bar_entry_at(pt);
    switch (msg) {
      case WM_MOUSEMOVE:
      case WM_NCMOUSEMOVE:
        if (inside) {
          set_hot(level, row);
          open_sub(level);
        } else if (entry >= 0 && entry != bar_->current && bar_->opens[static_cast<size_t>(entry)]) {
          next_entry_ = entry;  // hovering another entry of the bar opens its menu
          done_ = true;
        }
        return;
      case WM_LBUTTONDOWN:
      case WM_RBUTTONDOWN:
      case WM_MBUTTONDOWN:
      case WM_NCLBUTTONDOWN:
      case WM_NCRBUTTONDOWN:
        if (inside) return;
        if (msg == WM_NCLBUTTONDOWN) msg = WM_LBUTTONDOWN;
        if (msg == WM_NCRBUTTONDOWN) msg = WM_RBUTTONDOWN;
        done_ = true;  // a press outside closes the menu, choosing nothing
        if (entry >= 0) {
          // On the bar: its own entry closes the menu, another one opens that entry's.
          if (entry != bar_->current && bar_->opens[static_cast<size_t>(entry)]) next_entry_ = entry;
          return;
        }
        pass_on_ = msg;
        pass_button_ = msg == WM_LBUTTONDOWN ? 0 : msg == WM_RBUTTONDOWN ? 1 : 2;
        pass_at_ = pt;
        return;
      case WM_LBUTTONUP:
      case WM_RBUTTONUP:
      case WM_NCLBUTTONUP:
      case WM_NCRBUTTONUP:
        if (inside && row >= 0) choose(level, row);
        return;
      default:
        return;
    }
  }

  void choose(size_t level, int row, bool select_first = false) {
    const Row& r = levels_[level]->rows[row];
    if (!r.enabled()) return;
    if (r.flags & MF_POPUP) {
      set_hot(level, row);
      open_sub(level, select_first);
      return;
    }
    choice_ = r.id;
    done_ = true;
  }

  void step(int dir) {
    Level& lv = *levels_.back();
    int n = static_cast<int>(lv.rows.size());
    for (int k = 1; k <= n; ++k) {
      int i = ((lv.hot < 0 ? (dir > 0 ? -1 : 0) : lv.hot) + dir * k + n * 2) % n;
      if (!(lv.rows[i].flags & MF_SEPARATOR)) {
        set_hot(levels_.size() - 1, i);
        return;
      }
    }
  }

  // Escape and Left close the deepest submenu; at the first level Escape closes the menu and
  // Left moves to the bar's previous entry. Right opens the highlighted submenu, or moves to
  // the bar's next entry.
  void key(UINT vk, LPARAM lp) {
    size_t last = levels_.size() - 1;
    switch (vk) {
      case VK_ESCAPE:
      case VK_LEFT:
        if (levels_.size() > 1) {
          close_last();
          InvalidateRect(levels_.back()->hwnd, nullptr, FALSE);
        } else if (vk == VK_ESCAPE) {
          done_ = true;
        } else {
          move_along_bar(-1);
        }
        return;
      case VK_MENU:
      case VK_F10:
        if (!(lp & (1L << 30))) done_ = true;  // a held Alt repeating leaves the menu open
        return;
      case VK_UP: step(-1); return;
      case VK_DOWN: step(1); return;
      case VK_RIGHT:
        if (!open_sub(last, true)) move_along_bar(1);
        return;
      case VK_RETURN:
      case VK_SPACE:
        if (levels_[last]->hot >= 0) choose(last, levels_[last]->hot, true);
        return;
      default:
        return;
    }
  }

  // A character typed in the menu picks the row of the deepest level whose mnemonic it is;
  // with several such rows it moves the highlight to the next of them.
  void mnemonic(int ch) {
    if (ch <= 0 || ch > 255) return;
    ch = std::tolower(ch);
    size_t last = levels_.size() - 1;
    Level& lv = *levels_[last];
    std::vector<int> rows;
    for (int i = 0; i < static_cast<int>(lv.rows.size()); ++i)
      if (lv.rows[i].enabled() && mnemonic_of(lv.rows[i].text) == ch) rows.push_back(i);
    if (rows.empty()) return;
    if (rows.size() == 1) {
      choose(last, rows.front(), true);
      return;
    }
    auto next = std::upper_bound(rows.begin(), rows.end(), lv.hot);
    set_hot(last, next == rows.end() ? rows.front() : *next);
  }

  HWND owner_;
  const BarEntries* bar_;
  std::vector<std::unique_ptr<Level>> levels_;
  UINT choice_ = 0;
  int next_entry_ = -1;
  bool by_key_ = false;
  bool done_ = false;
  UINT pass_on_ = 0;  // the press to deliver once the menu is closed
  int pass_button_ = 0;
  POINT pass_at_{};
};

}  // namespace

Tracked track_on_screen(HMENU menu, HWND owner, POINT at, const BarEntries* bar, bool select_first) {
  if (!IsMenu(menu) || !register_class()) return {};
  Tracker t(owner, bar);
  if (!t.open(menu, at, at.x)) return {};
  if (select_first) t.select_first();
  return t.run();
}

}  // namespace menus
