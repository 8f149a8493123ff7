// The COMBOBOX class: simple (edit over a fixed list), drop-down (edit and a popup list) and
// drop-down list (selection field and a popup list). The list is a real "ComboLBox" window and
// the field a real "Edit" child (id 1001), so both can be subclassed. The combo keeps two
// heights: the closed field's, which is its window height, and the open one a caller asks for.
#include <algorithm>
#include <cstring>
#include <optional>

#include "common.h"
#include "kernel/codepage.h"
#include "list_link.h"
#include "procs.h"

namespace controls {
namespace {

constexpr int kEditId = 1001;
// Used only for a simple combo's child list. The popup list is created with a null menu argument,
// so it carries no id.
constexpr int kListId = 1000;

// State of one combo, looked up by window handle from WM_NCCREATE until WM_NCDESTROY. Sending a
// message or notifying the parent can run code that destroys the combo, and its entry with it, so
// code that needs the state after such a call fetches it again with g_combos.get and tests for
// null.
struct Combo {
  HWND edit = nullptr;
  HWND list = nullptr;
  bool dropped = false;
  bool focused = false;
  bool extended_ui = false;
  int open_height = 0;    // the height a caller sized the combo to (field and list)
  int field_height = 0;   // the closed height, font dependent
  // When positive it replaces the font height in compute_field_height. CB_SETITEMHEIGHT with index
  // -1 stores the requested height less the 4 pixels that are added back there.
  int item_height = 0;    // 0: the list's own
  // A minimum for the open list: open_list takes the larger of this and the combo's own width, so
  // 0 means as wide as the combo.
  int dropped_width = 0;
  // The list's selection at the moment it opened, -1 for none. close_list returns to it on cancel
  // and compares with it to decide whether CBN_SELCHANGE is due.
  int sel_before_drop = -1;
  // Set during keep_field_height's own SetWindowPos, so that the size messages it causes are not
  // taken for a caller's new open height.
  bool resizing = false;
  bool filling = false;  // the combo itself is setting its edit's text
  HFONT font = nullptr;
  codepage::CharAssembler typed;  // a character arriving byte by byte
};

StateTable<Combo> g_combos;

// The low two bits hold the kind as a number, not as flags: CBS_DROPDOWNLIST (3) contains the bits
// of both CBS_SIMPLE (1) and CBS_DROPDOWN (2), so compare it with ==.
LONG kind_of(HWND hwnd) { return style_of(hwnd) & 3; }
bool simple(HWND hwnd) { return kind_of(hwnd) == CBS_SIMPLE; }
bool drop_list(HWND hwnd) { return kind_of(hwnd) == CBS_DROPDOWNLIST; }

int window_height(HWND hwnd) {
  RECT rc{0, 0, 0, 0};
  GetWindowRect(hwnd, &rc);
  return rc.bottom - rc.top;
}
int window_width(HWND hwnd) {
  RECT rc{0, 0, 0, 0};
  GetWindowRect(hwnd, &rc);
  return rc.right - rc.left;
}

// Height of the non-client frame around the combo's client area (its edges).
int frame_height(HWND hwnd) {
  RECT wr{0, 0, 0, 0};
  GetWindowRect(hwnd, &wr);
  const RECT cr = client_rect(hwnd);
  return (wr.bottom - wr.top) - cr.bottom;
}

// Full window height of the closed field: text height, 4 pixels of padding and the frame. A 16
// pixel font inside a 4 pixel frame gives 16 + 4 + 4 = 24. Without a device context the text
// height is taken as 16.
int compute_field_height(HWND hwnd, const Combo* c) {
  HDC hdc = GetDC(hwnd);
  const int h = hdc ? font_height(hdc, c->font) : 16;
  if (hdc) ReleaseDC(hwnd, hdc);
  const int inner = (c->item_height > 0 ? c->item_height : h) + 4;
  return inner + frame_height(hwnd);
}

int button_width() { return GetSystemMetrics(SM_CXVSCROLL); }

// The field in client coordinates. For the drop-down kinds this is the whole client area, button
// included, so callers subtract button_width() themselves.
RECT field_rect(HWND hwnd, const Combo* c) {
  RECT rc = client_rect(hwnd);
  if (!simple(hwnd)) return rc;
  // field_height counts the frame while client coordinates do not, hence the subtraction. The
  // minimum keeps the field inside a window shorter than the field.
  rc.bottom = std::min<LONG>(rc.bottom, c->field_height - frame_height(hwnd));
  return rc;
}

RECT button_rect(HWND hwnd) {
  RECT rc = client_rect(hwnd);
  if (simple(hwnd)) return RECT{0, 0, 0, 0};
  rc.left = std::max<LONG>(0, rc.right - button_width());
  return rc;
}

// Places the edit field (and a simple combo's list) inside the client area.
void layout_children(HWND hwnd, Combo* c) {
  const RECT field = field_rect(hwnd, c);
  if (c->edit) {
    const int right = simple(hwnd) ? field.right : std::max<LONG>(0, field.right - button_width());
    MoveWindow(c->edit, 0, 0, right, field.bottom, FALSE);
  }
  if (simple(hwnd) && c->list) {
    const RECT rc = client_rect(hwnd);
    // The list takes what the field leaves: with a client area 100 high and a field of 20 it is
    // placed at y = 20, 80 high. The lower bound of 0 covers a window with no room left.
    MoveWindow(c->list, 0, field.bottom, rc.right, std::max<LONG>(0, rc.bottom - field.bottom), FALSE);
  }
}

// Drop-down kinds keep their window at the field height whatever size they are given.
void keep_field_height(HWND hwnd, Combo* c) {
  // SetWindowPos below sends size messages back into combobox_proc, which can call this method
  // again; the resizing flag ends that recursion.
  if (simple(hwnd) || c->resizing) return;
  if (window_height(hwnd) == c->field_height) return;
  c->resizing = true;
  SetWindowPos(hwnd, nullptr, 0, 0, window_width(hwnd), c->field_height,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  if ((c = g_combos.get(hwnd)) != nullptr) c->resizing = false;
}

// Returns an empty string when the list rejects the index (a negative length). The buffer has one
// extra byte for the terminator LB_GETTEXT writes, which the resize then removes: "abc" uses 4
// bytes and ends as 3.
std::string item_text(HWND list, int i) {
  const LRESULT n = SendMessageA(list, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0);
  if (n < 0) return {};
  std::string s(static_cast<size_t>(n) + 1, '\0');
  SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(s.data()));
  s.resize(static_cast<size_t>(n));
  return s;
}

// The selection is kept only in the list and read from there each time; -1 means nothing is
// selected or there is no list.
int cur_sel(const Combo* c) {
  return c->list ? static_cast<int>(SendMessageA(c->list, LB_GETCURSEL, 0, 0)) : -1;
}

// Sets the edit field's text without the edit's change reaching the parent as a user edit.
void fill_edit(HWND hwnd, Combo* c, const std::string& text) {
  // The edit reports EN_UPDATE and EN_CHANGE while WM_SETTEXT is still running, and the WM_COMMAND
  // case drops both while this flag is set. The caller must have checked that the edit exists.
  c->filling = true;
  SendMessageA(c->edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
  if ((c = g_combos.get(hwnd)) != nullptr) c->filling = false;
}

// Shows the selected item in the field: the edit gets its text, selected whole.
void show_selection(HWND hwnd, Combo* c) {
  const int i = cur_sel(c);
  if (c->edit) {
    fill_edit(hwnd, c, i >= 0 ? item_text(c->list, i) : std::string());
    if (!(c = g_combos.get(hwnd))) return;
    SendMessageA(c->edit, EM_SETSEL, 0, -1);
  }
  InvalidateRect(hwnd, nullptr, FALSE);
}

void open_list(HWND hwnd, Combo* c) {
  if (simple(hwnd) || c->dropped || !c->list) return;
  // Sent before anything is measured, so a parent that fills the list or changes the dropped width
  // in its handler has that taken into account below.
  notify_parent(hwnd, CBN_DROPDOWN);
  if (!(c = g_combos.get(hwnd))) return;
  RECT wr{0, 0, 0, 0};
  GetWindowRect(hwnd, &wr);
  const int width = std::max(static_cast<int>(wr.right - wr.left), c->dropped_width);
  // The list gets the open height less the field: 120 - 24 = 96. The second value is a floor of
  // one row plus 2 pixels, so a combo sized no taller than its field still opens a usable list.
  const int height = std::max(c->open_height - c->field_height,
                              static_cast<int>(SendMessageA(c->list, LB_GETITEMHEIGHT, 0, 0)) + 2);
  // Read after CBN_DROPDOWN, so a selection the parent makes in that handler counts as the
  // starting point and not as the user's choice.
  c->sel_before_drop = cur_sel(c);
  c->dropped = true;
  // The list is a popup, so it is placed in screen coordinates, directly under the combo.
  // SWP_NOACTIVATE keeps activation where it is.
  SetWindowPos(c->list, HWND_TOPMOST, wr.left, wr.bottom, width, height,
               SWP_NOACTIVATE | SWP_SHOWWINDOW);
  if (c->sel_before_drop >= 0)
    SendMessageA(c->list, LB_SETTOPINDEX, static_cast<WPARAM>(c->sel_before_drop), 0);
  InvalidateRect(c->list, nullptr, TRUE);
  InvalidateRect(hwnd, nullptr, FALSE);
}

// Closes the list; `accept` keeps the item the user moved to, else the selection returns to
// what it was when the list opened.
void close_list(HWND hwnd, Combo* c, bool accept) {
  if (!c->dropped) return;
  // Cleared before the list is hidden and the parent notified, so a call that re-enters from one
  // of those steps returns at the check above.
  c->dropped = false;
  const int before = c->sel_before_drop;
  // A starting value of -1 clears the selection again.
  if (!accept) SendMessageA(c->list, LB_SETCURSEL, static_cast<WPARAM>(before), 0);
  ShowWindow(c->list, SW_HIDE);
  const int now = cur_sel(c);
  // Opened on item 2 and accepted on item 5, the field is refreshed, then the parent gets
  // CBN_SELENDOK, CBN_CLOSEUP and CBN_SELCHANGE. Accepted while still on item 2, it gets the first
  // two only.
  if (accept && now != before) show_selection(hwnd, c);
  InvalidateRect(hwnd, nullptr, FALSE);
  notify_parent(hwnd, accept ? CBN_SELENDOK : CBN_SELENDCANCEL);
  notify_parent(hwnd, CBN_CLOSEUP);
  if (accept && now != before) notify_parent(hwnd, CBN_SELCHANGE);
}

// Keyboard selection step in the closed or open combo.
void step_selection(HWND hwnd, Combo* c, int delta, bool to_end) {
  const int n = static_cast<int>(SendMessageA(c->list, LB_GETCOUNT, 0, 0));
  // Covers an empty list as well as an error result.
  if (n <= 0) return;
  const int cur = cur_sel(c);
  // With to_end only the sign of delta matters. Otherwise, among 10 items, a step of 8 from item 3
  // gives 11 and is clamped to 9. With nothing selected, a step in either direction goes to item
  // 0.
  int next = to_end ? (delta < 0 ? 0 : n - 1) : (cur < 0 ? 0 : cur + delta);
  next = std::clamp(next, 0, n - 1);
  if (next == cur) return;
  SendMessageA(c->list, LB_SETCURSEL, static_cast<WPARAM>(next), 0);
  show_selection(hwnd, c);
  // While the list is open the change is provisional, so this notification is left to close_list.
  if (!c->dropped) notify_parent(hwnd, CBN_SELCHANGE);
}

// Returns true when the combo used the key. On false the WM_KEYDOWN case passes it on to the edit
// or to DefWindowProcA.
bool handle_key(HWND hwnd, Combo* c, UINT msg, WPARAM vk) {
  const bool alt = msg == WM_SYSKEYDOWN;
  if (vk == VK_F4 || (alt && (vk == VK_DOWN || vk == VK_UP))) {
    // A simple combo's list is permanently visible, so there is nothing to open or close.
    if (simple(hwnd)) return false;
    if (c->dropped)
      close_list(hwnd, c, true);
    else
      open_list(hwnd, c);
    return true;
  }
  if (alt) return false;
  switch (vk) {
    case VK_UP: step_selection(hwnd, c, -1, false); return true;
    case VK_DOWN: step_selection(hwnd, c, 1, false); return true;
    case VK_PRIOR: step_selection(hwnd, c, -8, false); return true;
    case VK_NEXT: step_selection(hwnd, c, 8, false); return true;
    case VK_HOME:
    case VK_END:
      if (c->edit) return false;  // the edit moves its caret
      step_selection(hwnd, c, vk == VK_HOME ? -1 : 1, true);
      return true;
    case VK_RETURN:
    case VK_ESCAPE:
      // With the list closed, Enter and Escape are left to others. With it open, Enter keeps the
      // current item and Escape goes back to the earlier one.
      if (!c->dropped) return false;
      close_list(hwnd, c, vk == VK_RETURN);
      return true;
    default:
      return false;
  }
}

// Draws what the child windows do not: the selection field of a drop-down list, the background of
// a simple combo, and the button of both drop-down kinds. In a drop-down combo the edit covers the
// rest.
void paint(HWND hwnd, Combo* c, HDC hdc) {
  const RECT field = field_rect(hwnd, c);
  if (drop_list(hwnd)) {
    const bool enabled = IsWindowEnabled(hwnd) != FALSE;
    HBRUSH br = request_colors(hwnd, hdc, enabled ? WM_CTLCOLOREDIT : WM_CTLCOLORSTATIC);
    RECT text = field;
    text.right = std::max<LONG>(0, text.right - button_width());
    FillRect(hdc, &field, br);
    const int i = cur_sel(c);
    if (i >= 0) {
      HGDIOBJ old = SelectObject(hdc, font_or_system(c->font));
      SetBkMode(hdc, TRANSPARENT);
      RECT inner = text;
      InflateRect(&inner, -1, -1);
      // The highlight is drawn only while the list is closed; once open, the field shows plain
      // text.
      if (c->focused && !c->dropped) {
        FillRect(hdc, &inner, GetSysColorBrush(COLOR_HIGHLIGHT));
        SetTextColor(hdc, GetSysColor(COLOR_HIGHLIGHTTEXT));
      } else if (!enabled) {
        SetTextColor(hdc, GetSysColor(COLOR_GRAYTEXT));
      }
      const std::string t = item_text(c->list, i);
      RECT r = inner;
      r.left += 1;
      DrawTextA(hdc, t.c_str(), static_cast<int>(t.size()), &r, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
      if (c->focused && !c->dropped) DrawFocusRect(hdc, &inner);
      SelectObject(hdc, old);
    }
  } else if (simple(hwnd)) {
    const RECT rc = client_rect(hwnd);
    FillRect(hdc, &rc, request_colors(hwnd, hdc, WM_CTLCOLORSTATIC));
  }
  if (!simple(hwnd)) {
    RECT btn = button_rect(hwnd);
    FillRect(hdc, &btn, GetSysColorBrush(COLOR_BTNFACE));
    RECT edge = btn;
    DrawEdge(hdc, &edge, c->dropped ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
    // A small downward triangle, drawn as shrinking rows.
    HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(IsWindowEnabled(hwnd) ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    HGDIOBJ old = SelectObject(hdc, pen);
    // The arrow moves one pixel right and down while the list is open, to match the sunken edge.
    const int cx = (btn.left + btn.right) / 2 + (c->dropped ? 1 : 0);
    const int cy = (btn.top + btn.bottom) / 2 - 1 + (c->dropped ? 1 : 0);
    // LineTo leaves out its end point, so row 0 runs from cx - 3 to cx + 3, 7 pixels, and the next
    // rows are 5, 3 and 1 pixels wide.
    for (int row = 0; row < 4; ++row) {
      MoveToEx(hdc, cx - 3 + row, cy + row, nullptr);
      LineTo(hdc, cx + 4 - row, cy + row);
    }
    // The pen must be out of the device context before it can be deleted.
    SelectObject(hdc, old);
    DeleteObject(pen);
  }
}

// Messages pass -1 in an unsigned WPARAM. Narrowing to int gives -1 back whether the sender
// widened it with its sign or as 0xFFFFFFFF.
int as_int(WPARAM v) { return static_cast<int>(static_cast<INT_PTR>(v)); }

// List results can be returned to the combo's caller unchanged, because LB_ERR and CB_ERR are both
// -1.
LRESULT to_list(Combo* c, UINT msg, WPARAM wp, LPARAM lp) {
  if (!c->list) return CB_ERR;
  return SendMessageA(c->list, msg, wp, lp);
}

void create_children(HWND hwnd, Combo* c, const CREATESTRUCTA* cs) {
  // Taken from the creation data and not from the window: WM_NCCREATE has already removed the
  // scroll-bar bits from the window's style, and the list needs them below.
  const LONG style = cs->style;
  HINSTANCE inst = cs->hInstance;
  const LONG kind = style & 3;
  if (kind != CBS_DROPDOWNLIST) {
    DWORD es = WS_CHILD | WS_VISIBLE;
    if (style & CBS_AUTOHSCROLL) es |= ES_AUTOHSCROLL;
    if (style & CBS_UPPERCASE) es |= ES_UPPERCASE;
    if (style & CBS_LOWERCASE) es |= ES_LOWERCASE;
    c->edit = CreateWindowExA(0, "Edit", "", es, 0, 0, 0, 0, hwnd,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(kEditId)), inst, nullptr);
  }
  DWORD ls = LBS_NOTIFY | (style & (WS_VSCROLL | WS_HSCROLL));
  if (style & CBS_SORT) ls |= LBS_SORT;
  if (style & CBS_NOINTEGRALHEIGHT) ls |= LBS_NOINTEGRALHEIGHT;
  if (kind == CBS_SIMPLE) {
    c->list = CreateWindowExA(WS_EX_CLIENTEDGE, "ComboLBox", nullptr, ls | WS_CHILD | WS_VISIBLE,
                              0, 0, 0, 0, hwnd,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(kListId)), inst, nullptr);
  } else {
    // As a popup the list is not clipped to the combo's small client area; hwnd is its owner here.
    // It lacks WS_VISIBLE, so it stays hidden until open_list shows it.
    c->list = CreateWindowExA(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, "ComboLBox", nullptr,
                              ls | WS_POPUP | WS_BORDER, 0, 0, 0, 0, hwnd, nullptr, inst, nullptr);
  }
  if (c->list) listbox_attach_combo(c->list, hwnd);
}

// The CB_* messages; nullopt for any other message.
std::optional<LRESULT> on_interface(HWND hwnd, Combo* c, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case CB_ADDSTRING: return to_list(c, LB_ADDSTRING, wp, lp);
    case CB_INSERTSTRING: return to_list(c, LB_INSERTSTRING, wp, lp);
    case CB_DELETESTRING: {
      const LRESULT r = to_list(c, LB_DELETESTRING, wp, lp);
      InvalidateRect(hwnd, nullptr, FALSE);
      return r;
    }
    case CB_RESETCONTENT:
      to_list(c, LB_RESETCONTENT, 0, 0);
      // Goes through fill_edit so that the parent gets no CBN_EDITCHANGE for a change made by the
      // program.
      if (c->edit) fill_edit(hwnd, c, "");
      InvalidateRect(hwnd, nullptr, FALSE);
      return CB_OKAY;
    case CB_GETCOUNT: return to_list(c, LB_GETCOUNT, 0, 0);
    case CB_GETCURSEL: return to_list(c, LB_GETCURSEL, 0, 0);
    case CB_SETCURSEL: {
      const LRESULT r = to_list(c, LB_SETCURSEL, wp, 0);
      // No CBN_SELCHANGE follows, as the selection was changed by the program and not by the user.
      show_selection(hwnd, c);
      // Index -1 clears the selection, and CB_ERR is the documented answer for that although
      // nothing failed.
      return as_int(wp) == -1 ? CB_ERR : r;
    }
    case CB_GETLBTEXT: return to_list(c, LB_GETTEXT, wp, lp);
    case CB_GETLBTEXTLEN: return to_list(c, LB_GETTEXTLEN, wp, lp);
    case CB_GETITEMDATA: return to_list(c, LB_GETITEMDATA, wp, lp);
    case CB_SETITEMDATA: return to_list(c, LB_SETITEMDATA, wp, lp);
    case CB_FINDSTRING: return to_list(c, LB_FINDSTRING, wp, lp);
    case CB_FINDSTRINGEXACT: return to_list(c, LB_FINDSTRINGEXACT, wp, lp);
    case CB_SELECTSTRING: {
      const LRESULT r = to_list(c, LB_FINDSTRING, wp, lp);
      // Without a match both the selection and the field stay as they were.
      if (r < 0) return CB_ERR;
      to_list(c, LB_SETCURSEL, static_cast<WPARAM>(r), 0);
      show_selection(hwnd, c);
      return r;
    }
    case CB_GETTOPINDEX: return to_list(c, LB_GETTOPINDEX, 0, 0);
    case CB_SETTOPINDEX: return to_list(c, LB_SETTOPINDEX, wp, 0) < 0 ? CB_ERR : 0;
    case CB_GETITEMHEIGHT:
      // Index -1 means the field and not a list item. The frame is taken off, so a 24 pixel window
      // with a 4 pixel frame reports 20.
      if (as_int(wp) == -1) return c->field_height - frame_height(hwnd);
      return to_list(c, LB_GETITEMHEIGHT, 0, 0);
    case CB_SETITEMHEIGHT:
      if (as_int(wp) == -1) {
        const int h = LOWORD(static_cast<DWORD_PTR>(lp));
        if (h <= 0) return CB_ERR;
        // compute_field_height adds the 4 back: a request for 24 is stored as 20, makes an inner
        // height of 24, and CB_GETITEMHEIGHT then reports 24.
        c->item_height = h - 4;
        c->field_height = compute_field_height(hwnd, c);
        keep_field_height(hwnd, c);
        if ((c = g_combos.get(hwnd)) != nullptr) layout_children(hwnd, c);
        return 0;
      }
      return to_list(c, LB_SETITEMHEIGHT, 0, lp);
    case CB_LIMITTEXT:
      if (c->edit) SendMessageA(c->edit, EM_LIMITTEXT, wp, 0);
      return TRUE;
    case CB_GETEDITSEL:
      if (!c->edit) return CB_ERR;
      return SendMessageA(c->edit, EM_GETSEL, wp, lp);
    case CB_SETEDITSEL:
      if (!c->edit) return CB_ERR;
      // Both words are sign-extended so that -1 survives the packing: an lp of 0xFFFF0000 becomes
      // start 0 and end -1, which selects the whole text.
      SendMessageA(c->edit, EM_SETSEL, static_cast<WPARAM>(static_cast<SHORT>(LOWORD(static_cast<DWORD_PTR>(lp)))),
                   static_cast<SHORT>(HIWORD(static_cast<DWORD_PTR>(lp))));
      return TRUE;
    case CB_SHOWDROPDOWN:
      if (wp)
        open_list(hwnd, c);
      else
        close_list(hwnd, c, true);
      return TRUE;
    case CB_GETDROPPEDSTATE:
      return c->dropped ? TRUE : FALSE;
    case CB_GETDROPPEDCONTROLRECT: {
      if (!lp) return CB_ERR;
      RECT rc{0, 0, 0, 0};
      GetWindowRect(hwnd, &rc);
      // Describes the combo as if open, from the top of the field down through the list, whether
      // or not the list is showing.
      rc.bottom = rc.top + std::max(c->open_height, c->field_height);
      *reinterpret_cast<RECT*>(lp) = rc;
      return TRUE;
    }
    case CB_SETEXTENDEDUI:
      c->extended_ui = wp != 0;
      return CB_OKAY;
    case CB_GETEXTENDEDUI:
      return c->extended_ui ? TRUE : FALSE;
    case CB_GETDROPPEDWIDTH:
      return std::max(c->dropped_width, window_width(hwnd));
    case CB_SETDROPPEDWIDTH:
      c->dropped_width = as_int(wp);
      return std::max(c->dropped_width, window_width(hwnd));
    case CB_GETCOMBOBOXINFO:
      return GetComboBoxInfo(hwnd, reinterpret_cast<PCOMBOBOXINFO>(lp));
    default:
      return std::nullopt;
  }
}

}  // namespace

// Takes what happened in the list. A simple combo only passes it on to the parent, since its list
// stays up; in the drop-down kinds each event closes the list, and all but kCancel accept the
// item. The index is not needed because the selection is read back from the list.
void combobox_list_event(HWND combo, ListEvent event, int index) {
  Combo* c = g_combos.get(combo);
  if (!c) return;
  if (simple(combo)) {
    if (event == ListEvent::kChoose) {
      show_selection(combo, c);
      notify_parent(combo, CBN_SELCHANGE);
    } else if (event == ListEvent::kDoubleClick) {
      notify_parent(combo, CBN_DBLCLK);
    }
    return;
  }
  (void)index;
  close_list(combo, c, event != ListEvent::kCancel);
}

// Runs a key through the same handling as the combo's own WM_KEYDOWN. False, also for a handle
// without state, means the key was not used.
bool combobox_edit_key(HWND combo, UINT msg, WPARAM vk) {
  Combo* c = g_combos.get(combo);
  return c && handle_key(combo, c, msg, vk);
}

LRESULT CALLBACK combobox_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  Combo* c = g_combos.get(hwnd);
  // Messages can arrive before WM_NCCREATE has made the state and after it is gone; those get
  // default handling. Past this line c is null only in the WM_NCCREATE case.
  if (!c && msg != WM_NCCREATE) return DefWindowProcA(hwnd, msg, wp, lp);
  switch (msg) {
    case WM_NCCREATE: {
      g_combos.create(hwnd);
      // The scroll-bar styles are the list's: the combo itself never shows bars.
      const LONG style = style_of(hwnd);
      if (style & (WS_VSCROLL | WS_HSCROLL))
        SetWindowLongA(hwnd, GWL_STYLE, style & ~(WS_VSCROLL | WS_HSCROLL));
      return DefWindowProcA(hwnd, msg, wp, lp);
    }
    case WM_CREATE: {
      auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lp);
      if (!cs) return -1;
      create_children(hwnd, c, cs);
      if (!(c = g_combos.get(hwnd))) return -1;
      // Must be read before keep_field_height shrinks the window. A drop-down created 120 high
      // remembers 120, closes to a field of, say, 24, and later opens a list of 96.
      c->open_height = window_height(hwnd);
      c->field_height = compute_field_height(hwnd, c);
      keep_field_height(hwnd, c);
      if ((c = g_combos.get(hwnd)) != nullptr) layout_children(hwnd, c);
      return 0;
    }
    case WM_DESTROY:
      // The popup list is not a child, so it is destroyed here. A simple combo's list goes with
      // the combo's other children.
      if (c->list && IsWindow(c->list) && !simple(hwnd)) DestroyWindow(c->list);
      if ((c = g_combos.get(hwnd)) != nullptr) c->list = simple(hwnd) ? c->list : nullptr;
      return 0;
    case WM_NCDESTROY:
      // The state is kept until this last message because others still arrive after WM_DESTROY.
      g_combos.erase(hwnd);
      return DefWindowProcA(hwnd, msg, wp, lp);
    case WM_WINDOWPOSCHANGING: {
      auto* pos = reinterpret_cast<WINDOWPOS*>(lp);
      // A caller's new height is stored as the open height and replaced by the field height before
      // it takes effect: asking for 200 leaves a 24 pixel window and a list of 176. The combo's
      // own resizing is exempt.
      if (pos && !(pos->flags & SWP_NOSIZE) && !simple(hwnd) && !c->resizing) {
        c->open_height = pos->cy;
        pos->cy = c->field_height;
      }
      return DefWindowProcA(hwnd, msg, wp, lp);
    }
    case WM_SIZE:
      if (!simple(hwnd) && !c->resizing && window_height(hwnd) != c->field_height) {
        c->open_height = window_height(hwnd);  // sized without WM_WINDOWPOSCHANGING
        keep_field_height(hwnd, c);
        if (!(c = g_combos.get(hwnd))) return 0;
      }
      layout_children(hwnd, c);
      return 0;
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_ERASEBKGND:
      // Claims the background is already erased, so it is not filled once here and again by
      // WM_PAINT.
      return 1;
    case WM_PAINT:
      paint_client(hwnd, [&](HDC hdc) {
        HGDIOBJ old = SelectObject(hdc, font_or_system(c->font));
        paint(hwnd, c, hdc);
        SelectObject(hdc, old);
      });
      return 0;
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORSTATIC: {
      // The edit and the list ask the combo for their colours. The question goes on to the combo's
      // parent with the child's handle still in lp, so the parent can colour the parts as it would
      // its own controls.
      HWND parent = GetParent(hwnd);
      if (!parent) return reinterpret_cast<LRESULT>(default_ctl_colors(reinterpret_cast<HDC>(wp), msg));
      return SendMessageA(parent, msg, wp, lp);
    }
    case WM_SETFONT:
      c->font = reinterpret_cast<HFONT>(wp);
      if (c->edit) SendMessageA(c->edit, WM_SETFONT, wp, lp);
      if ((c = g_combos.get(hwnd)) && c->list) SendMessageA(c->list, WM_SETFONT, wp, lp);
      if (!(c = g_combos.get(hwnd))) return 0;
      // The field height depends on the font, so it is recomputed and the window resized before
      // the children are laid out in it.
      c->field_height = compute_field_height(hwnd, c);
      keep_field_height(hwnd, c);
      if ((c = g_combos.get(hwnd)) != nullptr) layout_children(hwnd, c);
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(c->font);
    case WM_ENABLE:
      if (c->edit) EnableWindow(c->edit, wp ? TRUE : FALSE);
      if ((c = g_combos.get(hwnd)) && c->list && simple(hwnd)) EnableWindow(c->list, wp ? TRUE : FALSE);
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_SETFOCUS:
      // The focused flag is not set here: the edit answers with EN_SETFOCUS, and the WM_COMMAND
      // case then sets it and tells the parent.
      if (c->edit) {
        SetFocus(c->edit);
        return 0;
      }
      if (!c->focused) {
        c->focused = true;
        InvalidateRect(hwnd, nullptr, FALSE);
        notify_parent(hwnd, CBN_SETFOCUS);
      }
      return 0;
    case WM_KILLFOCUS: {
      HWND to = reinterpret_cast<HWND>(wp);
      // Focus moving to the combo's own edit or list has not left the control, so the list stays
      // open and the parent hears nothing.
      if (to && (to == c->edit || (to == c->list && c->list))) return 0;
      if (c->dropped) close_list(hwnd, c, false);
      if ((c = g_combos.get(hwnd)) != nullptr && c->focused) {
        c->focused = false;
        InvalidateRect(hwnd, nullptr, FALSE);
        notify_parent(hwnd, CBN_KILLFOCUS);
      }
      return 0;
    }
    case WM_COMMAND: {
      // Only the edit's notifications are handled; any other command ends here.
      if (reinterpret_cast<HWND>(lp) != c->edit || !c->edit) return 0;
      switch (HIWORD(wp)) {
        case EN_SETFOCUS:
          if (!c->focused) {
            c->focused = true;
            notify_parent(hwnd, CBN_SETFOCUS);
          }
          break;
        case EN_KILLFOCUS: {
          // EN_KILLFOCUS does not say which window gets the focus, so it is asked for separately,
          // to tell a move within the combo from a real loss.
          HWND to = edit_focus_successor();
          if (to == hwnd || to == c->list) break;
          if (c->dropped) close_list(hwnd, c, false);
          if ((c = g_combos.get(hwnd)) != nullptr && c->focused) {
            c->focused = false;
            notify_parent(hwnd, CBN_KILLFOCUS);
          }
          break;
        }
        case EN_CHANGE:
          if (!c->filling) notify_parent(hwnd, CBN_EDITCHANGE);
          break;
        case EN_UPDATE:
          if (!c->filling) notify_parent(hwnd, CBN_EDITUPDATE);
          break;
        default: break;
      }
      return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      if (simple(hwnd)) return 0;
      const RECT btn = button_rect(hwnd);
      const POINT pt{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
      // A drop-down list reacts to a click anywhere on it, a drop-down combo only to one on the
      // button.
      if (!drop_list(hwnd) && !PtInRect(&btn, pt)) return 0;
      HWND focus_to = c->edit ? c->edit : hwnd;
      if (GetFocus() != focus_to) SetFocus(focus_to);
      // The focus change above can run the parent's notification handlers, so the state is fetched
      // again.
      if (!(c = g_combos.get(hwnd))) return 0;
      if (c->dropped)
        close_list(hwnd, c, true);
      else
        open_list(hwnd, c);
      return 0;
    }
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      if (handle_key(hwnd, c, msg, wp)) return 0;
      if (c->edit) return SendMessageA(c->edit, msg, wp, lp);
      return DefWindowProcA(hwnd, msg, wp, lp);
    case WM_CHAR:
      if (c->edit) return SendMessageA(c->edit, msg, wp, lp);
      // Control characters are ignored. A double-byte character comes as two WM_CHAR messages, and
      // the search waits until feed reports it complete.
      if (std::string s;
          static_cast<unsigned char>(wp & 0xFF) >= 0x20 && c->typed.feed(static_cast<uint8_t>(wp & 0xFF), &s)) {
        // The search starts after the current item and wraps, so repeating a letter cycles through
        // its matches: with "Apple" selected and "Avocado" next, "a" goes to the second and
        // another "a" back to the first.
        const int found = static_cast<int>(
            SendMessageA(c->list, LB_FINDSTRING, static_cast<WPARAM>(cur_sel(c)), reinterpret_cast<LPARAM>(s.c_str())));
        if (found >= 0 && found != cur_sel(c)) {
          SendMessageA(c->list, LB_SETCURSEL, static_cast<WPARAM>(found), 0);
          show_selection(hwnd, c);
          if (!c->dropped) notify_parent(hwnd, CBN_SELCHANGE);
        }
      }
      return 0;
    case WM_SETTEXT: {
      if (c->edit) return SendMessageA(c->edit, WM_SETTEXT, wp, lp);
      // Without an edit, setting the text means selecting the item that matches it exactly. A
      // start of -1 searches the whole list, and a failed search changes nothing.
      const int found = static_cast<int>(SendMessageA(c->list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), lp));
      if (found < 0) return CB_ERR;
      SendMessageA(c->list, LB_SETCURSEL, static_cast<WPARAM>(found), 0);
      InvalidateRect(hwnd, nullptr, FALSE);
      return TRUE;
    }
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH: {
      if (c->edit) return SendMessageA(c->edit, msg, wp, lp);
      const int i = cur_sel(c);
      const std::string t = i >= 0 ? item_text(c->list, i) : std::string();
      if (msg == WM_GETTEXTLENGTH) return static_cast<LRESULT>(t.size());
      // A size of 0 must be refused here, since the subtraction below would wrap to a huge count.
      if (wp == 0 || !lp) return 0;
      // One byte is reserved for the terminator: "Hello" into a 4 byte buffer copies "Hel" and
      // returns 3.
      const size_t n = std::min(static_cast<size_t>(wp) - 1, t.size());
      std::memcpy(reinterpret_cast<char*>(lp), t.data(), n);
      reinterpret_cast<char*>(lp)[n] = '\0';
      return static_cast<LRESULT>(n);
    }
    case WM_CUT:
    case WM_COPY:
    case WM_PASTE:
    case WM_CLEAR:
    case WM_UNDO:
      return c->edit ? SendMessageA(c->edit, msg, wp, lp) : 0;
    default:
      // This tests whether a result is present, not its value, so a CB_* message answered with 0
      // still counts as handled.
      if (const std::optional<LRESULT> r = on_interface(hwnd, c, msg, wp, lp)) return *r;
      return DefWindowProcA(hwnd, msg, wp, lp);
  }
}

