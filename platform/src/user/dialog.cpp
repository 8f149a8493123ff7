// The dialog manager: IsDialogMessage (Tab and group navigation, Enter and Escape, asking the
// focus control WM_GETDLGCODE first; everything else translated and dispatched), the tab and
// group walks (descending into WS_EX_CONTROLPARENT children) and the check-button helpers.
#include "user/window.h"

#include <win32/kernel.h>

#include <algorithm>

namespace user {
namespace {

// Both chains are walked, so a control that is itself visible and enabled still fails when an
// ancestor is hidden or disabled. tab_order looks only at each container's own bits, which is why
// its output is filtered again through this.
bool usable(const Window* w) { return visible_chain(w) && enabled_chain(w); }

// The dialog's controls in tab order: children in z-order, descending into control parents.
void tab_order(HWND parent, std::vector<HWND>& out) {
  Window* p = get(parent);
  if (!p) return;
  for (HWND c : p->children) {
    Window* w = get(c);
    if (!w) continue;
    // A control parent contributes its children first and then itself, and itself only with
    // WS_TABSTOP. A hidden or disabled one is not descended into, so nothing inside it enters the
    // order.
    if (w->exstyle & WS_EX_CONTROLPARENT) {
      if ((w->style & WS_VISIBLE) && !(w->style & WS_DISABLED)) tab_order(c, out);
      if (!(w->style & WS_TABSTOP)) continue;
    }
    out.push_back(c);
  }
}

}  // namespace
}  // namespace user

using user::get;
using user::Window;

// Returns ctl itself when it is the only usable stop, so callers compare the result with the
// current focus before moving it.
HWND GetNextDlgTabItem(HWND dlg, HWND ctl, BOOL previous) {
  if (!user::checked(dlg)) return nullptr;
  std::vector<HWND> order;
  user::tab_order(dlg, order);
  std::vector<HWND> stops;
  for (HWND h : order) {
    Window* w = get(h);
    if ((w->style & WS_TABSTOP) && user::usable(w)) stops.push_back(h);
  }
  if (stops.empty()) return ctl && user::is_descendant(dlg, ctl) ? ctl : nullptr;
  auto pos = std::find(order.begin(), order.end(), ctl);
  // With no starting point in the order, a forward search enters at the first stop and a backward
  // one at the last.
  if (!ctl || pos == order.end()) return previous ? stops.back() : stops.front();
  // Walk from ctl's place in the full order to the next usable tab stop, wrapping.
  size_t n = order.size(), start = static_cast<size_t>(pos - order.begin());
  // k runs up to n, so ctl's own slot is tried last. Adding n before subtracting k keeps the
  // unsigned index from wrapping: with n = 4 and start = 0, the first backward step gives (0 + 4 -
  // 1) % 4 = 3.
  for (size_t k = 1; k <= n; ++k) {
    size_t i = previous ? (start + n - k) % n : (start + k) % n;
    Window* w = get(order[i]);
    if ((w->style & WS_TABSTOP) && user::usable(w)) return order[i];
  }
  return ctl;
}

HWND GetNextDlgGroupItem(HWND dlg, HWND ctl, BOOL previous) {
  if (!user::checked(dlg)) return nullptr;
  Window* c = get(ctl);
  if (!c || !c->parent) return GetNextDlgTabItem(dlg, nullptr, previous);
  auto& sib = get(c->parent)->children;
  auto it = std::find(sib.begin(), sib.end(), ctl);
  if (it == sib.end()) return ctl;
  // The group runs from the WS_GROUP control at or before ctl to the next WS_GROUP control.
  size_t i = static_cast<size_t>(it - sib.begin());
  // If no control before ctl carries WS_GROUP, the group starts at the first sibling.
  size_t first = i;
  while (first > 0 && !(get(sib[first])->style & WS_GROUP)) --first;
  size_t last = i + 1;
  while (last < sib.size() && !(get(sib[last])->style & WS_GROUP)) ++last;
  size_t n = last - first;
  // Stopping before n leaves ctl out of its own search. With first = 2, last = 5 and i = 3, n is
  // 3: forward tries 2 + (1 + 1) % 3 = 4, backward tries 2 + (1 + 3 - 1) % 3 = 2.
  for (size_t k = 1; k < n; ++k) {
    size_t j = previous ? first + (i - first + n - k) % n : first + (i - first + k) % n;
    if (user::usable(get(sib[j]))) return sib[j];
  }
  return ctl;
}

