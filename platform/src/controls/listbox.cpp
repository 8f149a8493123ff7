// The LISTBOX class (also the list window of a combo box): items with data, single, extended
// and multiple selection, mouse and keyboard selection, scrolling and painting. Programmatic
// selection is silent; user selection notifies the parent (LBS_NOTIFY) or the owning combo.
#include <algorithm>
#include <cstring>
#include <optional>
#include <strings.h>

#include "common.h"
#include "kernel/codepage.h"
#include "list_link.h"
#include "procs.h"

namespace controls {
namespace {

// Keeps rows, selection and scroll position per window and turns messages into changes of that
// state. listbox_proc looks up the window's ListBox, created at WM_NCCREATE and erased at
// WM_NCDESTROY, handles input and painting, and passes messages it has no case for to
// on_interface, which answers LB_* requests without notifying anyone. Mouse and keyboard input
// goes through mouse_select and key_move and is reported by user_event, which may run the parent's
// code. Single selection lives in cur, multiple selection in the items' flags. A change of row
// count, row height or window size must end in set_top or update_bar, so that top and the scroll
// bar stay in step.
struct Item {
  std::string text;
  ULONG_PTR data = 0;
  // Counts just with LBS_EXTENDEDSEL or LBS_MULTIPLESEL; a single-selection list goes by
  // ListBox::cur and leaves this flag unread.
  bool selected = false;
};

// State of one list window. In cur, -1 means no selection, while caret and anchor rest at 0 when
// the list is empty, so they need a valid() check before they index items.
struct ListBox {
  std::vector<Item> items;
  int cur = -1;  // single selection
  // Row the keyboard acts from; it can differ from the selected rows in a multiple-selection list.
  int caret = 0;
  // Fixed end of a Shift or drag range; the other end is the row being clicked or moved to.
  int anchor = 0;
  // Index of the first row drawn. set_top keeps it within 0 and max_top.
  int top = 0;
  int item_height = 0;  // 0: the font's height
  HFONT font = nullptr;
  bool focused = false;
  bool mouse_down = false;
  // Set at button down and read at button up, because the double-click is reported after the
  // release.
  bool double_click = false;
  // Owning combo, or null for a standalone list. When set, events go to the combo, and the list
  // neither takes the focus on a click nor draws a focus rectangle.
  HWND combo = nullptr;
  codepage::CharAssembler typed;  // a character arriving byte by byte
};

StateTable<ListBox> g_lists;

bool multi(HWND hwnd) { return (style_of(hwnd) & (LBS_EXTENDEDSEL | LBS_MULTIPLESEL)) != 0; }
bool extended(HWND hwnd) { return (style_of(hwnd) & LBS_EXTENDEDSEL) != 0; }
int count(const ListBox* l) { return static_cast<int>(l->items.size()); }
bool valid(const ListBox* l, int i) { return i >= 0 && i < count(l); }

// An explicit LB_SETITEMHEIGHT value wins; otherwise the height is measured from the font on each
// call, so a new font takes effect without a cached value to refresh.
int item_height(HWND hwnd, const ListBox* l) {
  if (l->item_height > 0) return l->item_height;
  HDC hdc = GetDC(hwnd);
  // The fallback of 16 keeps a usable divisor for page_items and item_at when no DC can be had.
  const int h = hdc ? font_height(hdc, l->font) : 16;
  if (hdc) ReleaseDC(hwnd, hdc);
  return h;
}

// Counts whole rows only: a client height of 100 with 16-pixel rows gives 6. The minimum of 1
// keeps paging and ensure_visible working in a window shorter than one row.
int page_items(HWND hwnd, const ListBox* l) {
  return std::max(1, static_cast<int>(client_rect(hwnd).bottom) / item_height(hwnd, l));
}

// Last top index that still fills the page: 20 rows with 6 per page give 14. A list that fits
// entirely gives 0.
int max_top(HWND hwnd, const ListBox* l) { return std::max(0, count(l) - page_items(hwnd, l)); }

// Copies the row count, page size and top into the vertical bar. With 20 rows and a page of 6 the
// range is 0 to 19, and the bar's own limit, 19 - (6 - 1) = 14, equals max_top.
void update_bar(HWND hwnd, const ListBox* l) {
  if (!(style_of(hwnd) & WS_VSCROLL)) return;
  SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL, 0, 0, 0, 0, 0};
  si.nMax = std::max(0, count(l) - 1);
  si.nPage = static_cast<UINT>(page_items(hwnd, l));
  si.nPos = l->top;
  SetScrollInfo(hwnd, SB_VERT, &si, TRUE);
}

// Callers may pass any index, since it is clamped here. Passing the current top is how they
// re-clamp after the row count, font, row height or window size has changed.
void set_top(HWND hwnd, ListBox* l, int top) {
  l->top = std::clamp(top, 0, max_top(hwnd, l));
  update_bar(hwnd, l);
  InvalidateRect(hwnd, nullptr, TRUE);
}

// Scrolls as little as possible. With top 2 and a page of 6, row 10 lies below the view, so top
// becomes 10 - 6 + 1 = 5 and row 10 is the last whole row shown.
void ensure_visible(HWND hwnd, ListBox* l, int i) {
  if (!valid(l, i)) return;
  const int page = page_items(hwnd, l);
  if (i < l->top)
    set_top(hwnd, l, i);
  else if (i >= l->top + page)
    set_top(hwnd, l, i - page + 1);
}

bool is_selected(HWND hwnd, const ListBox* l, int i) {
  if (!valid(l, i)) return false;
  return multi(hwnd) ? l->items[static_cast<size_t>(i)].selected : i == l->cur;
}

// Maps a client y to a row, or -1 above the client area or past the last item. With top 3 and
// 16-pixel rows, y = 40 gives 3 + 2 = 5.
int item_at(HWND hwnd, const ListBox* l, int y) {
  if (y < 0) return -1;
  const int i = l->top + y / item_height(hwnd, l);
  return valid(l, i) ? i : -1;
}

int insert_at(HWND hwnd, ListBox* l, int index, const char* s) {
  // An index of -1 or one out of range means append. LB_INSERTSTRING rejects the other bad values
  // before it gets here.
  if (index < 0 || index > count(l)) index = count(l);
  Item item;
  item.text = s ? s : "";
  l->items.insert(l->items.begin() + index, std::move(item));
  // Keeps cur on the same item when a row goes in at or before it: with cur 2, an insert at 1
  // makes it 3. No selection stays -1, because index is at least 0 by now.
  if (l->cur >= index) ++l->cur;
  // The item is already in, so a count above 1 means the list was not empty before. The first item
  // ever added must leave caret and anchor at 0, or they would point past the end.
  if (l->caret >= index && count(l) > 1) ++l->caret;
  if (l->anchor >= index && count(l) > 1) ++l->anchor;
  update_bar(hwnd, l);
  InvalidateRect(hwnd, nullptr, TRUE);
  return index;
}

// Finds the first row that sorts after the text, ignoring case. Equal texts are passed over, so a
// duplicate lands behind the ones already there. The scan relies on the rows being in order.
int sorted_position(const ListBox* l, const char* s) {
  const char* t = s ? s : "";
  int i = 0;
  while (i < count(l) && strcasecmp(l->items[static_cast<size_t>(i)].text.c_str(), t) <= 0) ++i;
  return i;
}

// Searches circularly, ignoring case, beginning after start and testing start itself last. With 5
// rows and start 3 the order is 4, 0, 1, 2, 3. Without exact, s needs to match just the beginning
// of a row.
int find(const ListBox* l, int start, const char* s, bool exact) {
  const int n = count(l);
  if (n == 0 || !s) return LB_ERR;
  const size_t len = std::strlen(s);
  // A start of -1 or out of range becomes -1, so the first row tested is (-1 + 1) % n = 0.
  const int from = (start < -1 || start >= n) ? -1 : start;
  for (int k = 1; k <= n; ++k) {
    const int i = (from + k) % n;
    const std::string& t = l->items[static_cast<size_t>(i)].text;
    if (exact ? strcasecmp(t.c_str(), s) == 0 : strncasecmp(t.c_str(), s, len) == 0) return i;
  }
  return LB_ERR;
}

// Makes i the sole selection in either mode. An invalid i clears the selection and leaves the
// caret where it was.
void select_only(HWND hwnd, ListBox* l, int i) {
  if (multi(hwnd)) {
    for (auto& it : l->items) it.selected = false;
    if (valid(l, i)) l->items[static_cast<size_t>(i)].selected = true;
  } else {
    l->cur = valid(l, i) ? i : -1;
  }
  if (valid(l, i)) l->caret = i;
}

// Selects the rows from a to b inclusive, in either order. With keep, rows outside the range
// retain their state; without it they are deselected, which lets a shrinking drag release rows it
// had covered.
void select_range(ListBox* l, int a, int b, bool keep) {
  if (a > b) std::swap(a, b);
  for (int i = 0; i < count(l); ++i) {
    auto& it = l->items[static_cast<size_t>(i)];
    if (i >= a && i <= b)
      it.selected = true;
    else if (!keep)
      it.selected = false;
  }
}

// Reports a user selection: to the combo that owns the list, or LBN_* to the parent.
void user_event(HWND hwnd, ListBox* l, ListEvent ev) {
  // The combo gets its events whatever the list's style says; LBS_NOTIFY matters only for a list
  // reporting to its parent, and kCancel has no parent notification.
  if (l->combo) {
    combobox_list_event(l->combo, ev, l->cur);
    return;
  }
  if (!(style_of(hwnd) & LBS_NOTIFY)) return;
  if (ev == ListEvent::kChoose) notify_parent(hwnd, LBN_SELCHANGE);
  if (ev == ListEvent::kDoubleClick) notify_parent(hwnd, LBN_DBLCLK);
}

// Mouse selection of item i, with the modifiers of the click.
void mouse_select(HWND hwnd, ListBox* l, int i, WPARAM keys, bool first) {
  // Here first is true for the button press and false for the moves of a drag. Without that
  // distinction a toggle would flip again on each mouse move over the same row.
  if (!valid(l, i)) return;
  if (!multi(hwnd)) {
    l->cur = i;
    l->caret = i;
  } else if (!extended(hwnd)) {
    if (first) l->items[static_cast<size_t>(i)].selected = !l->items[static_cast<size_t>(i)].selected;
    l->caret = i;
  } else if (keys & MK_SHIFT) {
    // Shift leaves the anchor in place, so successive Shift clicks resize one range: with the
    // anchor at 4, clicks on 7 and then 2 select 4 to 7 and then 2 to 4.
    select_range(l, l->anchor, i, (keys & MK_CONTROL) != 0);
    l->caret = i;
  } else if (first && (keys & MK_CONTROL)) {
    l->items[static_cast<size_t>(i)].selected = !l->items[static_cast<size_t>(i)].selected;
    l->anchor = l->caret = i;
  } else if (first) {
    select_only(hwnd, l, i);
    l->anchor = i;
  } else {
    // A drag rebuilds the range from the anchor set at the press.
    select_range(l, l->anchor, i, false);
    l->caret = i;
  }
  ensure_visible(hwnd, l, i);
  InvalidateRect(hwnd, nullptr, TRUE);
}

void key_move(HWND hwnd, ListBox* l, int target) {
  if (count(l) == 0) return;
  // Targets past either end stop at the first or last row, so callers can do plain arithmetic. The
  // empty list has returned already, which keeps the upper bound from being -1.
  target = std::clamp(target, 0, count(l) - 1);
  const bool shift = GetKeyState(VK_SHIFT) < 0;
  const bool ctrl = GetKeyState(VK_CONTROL) < 0;
  const int before = l->cur;
  if (!multi(hwnd)) {
    l->cur = l->caret = target;
  } else if (extended(hwnd) && shift) {
    select_range(l, l->anchor, target, ctrl);
    l->caret = target;
  } else if (extended(hwnd) && !ctrl) {
    select_only(hwnd, l, target);
    l->anchor = target;
  } else {
    // With Ctrl in an extended list, or with any move in an LBS_MULTIPLESEL list, the caret moves
    // without changing the selection; Space then acts on that row.
    l->caret = target;
  }
  ensure_visible(hwnd, l, target);
  InvalidateRect(hwnd, nullptr, TRUE);
  // In a single-selection list a key that leaves cur unchanged, such as Down on the last row,
  // reports nothing. The event comes last because its handler may destroy the window, and l with
  // it.
  if (multi(hwnd) || l->cur != before) user_event(hwnd, l, ListEvent::kChoose);
}

void paint(HWND hwnd, ListBox* l, HDC hdc) {
  const RECT rc = client_rect(hwnd);
  // The list of a combo asks the combo's parent for colours, so that the window owning the combo
  // decides them.
  HWND target = l->combo ? GetParent(l->combo) : GetParent(hwnd);
  // Sets default colours first; the target may then change them on the DC, and a non-null brush it
  // returns replaces the default.
  HBRUSH br = default_ctl_colors(hdc, WM_CTLCOLORLISTBOX);
  if (target) {
    if (auto answer = reinterpret_cast<HBRUSH>(
            SendMessageA(target, WM_CTLCOLORLISTBOX, reinterpret_cast<WPARAM>(hdc),
                         reinterpret_cast<LPARAM>(hwnd))))
      br = answer;
  }
  FillRect(hdc, &rc, br);
  HGDIOBJ old = SelectObject(hdc, font_or_system(l->font));
  // Read after the colour message so that a text colour chosen by the handler is used. A disabled
  // list overrides it with grey.
  const COLORREF text_color = IsWindowEnabled(hwnd) ? GetTextColor(hdc) : GetSysColor(COLOR_GRAYTEXT);
  SetBkMode(hdc, TRANSPARENT);
  const int h = item_height(hwnd, l);
  for (int i = l->top; i < count(l); ++i) {
    const int y = (i - l->top) * h;
    // A row cut off by the bottom edge is still drawn, although page_items does not count it.
    if (y >= rc.bottom) break;
    RECT r{0, y, rc.right, y + h};
    const bool sel = is_selected(hwnd, l, i);
    if (sel) FillRect(hdc, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
    SetTextColor(hdc, sel ? GetSysColor(COLOR_HIGHLIGHTTEXT) : text_color);
    const std::string& t = l->items[static_cast<size_t>(i)].text;
    TextOutA(hdc, 2, y, t.c_str(), static_cast<int>(t.size()));
    if (l->focused && i == l->caret && !l->combo) DrawFocusRect(hdc, &r);
  }
  SelectObject(hdc, old);
}

int as_int(WPARAM v) { return static_cast<int>(static_cast<INT_PTR>(v)); }

// The LB_* messages; nullopt for any other message.
std::optional<LRESULT> on_interface(HWND hwnd, ListBox* l, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case LB_ADDSTRING: {
      const char* s = reinterpret_cast<const char*>(lp);
      // LBS_SORT affects LB_ADDSTRING only. LB_INSERTSTRING puts the row exactly where asked, even
      // in a sorted list.
      const int at = (style_of(hwnd) & LBS_SORT) ? sorted_position(l, s) : count(l);
      return insert_at(hwnd, l, at, s);
    }
    case LB_INSERTSTRING: {
      const int at = as_int(wp);
      if (at < -1 || at > count(l)) return LB_ERR;
      return insert_at(hwnd, l, at, reinterpret_cast<const char*>(lp));
    }
    case LB_DELETESTRING: {
      const int i = as_int(wp);
      if (!valid(l, i)) return LB_ERR;
      l->items.erase(l->items.begin() + i);
      // Deleting the selected row leaves nothing selected, while deleting an earlier one shifts
      // cur down with its item.
      if (l->cur == i)
        l->cur = -1;
      else if (l->cur > i)
        --l->cur;
      // If the caret was on the deleted row it stays at that index, now the next item, unless the
      // last row went. With 5 rows and the caret at 4, deleting row 4 moves it to 3. The anchor
      // follows the same rule.
      if (l->caret > i || l->caret >= count(l)) l->caret = std::max(0, l->caret - 1);
      if (l->anchor > i || l->anchor >= count(l)) l->anchor = std::max(0, l->anchor - 1);
      // Fewer rows can lower max_top: with 10 rows, a page of 6 and top 4, one deletion brings top
      // back to 3.
      set_top(hwnd, l, l->top);
      return count(l);
    }
    case LB_RESETCONTENT:
      l->items.clear();
      l->cur = -1;
      l->caret = l->anchor = 0;
      set_top(hwnd, l, 0);
      return 0;
    case LB_GETCOUNT:
      return count(l);
    case LB_GETTEXT: {
      const int i = as_int(wp);
      if (!valid(l, i) || !lp) return LB_ERR;
      const std::string& t = l->items[static_cast<size_t>(i)].text;
      // The terminator is copied too, so the caller's buffer must hold one byte more than
      // LB_GETTEXTLEN reports.
      std::memcpy(reinterpret_cast<char*>(lp), t.c_str(), t.size() + 1);
      return static_cast<LRESULT>(t.size());
    }
    case LB_GETTEXTLEN: {
      const int i = as_int(wp);
      return valid(l, i) ? static_cast<LRESULT>(l->items[static_cast<size_t>(i)].text.size()) : LB_ERR;
    }
    case LB_GETITEMDATA: {
      const int i = as_int(wp);
      // Stored data of -1 reads the same as LB_ERR, so the result alone cannot tell the two apart.
      return valid(l, i) ? static_cast<LRESULT>(l->items[static_cast<size_t>(i)].data) : LB_ERR;
    }
    case LB_SETITEMDATA: {
      const int i = as_int(wp);
      if (!valid(l, i)) return LB_ERR;
      l->items[static_cast<size_t>(i)].data = static_cast<ULONG_PTR>(lp);
      return TRUE;
    }
    case LB_SETCURSEL: {
      if (multi(hwnd)) return LB_ERR;
      const int i = as_int(wp);
      // Clearing the selection returns LB_ERR even though it works. The caret stays put.
      if (i == -1) {
        l->cur = -1;
        InvalidateRect(hwnd, nullptr, TRUE);
        return LB_ERR;
      }
      if (!valid(l, i)) return LB_ERR;
      l->cur = l->caret = i;
      ensure_visible(hwnd, l, i);
      InvalidateRect(hwnd, nullptr, TRUE);
      return i;
    }
    case LB_GETCURSEL:
      // A multiple-selection list has no single current row, so the caret stands in; LB_ERR means
      // the list is empty.
      if (multi(hwnd)) return count(l) ? l->caret : LB_ERR;
      return l->cur;
    case LB_SETSEL: {
      if (!multi(hwnd)) return LB_ERR;
      const int i = static_cast<int>(lp);
      // An index of -1 applies the state to every row and leaves the caret alone.
      if (i == -1) {
        for (auto& it : l->items) it.selected = wp != 0;
      } else {
        if (!valid(l, i)) return LB_ERR;
        l->items[static_cast<size_t>(i)].selected = wp != 0;
        l->caret = i;
      }
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    }
    case LB_GETSEL: {
      const int i = as_int(wp);
      if (!valid(l, i)) return LB_ERR;
      return is_selected(hwnd, l, i) ? 1 : 0;
    }
    case LB_GETSELCOUNT: {
      if (!multi(hwnd)) return LB_ERR;
      return std::count_if(l->items.begin(), l->items.end(), [](const Item& it) { return it.selected; });
    }
    case LB_GETSELITEMS: {
      if (!multi(hwnd)) return LB_ERR;
      int* out = reinterpret_cast<int*>(lp);
      const int room = as_int(wp);
      int n = 0;
      // Writes selected indexes in ascending order and stops when the caller's array is full; a
      // null array yields 0.
      for (int i = 0; i < count(l) && n < room && out; ++i)
        if (l->items[static_cast<size_t>(i)].selected) out[n++] = i;
      return n;
    }
    case LB_SELITEMRANGE: {
      if (!multi(hwnd)) return LB_ERR;
      const int a = LOWORD(static_cast<DWORD_PTR>(lp));
      const int b = HIWORD(static_cast<DWORD_PTR>(lp));
      // Accepts the ends in either order and stops at the last row, so a range of 3 to 100 in a
      // list of 10 covers 3 to 9.
      for (int i = std::min(a, b); i <= std::max(a, b) && i < count(l); ++i)
        l->items[static_cast<size_t>(i)].selected = wp != 0;
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    }
    case LB_GETTOPINDEX:
      return l->top;
    case LB_SETTOPINDEX:
      // Index 0 is accepted even in an empty list, where valid() would refuse it.
      if (!valid(l, as_int(wp)) && as_int(wp) != 0) return LB_ERR;
      set_top(hwnd, l, as_int(wp));
      return 0;
    case LB_GETCARETINDEX:
      return l->caret;
    case LB_SETCARETINDEX:
      if (!valid(l, as_int(wp))) return LB_ERR;
      l->caret = as_int(wp);
      ensure_visible(hwnd, l, l->caret);
      return 0;
    case LB_GETANCHORINDEX:
      return l->anchor;
    case LB_SETANCHORINDEX:
      if (!valid(l, as_int(wp))) return LB_ERR;
      l->anchor = as_int(wp);
      return 0;
    case LB_GETITEMHEIGHT:
      return item_height(hwnd, l);
    case LB_SETITEMHEIGHT: {
      const int h = LOWORD(static_cast<DWORD_PTR>(lp));
      if (h <= 0 || h > 255) return LB_ERR;
      l->item_height = h;
      // Taller rows mean fewer per page, so top has to be clamped again.
      set_top(hwnd, l, l->top);
      return 0;
    }
    case LB_GETITEMRECT: {
      const int i = as_int(wp);
      if (!valid(l, i) || !lp) return LB_ERR;
      const int h = item_height(hwnd, l);
      *reinterpret_cast<RECT*>(lp) = RECT{0, (i - l->top) * h, client_rect(hwnd).right, (i - l->top + 1) * h};
      return 1;
    }
    case LB_ITEMFROMPOINT: {
      const int y = GET_Y_LPARAM(lp);
      const int h = item_height(hwnd, l);
      const int raw = l->top + (y < 0 ? -1 : y / h);
      const bool outside = raw < 0 || raw >= count(l) || y >= client_rect(hwnd).bottom;
      // The row is kept in range even for a point past the items. In an empty list the answer is
      // row 0 with the outside flag set.
      const int i = std::clamp(raw, 0, std::max(0, count(l) - 1));
      return MAKELRESULT(static_cast<WORD>(i), outside ? 1 : 0);
    }
    case LB_FINDSTRING:
    case LB_FINDSTRINGEXACT:
      return find(l, as_int(wp), reinterpret_cast<const char*>(lp), msg == LB_FINDSTRINGEXACT);
    case LB_SELECTSTRING: {
      const int i = find(l, as_int(wp), reinterpret_cast<const char*>(lp), false);
      if (i < 0) return LB_ERR;
      if (multi(hwnd)) {
        l->items[static_cast<size_t>(i)].selected = true;
        l->caret = i;
      } else {
        l->cur = l->caret = i;
      }
      ensure_visible(hwnd, l, i);
      InvalidateRect(hwnd, nullptr, TRUE);
      return i;
    }
    default:
      return std::nullopt;
  }
}

}  // namespace