// Copies the current state into out. On false, for an unknown window or a null out, nothing is
// written.
bool combobox_model(HWND hwnd, PlatListState* out) {
  Combo* c = g_combos.get(hwnd);
  if (!c || !out) return false;
  out->edit = c->edit;
  out->list = c->list;
  out->dropped = c->dropped;
  out->text = window_text(hwnd);
  return true;
}

// Drops the state without destroying any window here; a combo window that still exists then gets
// default handling in combobox_proc.
void combobox_reset() { g_combos.clear(); }

}  // namespace controls

BOOL GetComboBoxInfo(HWND combo, PCOMBOBOXINFO info) {
  using namespace controls;
  Combo* c = g_combos.get(combo);
  if (!c || !info) return FALSE;
  info->rcItem = field_rect(combo, c);
  // field_rect includes the button for the drop-down kinds, so its width is taken off to leave the
  // text part alone.
  if (!simple(combo)) info->rcItem.right = std::max<LONG>(0, info->rcItem.right - button_width());
  info->rcButton = button_rect(combo);
  info->stateButton = simple(combo) ? 0x8000 /* STATE_SYSTEM_INVISIBLE */ : (c->dropped ? 0x8 : 0);
  info->hwndCombo = combo;
  // A drop-down list has no edit, so the combo itself is reported as the item window.
  info->hwndItem = c->edit ? c->edit : combo;
  info->hwndList = c->list;
  return TRUE;
}