// A TRUE result means the message has been fully handled, dispatch included, so the caller's loop
// must not dispatch it again.
BOOL IsDialogMessageA(HWND dlg, LPMSG msg) {
  if (!msg || !dlg || !get(dlg)) return FALSE;
  if (msg->hwnd != dlg && !user::is_descendant(dlg, msg->hwnd)) return FALSE;
  if (msg->message == WM_KEYDOWN) {
    LRESULT code = SendMessageA(msg->hwnd, WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg));
    if (!(code & DLGC_WANTALLKEYS)) {
      HWND focus = GetFocus();
      switch (msg->wParam) {
        case VK_TAB:
          // The break leaves only the switch, so a control that wants Tab receives the key through
          // the normal translate and dispatch below.
          if (code & DLGC_WANTTAB) break;
          {
            bool shift = GetKeyState(VK_SHIFT) < 0;
            HWND next = GetNextDlgTabItem(dlg, focus, shift);
            if (next && next != focus) {
              SetFocus(next);
              // Edit-like controls get their whole text selected when Tab brings the focus to
              // them; 0 to -1 means everything.
              if (SendMessageA(next, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL)
                SendMessageA(next, EM_SETSEL, 0, -1);
            }
          }
          return TRUE;
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN:
          if (code & DLGC_WANTARROWS) break;
          {
            bool back = msg->wParam == VK_LEFT || msg->wParam == VK_UP;
            HWND next = GetNextDlgGroupItem(dlg, focus, back);
            if (next && next != focus) {
              SetFocus(next);
              LRESULT next_code = SendMessageA(next, WM_GETDLGCODE, 0, 0);
              // Looked up only after SetFocus and the query, since the handlers they run can
              // destroy the control. Only automatic radio buttons are clicked; others merely take
              // the focus.
              Window* nw = get(next);
              if (nw && (next_code & DLGC_RADIOBUTTON) && (nw->style & BS_TYPEMASK) == BS_AUTORADIOBUTTON)
                SendMessageA(next, BM_CLICK, 0, 0);
            }
          }
          return TRUE;
        case VK_ESCAPE:
        case VK_CANCEL:
          // The command goes out even when the dialog has no IDCANCEL control; lParam is then
          // null.
          SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                       reinterpret_cast<LPARAM>(GetDlgItem(dlg, IDCANCEL)));
          return TRUE;
        case VK_RETURN:
        case VK_EXECUTE: {
          LRESULT def = SendMessageA(dlg, DM_GETDEFID, 0, 0);
          // The low word of the DM_GETDEFID answer is a button id only when the high word is
          // DC_HASDEFID. Without it, or when no control has that id, Enter falls back to IDOK.
          HWND item = HIWORD(def) == DC_HASDEFID ? GetDlgItem(dlg, LOWORD(def)) : nullptr;
          if (item) {
            // A disabled default button swallows Enter: no command is sent, and IDOK is not tried
            // instead.
            if (IsWindowEnabled(item))
              SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(LOWORD(def), BN_CLICKED), reinterpret_cast<LPARAM>(item));
          } else {
            SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                         reinterpret_cast<LPARAM>(GetDlgItem(dlg, IDOK)));
          }
          return TRUE;
        }
        default:
          break;
      }
    }
  }
  TranslateMessage(msg);
  DispatchMessageA(msg);
  return TRUE;
}

BOOL CheckDlgButton(HWND dlg, int id, UINT check) {
  HWND c = GetDlgItem(dlg, id);
  if (!c) return FALSE;
  SendMessageA(c, BM_SETCHECK, check, 0);
  return TRUE;
}

UINT IsDlgButtonChecked(HWND dlg, int id) {
  HWND c = GetDlgItem(dlg, id);
  return c ? static_cast<UINT>(SendMessageA(c, BM_GETCHECK, 0, 0)) : 0;
}

// Ids in the range without a control are skipped. A check value outside first..last clears every
// button found.
BOOL CheckRadioButton(HWND dlg, int first, int last, int check) {
  if (!user::checked(dlg)) return FALSE;
  for (int id = first; id <= last; ++id)
    if (HWND c = GetDlgItem(dlg, id)) SendMessageA(c, BM_SETCHECK, id == check ? BST_CHECKED : BST_UNCHECKED, 0);
  return TRUE;
}