// Does nothing when the list has no state, so the list window must exist before it is attached.
void listbox_attach_combo(HWND list, HWND combo) {
  if (ListBox* l = g_lists.get(list)) l->combo = combo;
}

LRESULT CALLBACK listbox_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  ListBox* l = g_lists.get(hwnd);
  // Messages that arrive before WM_NCCREATE or after the state is erased get default handling;
  // past this line l is null only for WM_NCCREATE.
  if (!l && msg != WM_NCCREATE) return DefWindowProcA(hwnd, msg, wp, lp);
  switch (msg) {
    case WM_NCCREATE:
      g_lists.create(hwnd);
      return DefWindowProcA(hwnd, msg, wp, lp);
    case WM_NCDESTROY:
      g_lists.erase(hwnd);
      return DefWindowProcA(hwnd, msg, wp, lp);
    case WM_CREATE:
      update_bar(hwnd, l);
      return 0;
    case WM_SIZE:
      set_top(hwnd, l, l->top);
      return 0;
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_MOUSEACTIVATE:
      // An open drop-down list must not take the activation from the combo's window.
      if (l->combo) return MA_NOACTIVATE;
      return DefWindowProcA(hwnd, msg, wp, lp);
    case WM_ERASEBKGND:
      // Claims the background is erased, since paint fills the whole client area itself.
      return 1;
    case WM_PAINT:
      paint_client(hwnd, [&](HDC hdc) { paint(hwnd, l, hdc); });
      return 0;
    case WM_SETFONT:
      l->font = reinterpret_cast<HFONT>(wp);
      set_top(hwnd, l, l->top);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(l->font);
    case WM_ENABLE:
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_SETFOCUS:
      l->focused = true;
      InvalidateRect(hwnd, nullptr, TRUE);
      if (!l->combo && (style_of(hwnd) & LBS_NOTIFY)) notify_parent(hwnd, LBN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      l->focused = false;
      if (l->mouse_down) {
        // Cleared before the release, because ReleaseCapture sends WM_CAPTURECHANGED back to this
        // procedure.
        l->mouse_down = false;
        if (GetCapture() == hwnd) ReleaseCapture();
      }
      InvalidateRect(hwnd, nullptr, TRUE);
      if (!l->combo && (style_of(hwnd) & LBS_NOTIFY)) notify_parent(hwnd, LBN_KILLFOCUS);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      if (!l->combo && GetFocus() != hwnd) SetFocus(hwnd);
      // SetFocus sends messages that can run the parent's code, and that code may destroy this
      // list, so l is looked up again before use.
      if (!(l = g_lists.get(hwnd))) return 0;
      const int i = item_at(hwnd, l, GET_Y_LPARAM(lp));
      if (i < 0) return 0;
      mouse_select(hwnd, l, i, wp, true);
      l->mouse_down = true;
      l->double_click = msg == WM_LBUTTONDBLCLK;
      SetCapture(hwnd);
      return 0;
    }
    case WM_MOUSEMOVE: {
      const int i = item_at(hwnd, l, GET_Y_LPARAM(lp));
      if (l->mouse_down && i >= 0) {
        mouse_select(hwnd, l, i, wp, false);
      } else if (l->combo && i >= 0 && i != l->cur && !multi(hwnd)) {
        l->cur = l->caret = i;  // an open drop-down list follows the pointer
        InvalidateRect(hwnd, nullptr, TRUE);
      }
      return 0;
    }
    case WM_LBUTTONUP: {
      // A release without a press in this list still counts for a combo's list: the row under the
      // pointer is taken and reported, provided the pointer is inside the client area.
      if (!l->mouse_down) {
        if (l->combo) {
          const RECT rc = client_rect(hwnd);
          const POINT pt{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
          if (PtInRect(&rc, pt) && item_at(hwnd, l, pt.y) >= 0) {
            l->cur = l->caret = item_at(hwnd, l, pt.y);
            user_event(hwnd, l, ListEvent::kChoose);
          }
        }
        return 0;
      }
      l->mouse_down = false;
      // Copied to a local because l may be gone after the calls below. Each call that can run
      // other code is followed by a fresh lookup, and a double-click reports kChoose before
      // kDoubleClick.
      const bool dbl = l->double_click;
      l->double_click = false;
      if (GetCapture() == hwnd) ReleaseCapture();
      if (!(l = g_lists.get(hwnd))) return 0;
      user_event(hwnd, l, ListEvent::kChoose);
      if (dbl && (l = g_lists.get(hwnd)) != nullptr) user_event(hwnd, l, ListEvent::kDoubleClick);
      return 0;
    }
    case WM_CAPTURECHANGED:
      l->mouse_down = false;
      return 0;
    case WM_KEYDOWN: {
      const int page = page_items(hwnd, l);
      // With nothing selected this is -1, so Down goes to row 0; Up is special-cased to go there
      // too.
      const int from = multi(hwnd) ? l->caret : (l->cur < 0 ? -1 : l->cur);
      switch (wp) {
        case VK_UP: key_move(hwnd, l, from < 0 ? 0 : from - 1); return 0;
        case VK_DOWN: key_move(hwnd, l, from + 1); return 0;
        // Paging keeps one row of overlap. With a page of 6, Page Up from row 10 goes to 5 and
        // Page Down to 15.
        case VK_PRIOR: key_move(hwnd, l, from - page + 1); return 0;
        case VK_NEXT: key_move(hwnd, l, from + page - 1); return 0;
        case VK_HOME: key_move(hwnd, l, 0); return 0;
        case VK_END: key_move(hwnd, l, count(l) - 1); return 0;
        case VK_SPACE:
          if (multi(hwnd) && valid(l, l->caret)) {
            auto& it = l->items[static_cast<size_t>(l->caret)];
            // In an extended list plain Space only selects; with Ctrl, or in an LBS_MULTIPLESEL
            // list, it toggles.
            it.selected = extended(hwnd) && !(GetKeyState(VK_CONTROL) < 0) ? true : !it.selected;
            l->anchor = l->caret;
            InvalidateRect(hwnd, nullptr, TRUE);
            user_event(hwnd, l, ListEvent::kChoose);
          }
          return 0;
        case VK_RETURN:
        case VK_ESCAPE:
          if (l->combo) user_event(hwnd, l, wp == VK_RETURN ? ListEvent::kChoose : ListEvent::kCancel);
          return 0;
        default:
          return DefWindowProcA(hwnd, msg, wp, lp);
      }
    }
    case WM_CHAR: {
      const auto b = static_cast<unsigned char>(wp & 0xFF);
      std::string c;
      // Control characters are dropped, and the search waits until feed reports a complete
      // character.
      if (b < 0x20 || !l->typed.feed(b, &c)) return 0;
      // The search begins after the current row, so typing the same letter repeatedly steps
      // through the rows that start with it.
      const int from = multi(hwnd) ? l->caret : l->cur;
      const int i = find(l, from, c.c_str(), false);
      if (i >= 0) key_move(hwnd, l, i);
      return 0;
    }
    case WM_VSCROLL: {
      int top = l->top;
      const int page = page_items(hwnd, l);
      switch (LOWORD(wp)) {
        case SB_LINEUP: --top; break;
        case SB_LINEDOWN: ++top; break;
        case SB_PAGEUP: top -= page; break;
        case SB_PAGEDOWN: top += page; break;
        case SB_THUMBPOSITION:
        case SB_THUMBTRACK: top = static_cast<SHORT>(HIWORD(wp)); break;
        case SB_TOP: top = 0; break;
        // Deliberately past the end; set_top clamps it to max_top.
        case SB_BOTTOM: top = count(l); break;
        default: return 0;
      }
      set_top(hwnd, l, top);
      return 0;
    }
    case WM_MOUSEWHEEL:
      set_top(hwnd, l, l->top - wheel_lines(wp));
      return 0;
    default:
      // Tests whether an answer exists, not its value, so a result of 0 is still returned to the
      // sender.
      if (const std::optional<LRESULT> r = on_interface(hwnd, l, msg, wp, lp)) return *r;
      return DefWindowProcA(hwnd, msg, wp, lp);
  }
}

// Replaces the items and flags in out. A multiple-selection list reports cur_sel as -1, and its
// selection is read from the flags.
bool listbox_model(HWND hwnd, PlatListState* out) {
  const ListBox* l = g_lists.get(hwnd);
  if (!l || !out) return false;
  out->items.clear();
  out->selected.clear();
  for (int i = 0; i < count(l); ++i) {
    out->items.push_back(l->items[static_cast<size_t>(i)].text);
    out->selected.push_back(is_selected(hwnd, l, i));
  }
  out->cur_sel = multi(hwnd) ? -1 : l->cur;
  out->caret = l->caret;
  out->top = l->top;
  return true;
}

// Windows that outlive this have no state any more, and listbox_proc gives their messages default
// handling.
void listbox_reset() { g_lists.clear(); }

}  // namespace controls
