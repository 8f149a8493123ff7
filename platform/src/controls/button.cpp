// The BUTTON class: push buttons, check boxes, radio buttons (plain and automatic), group boxes,
// owner-drawn and bitmap buttons. State changes go through messages the button sends itself
// (BM_SETSTATE, BM_SETCHECK), so a subclass sees and can swallow them.
#include <cstring>
#include <strings.h>

#include "common.h"
#include "procs.h"

namespace controls {
namespace {

// Per-window state. `pushed` is the highlight, while `mouse_down` and `space_down` record a press
// in progress; dragging off the button clears `pushed` but leaves `mouse_down` set, so dragging
// back can highlight it again.
struct Button {
  int check = 0;
  bool pushed = false;   // highlighted (BST_PUSHED)
  bool focused = false;
  bool mouse_down = false;
  bool space_down = false;
  HFONT font = nullptr;
  // Held as a bare handle that nothing in this control deletes; `image_type` tells how to read it,
  // and painting uses it just for IMAGE_BITMAP.
  HANDLE image = nullptr;
  WPARAM image_type = IMAGE_BITMAP;
};

// An entry lives from WM_NCCREATE to WM_NCDESTROY. Sent messages can run code that destroys the
// window, so a Button pointer must be looked up again before it is used after one.
StateTable<Button> g_buttons;

constexpr int kBoxSize = 13;
constexpr int kTextGap = 4;

// The button types are numbers within the masked bits, not separate flags, so compare the result
// with == and do not test it with &.
LONG kind_of(HWND hwnd) { return style_of(hwnd) & BS_TYPEMASK; }

// Radio kinds count as check kinds too; code that treats them differently has to test
// is_radio_kind first.
bool is_check_kind(LONG k) {
  return k == BS_CHECKBOX || k == BS_AUTOCHECKBOX || k == BS_3STATE || k == BS_AUTO3STATE ||
         k == BS_RADIOBUTTON || k == BS_AUTORADIOBUTTON;
}
bool is_radio_kind(LONG k) { return k == BS_RADIOBUTTON || k == BS_AUTORADIOBUTTON; }

// Siblings can be of any class, and the same low style bits mean something else there, so the
// class name has to match before the kind is trusted.
bool is_auto_radio(HWND hwnd) {
  char cls[16] = {0};
  GetClassNameA(hwnd, cls, sizeof cls);
  return strcasecmp(cls, "Button") == 0 && kind_of(hwnd) == BS_AUTORADIOBUTTON;
}

// Unchecks the other automatic radio buttons of `self`'s group: the run of siblings from the
// WS_GROUP window at or before `self` up to the next WS_GROUP window.
void uncheck_group(HWND self) {
  HWND start = self;
  // Without a WS_GROUP window before it, the group begins at the first sibling. For A (WS_GROUP),
  // B, C, D (WS_GROUP) and self C, the walk back stops at A, and the forward loop then visits A, B
  // and C and ends at D.
  while (!(style_of(start) & WS_GROUP)) {
    HWND prev = GetWindow(start, GW_HWNDPREV);
    if (!prev) break;
    start = prev;
  }
  for (HWND w = start; w; w = GetWindow(w, GW_HWNDNEXT)) {
    // The start window is exempt because it normally carries WS_GROUP itself and would end the
    // loop at once.
    if (w != start && (style_of(w) & WS_GROUP)) break;
    if (w != self && is_auto_radio(w) && SendMessageA(w, BM_GETCHECK, 0, 0) != BST_UNCHECKED)
      SendMessageA(w, BM_SETCHECK, BST_UNCHECKED, 0);
  }
}

// itemAction says what changed, while itemState describes the whole current state. The structure
// is on the stack and the send is synchronous, so its address is good just for the length of the
// parent's handler.
void send_draw_item(HWND hwnd, Button* b, HDC hdc, UINT action) {
  HWND parent = GetParent(hwnd);
  if (!parent) return;
  DRAWITEMSTRUCT dis{};
  dis.CtlType = ODT_BUTTON;
  dis.CtlID = static_cast<UINT>(GetDlgCtrlID(hwnd));
  dis.itemID = 0;
  dis.itemAction = action;
  dis.itemState = (b->pushed ? ODS_SELECTED : 0) | (b->focused ? ODS_FOCUS : 0) |
                  (IsWindowEnabled(hwnd) ? 0 : ODS_DISABLED);
  dis.hwndItem = hwnd;
  dis.hDC = hdc;
  dis.rcItem = client_rect(hwnd);
  SendMessageA(parent, WM_DRAWITEM, static_cast<WPARAM>(dis.CtlID), reinterpret_cast<LPARAM>(&dis));
}

// An owner-drawn button redraws the changed aspect at once on its own DC.
void redraw_aspect(HWND hwnd, Button* b, UINT action) {
  if (kind_of(hwnd) == BS_OWNERDRAW) {
    HDC hdc = GetDC(hwnd);
    if (hdc) {
      send_draw_item(hwnd, b, hdc, action);
      ReleaseDC(hwnd, hdc);
    }
  } else {
    InvalidateRect(hwnd, nullptr, FALSE);
  }
}

// Centres without scaling: a 16-pixel bitmap in an area 40 wide starting at 2 lands at 2 + (40 -
// 16) / 2 = 14, or 15 with the pressed shift of 1. A bitmap larger than the area gets a negative
// offset and hangs over both sides.
void draw_bitmap_centered(HDC hdc, HANDLE image, const RECT& area, int shift) {
  BITMAP bm{};
  if (!image || !GetObjectA(image, sizeof bm, &bm)) return;
  HDC mem = CreateCompatibleDC(hdc);
  if (!mem) return;
  HGDIOBJ old = SelectObject(mem, image);
  if (old) {
    const int x = area.left + (area.right - area.left - bm.bmWidth) / 2 + shift;
    const int y = area.top + (area.bottom - area.top - bm.bmHeight) / 2 + shift;
    BitBlt(hdc, x, y, bm.bmWidth, bm.bmHeight, mem, 0, 0, SRCCOPY);
    // The bitmap has to leave the memory DC before the DC goes, so that its owner can select it
    // elsewhere or delete it.
    SelectObject(mem, old);
  }
  DeleteDC(mem);
}

void draw_label(HDC hdc, const std::string& text, RECT rc, UINT format, bool enabled) {
  SetBkMode(hdc, TRANSPARENT);
  if (!enabled) SetTextColor(hdc, GetSysColor(COLOR_GRAYTEXT));
  DrawTextA(hdc, text.c_str(), static_cast<int>(text.size()), &rc, format);
}

// `down` is separate from the highlight because a push-like check box stays sunken while it is
// checked. The colour request comes first, as it supplies the background brush and lets the parent
// set the DC's text colour.
void paint_push(HWND hwnd, Button* b, HDC hdc, const RECT& rc, bool down) {
  HBRUSH br = request_colors(hwnd, hdc, WM_CTLCOLORBTN);
  FillRect(hdc, &rc, br);
  RECT edge = rc;
  if (kind_of(hwnd) == BS_DEFPUSHBUTTON) {
    FrameRect(hdc, &edge, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    InflateRect(&edge, -1, -1);
  }
  DrawEdge(hdc, &edge, down ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
  const int shift = down ? 1 : 0;
  RECT inner = rc;
  InflateRect(&inner, -2, -2);
  // The style, the image type and a handle must all be there; otherwise the caption is drawn.
  if ((style_of(hwnd) & BS_BITMAP) && b->image_type == IMAGE_BITMAP && b->image) {
    draw_bitmap_centered(hdc, b->image, inner, shift);
  } else {
    RECT text = inner;
    OffsetRect(&text, shift, shift);
    draw_label(hdc, window_text(hwnd), text, DT_CENTER | DT_VCENTER | DT_SINGLELINE,
               IsWindowEnabled(hwnd) != FALSE);
  }
  if (b->focused) {
    RECT focus = rc;
    InflateRect(&focus, -3, -3);
    DrawFocusRect(hdc, &focus);
  }
}

void paint_check(HWND hwnd, Button* b, HDC hdc, const RECT& rc, LONG kind) {
  HBRUSH br = request_colors(hwnd, hdc, WM_CTLCOLORSTATIC);
  // Read after the colour request so that a colour set by the parent is kept for the label;
  // draw_label still replaces it with grey when the button is disabled.
  const COLORREF text_color = GetTextColor(hdc);
  FillRect(hdc, &rc, br);
  const bool left_text = (style_of(hwnd) & BS_LEFTTEXT) != 0;
  // Centres the box vertically: in a client area 21 high the 13-pixel box starts at (21 - 13) / 2
  // = 4.
  const int top = rc.top + (rc.bottom - rc.top - kBoxSize) / 2;
  const int left = left_text ? rc.right - kBoxSize : rc.left;
  RECT box{left, top, left + kBoxSize, top + kBoxSize};
  const COLORREF face = GetSysColor(b->pushed ? COLOR_BTNFACE : COLOR_WINDOW);
  HBRUSH face_brush = CreateSolidBrush(face);
  HPEN mark_pen = CreatePen(PS_SOLID, 1, GetSysColor(IsWindowEnabled(hwnd) ? COLOR_WINDOWTEXT
                                                                            : COLOR_GRAYTEXT));
  if (is_radio_kind(kind)) {
    HPEN outline = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
    HGDIOBJ op = SelectObject(hdc, outline);
    HGDIOBJ ob = SelectObject(hdc, face_brush);
    Ellipse(hdc, box.left, box.top, box.right - 1, box.bottom - 1);
    if (b->check) {
      SelectObject(hdc, mark_pen);
      HBRUSH dot = CreateSolidBrush(GetSysColor(COLOR_WINDOWTEXT));
      SelectObject(hdc, dot);
      Ellipse(hdc, box.left + 4, box.top + 4, box.left + 8, box.top + 8);
      // Selects the original brush again before the dot is deleted, since a GDI object must not be
      // deleted while a DC holds it. The pens are likewise deselected before their deletion below.
      SelectObject(hdc, ob);
      DeleteObject(dot);
    }
    SelectObject(hdc, ob);
    SelectObject(hdc, op);
    DeleteObject(outline);
  } else {
    RECT edge = box;
    DrawEdge(hdc, &edge, EDGE_SUNKEN, BF_RECT);
    RECT inner = box;
    InflateRect(&inner, -2, -2);
    // The indeterminate state shows a tick on a button-face background, because the test below
    // accepts any non-zero check. The system colour brush is shared and must not be deleted,
    // unlike face_brush.
    FillRect(hdc, &inner, b->check == BST_INDETERMINATE ? GetSysColorBrush(COLOR_BTNFACE)
                                                        : face_brush);
    if (b->check) {
      // A tick: three rows of a V from (3,5) down to (5,7) and up to (9,3), inside the box.
      HGDIOBJ op = SelectObject(hdc, mark_pen);
      for (int row = 0; row < 3; ++row) {
        MoveToEx(hdc, box.left + 3, box.top + 5 + row, nullptr);
        LineTo(hdc, box.left + 5, box.top + 7 + row);
        // LineTo leaves out its end point, so aiming at (10,2) makes (9,3) the last pixel of the
        // first row.
        LineTo(hdc, box.left + 10, box.top + 2 + row);
      }
      SelectObject(hdc, op);
    }
  }
  DeleteObject(mark_pen);
  DeleteObject(face_brush);
  RECT text = rc;
  if (left_text)
    text.right = box.left - kTextGap;
  else
    text.left = box.right + kTextGap;
  SetTextColor(hdc, text_color);
  const std::string label = window_text(hwnd);
  draw_label(hdc, label, text, DT_LEFT | DT_VCENTER | DT_SINGLELINE, IsWindowEnabled(hwnd) != FALSE);
  if (b->focused && !label.empty()) {
    // Measures on a copy, because DT_CALCRECT overwrites the rectangle. With text 13 high in a
    // client area 21 high, the focus frame runs from 21 / 2 centring at 4, less 1, to 3 + 13 + 2 =
    // 18.
    RECT calc = text;
    HDC dc = hdc;
    DrawTextA(dc, label.c_str(), static_cast<int>(label.size()), &calc,
              DT_LEFT | DT_SINGLELINE | DT_CALCRECT);
    const int h = calc.bottom - calc.top;
    RECT focus{text.left - 1, rc.top + (rc.bottom - rc.top - h) / 2 - 1, calc.right + 1, 0};
    focus.bottom = focus.top + h + 2;
    DrawFocusRect(hdc, &focus);
  }
}

void paint_group(HWND hwnd, HDC hdc, const RECT& rc) {
  HBRUSH br = request_colors(hwnd, hdc, WM_CTLCOLORSTATIC);
  const std::string title = window_text(hwnd);
  const int th = font_height(hdc, nullptr);
  RECT frame = rc;
  // Lowers the top edge by half a line so that it runs through the middle of the title: a 16-pixel
  // font puts it at 8.
  frame.top += th / 2;
  DrawEdge(hdc, &frame, EDGE_ETCHED, BF_RECT);
  if (title.empty()) return;
  RECT text{rc.left + 8, rc.top, rc.right - 8, rc.top + th};
  RECT calc = text;
  DrawTextA(hdc, title.c_str(), static_cast<int>(title.size()), &calc,
            DT_LEFT | DT_SINGLELINE | DT_CALCRECT);
  // Covers the etched line behind the title with the parent's brush, leaving a gap 2 pixels wider
  // on each side. The width is capped at the text area, so a long title does not erase the frame's
  // right corner.
  RECT back{text.left - 2, text.top, (calc.right < text.right ? calc.right : text.right) + 2,
            text.bottom};
  FillRect(hdc, &back, br);
  draw_label(hdc, title, text, DT_LEFT | DT_SINGLELINE, IsWindowEnabled(hwnd) != FALSE);
}

void paint(HWND hwnd, Button* b, HDC hdc) {
  const RECT rc = client_rect(hwnd);
  const LONG kind = kind_of(hwnd);
  // Selected before the kinds part ways, so an owner-drawing parent also receives the DC with the
  // button's font in it.
  HGDIOBJ old_font = SelectObject(hdc, font_or_system(b->font));
  if (kind == BS_OWNERDRAW) {
    send_draw_item(hwnd, b, hdc, ODA_DRAWENTIRE);
  } else if (kind == BS_GROUPBOX) {
    paint_group(hwnd, hdc, rc);
  } else if (is_check_kind(kind) && !(style_of(hwnd) & BS_PUSHLIKE)) {
    paint_check(hwnd, b, hdc, rc, kind);
  } else {
    // Push-like check and radio buttons end up here and look pressed for any non-zero check,
    // indeterminate included.
    paint_push(hwnd, b, hdc, rc, b->pushed || (is_check_kind(kind) && b->check));
  }
  SelectObject(hdc, old_font);
}

// The click a release completes: auto kinds change their check through BM_SETCHECK sent to
// themselves, then the parent hears BN_CLICKED.
void click(HWND hwnd) {
  const LONG kind = kind_of(hwnd);
  const int check = static_cast<int>(SendMessageA(hwnd, BM_GETCHECK, 0, 0));
  // The non-automatic kinds match no branch: their check stays as it is, and the parent has to set
  // it in answer to BN_CLICKED.
  if (kind == BS_AUTOCHECKBOX) {
    SendMessageA(hwnd, BM_SETCHECK, check ? BST_UNCHECKED : BST_CHECKED, 0);
  } else if (kind == BS_AUTO3STATE) {
    // Cycles unchecked, checked, indeterminate: 0 to 1, 1 to 2, and 2 back to 0.
    SendMessageA(hwnd, BM_SETCHECK, static_cast<WPARAM>((check + 1) % 3), 0);
  } else if (kind == BS_AUTORADIOBUTTON) {
    SendMessageA(hwnd, BM_SETCHECK, BST_CHECKED, 0);
    uncheck_group(hwnd);
  }
  notify_parent(hwnd, BN_CLICKED);
}

bool notifies(HWND hwnd) { return (style_of(hwnd) & BS_NOTIFY) != 0; }

// `lp` holds client coordinates, which can be negative while the mouse is captured. The right and
// bottom edges are outside: in a button 75 wide, x = 74 is in and x = 75 is out.
bool inside(HWND hwnd, LPARAM lp) {
  const RECT rc = client_rect(hwnd);
  const POINT pt{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
  // A button without area can still be clicked by BM_CLICK, which presses at 0,0.
  if (IsRectEmpty(&rc)) return pt.x == 0 && pt.y == 0;
  return PtInRect(&rc, pt) != FALSE;
}

void press(HWND hwnd, Button* b) {
  if (GetFocus() != hwnd) SetFocus(hwnd);
  b = g_buttons.get(hwnd);  // focus messages may have run anything
  if (!b) return;
  SetCapture(hwnd);
  // Set before BM_SETSTATE is sent, and `b` is not touched after that, since the send may run a
  // subclass or an owner-drawing parent.
  b->mouse_down = true;
  SendMessageA(hwnd, BM_SETSTATE, TRUE, 0);
}

// Ends a press: takes the highlight off. Returns whether it was on, i.e. whether the press had
// taken effect (a subclass that swallows BM_SETSTATE keeps the button from acting).
bool release(HWND hwnd, Button* b) {
  // Copied before the send, because the button may be gone when it returns.
  const bool was_pushed = b->pushed;
  if (was_pushed) SendMessageA(hwnd, BM_SETSTATE, FALSE, 0);
  return was_pushed;
}

}  // namespace

LRESULT CALLBACK button_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  Button* b = g_buttons.get(hwnd);
  // Messages that arrive before WM_NCCREATE or after WM_NCDESTROY find no state and get default
  // handling; the cases below can rely on `b` being set, apart from WM_NCCREATE.
  if (!b && msg != WM_NCCREATE) return DefWindowProcA(hwnd, msg, wp, lp);
  const LONG kind = kind_of(hwnd);
  switch (msg) {
    case WM_NCCREATE:
      g_buttons.create(hwnd);
      return DefWindowProcA(hwnd, msg, wp, lp);
    case WM_NCDESTROY:
      g_buttons.erase(hwnd);
      return DefWindowProcA(hwnd, msg, wp, lp);
    case WM_NCHITTEST:
      // Lets the mouse through to the windows lying under the group box, such as the controls
      // inside its frame.
      if (kind == BS_GROUPBOX) return HTTRANSPARENT;
      return DefWindowProcA(hwnd, msg, wp, lp);
    case WM_GETDLGCODE:
      if (kind == BS_GROUPBOX) return DLGC_STATIC;
      // Tested before the check kinds, which include radio buttons and would hide the radio code
      // from the dialog's arrow-key handling.
      if (is_radio_kind(kind)) return DLGC_BUTTON | DLGC_RADIOBUTTON;
      if (is_check_kind(kind)) return DLGC_BUTTON;
      if (kind == BS_DEFPUSHBUTTON) return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
      return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
    case WM_ERASEBKGND:
      return 1;  // WM_PAINT covers the whole face
    case WM_PAINT:
      paint_client(hwnd, [&](HDC hdc) { paint(hwnd, b, hdc); });
      return 0;
    case WM_SETTEXT:
      return set_text_and_redraw(hwnd, wp, lp);
    case WM_ENABLE:
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_SETFONT:
      set_font(hwnd, &b->font, wp, lp);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(b->font);
    case WM_LBUTTONDBLCLK:
      if (kind == BS_GROUPBOX) return 0;
      // These buttons report the double click and start no press, so the WM_LBUTTONUP that follows
      // finds `mouse_down` false and does nothing. Other kinds treat it as a new press, which
      // makes fast clicking count every time.
      if (notifies(hwnd) || kind == BS_OWNERDRAW || is_radio_kind(kind)) {
        notify_parent(hwnd, BN_DOUBLECLICKED);
        return 0;
      }
      press(hwnd, b);
      return 0;
    case WM_LBUTTONDOWN:
      if (kind == BS_GROUPBOX) return 0;
      press(hwnd, b);
      return 0;
    case WM_MOUSEMOVE:
      if (b->mouse_down && GetCapture() == hwnd) {
        const bool in = inside(hwnd, lp);
        // Sends just on a change: dragging off the button removes the highlight and dragging back
        // restores it.
        if (in != b->pushed) SendMessageA(hwnd, BM_SETSTATE, in ? TRUE : FALSE, 0);
      }
      return 0;
    case WM_LBUTTONUP: {
      if (!b->mouse_down) return 0;
      // Cleared before ReleaseCapture, whose WM_CAPTURECHANGED would otherwise be taken for a
      // cancelled press.
      b->mouse_down = false;
      const bool in = inside(hwnd, lp);
      const bool was_pushed = release(hwnd, b);
      if (GetCapture() == hwnd) ReleaseCapture();
      // A click needs the highlight to have been on, the pointer to be inside and the button to
      // have survived the messages sent by release.
      if (was_pushed && in && g_buttons.get(hwnd)) click(hwnd);
      return 0;
    }
    case WM_CAPTURECHANGED:
      // `lp` is the window gaining the capture. Losing it to another window cancels the press
      // without a click.
      if (b->mouse_down && reinterpret_cast<HWND>(lp) != hwnd) {
        b->mouse_down = false;
        release(hwnd, b);
      }
      return 0;
    case WM_KEYDOWN:
      if (wp == VK_SPACE && kind != BS_GROUPBOX) {
        // Holding the key repeats WM_KEYDOWN, so the flag lets just the first one press; a mouse
        // press under way blocks the key too.
        if (!b->space_down && !b->mouse_down) {
          b->space_down = true;
          SendMessageA(hwnd, BM_SETSTATE, TRUE, 0);
        }
        return 0;
      }
      return DefWindowProcA(hwnd, msg, wp, lp);
    case WM_KEYUP:
      if (wp == VK_SPACE && b->space_down) {
        b->space_down = false;
        if (release(hwnd, b) && g_buttons.get(hwnd)) click(hwnd);
        return 0;
      }
      return DefWindowProcA(hwnd, msg, wp, lp);
    case WM_SETFOCUS:
      b->focused = true;
      redraw_aspect(hwnd, b, ODA_FOCUS);
      if (notifies(hwnd)) notify_parent(hwnd, BN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS: {
      b->focused = false;
      // Noted before the flags are cleared. Losing focus in mid-press drops the highlight and the
      // capture but clicks nothing.
      const bool pressing = b->mouse_down || b->space_down;
      b->space_down = false;
      if (pressing) {
        b->mouse_down = false;
        release(hwnd, b);
        if (GetCapture() == hwnd) ReleaseCapture();
      }
      // Looked up again because the messages sent above may have destroyed the button.
      if ((b = g_buttons.get(hwnd)) != nullptr) redraw_aspect(hwnd, b, ODA_FOCUS);
      if (notifies(hwnd)) notify_parent(hwnd, BN_KILLFOCUS);
      return 0;
    }
    case BM_GETCHECK:
      return is_check_kind(kind) ? b->check : BST_UNCHECKED;
    case BM_SETCHECK: {
      if (!is_check_kind(kind)) return 0;
      int v = static_cast<int>(wp);
      // Unknown values become unchecked, and indeterminate becomes checked on a two-state kind: 2
      // sent to a BS_AUTOCHECKBOX stores 1.
      if (v != BST_CHECKED && v != BST_INDETERMINATE) v = BST_UNCHECKED;
      if (v == BST_INDETERMINATE && kind != BS_3STATE && kind != BS_AUTO3STATE) v = BST_CHECKED;
      if (v != b->check) {
        b->check = v;
        InvalidateRect(hwnd, nullptr, FALSE);
      }
      return 0;
    }
    case BM_GETSTATE:
      return (is_check_kind(kind) ? b->check : 0) | (b->pushed ? BST_PUSHED : 0) |
             (b->focused ? BST_FOCUS : 0);
    case BM_SETSTATE: {
      const bool on = wp != 0;
      if (on != b->pushed) {
        b->pushed = on;
        redraw_aspect(hwnd, b, ODA_SELECT);
      }
      return 0;
    }
    case BM_SETSTYLE: {
      // Replaces the low 16 bits, where the button styles live, and keeps the window styles above
      // them: 0x50010000 with wp = 1 becomes 0x50010001. The stored check is left alone.
      const LONG style = (style_of(hwnd) & ~0xFFFFL) | static_cast<LONG>(wp & 0xFFFF);
      SetWindowLongA(hwnd, GWL_STYLE, style);
      if (LOWORD(static_cast<DWORD_PTR>(lp))) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    }
    case BM_CLICK:
      if (!IsWindowEnabled(hwnd)) return 0;
      // Goes through the normal press and release at client point 0,0, so focus and capture move
      // as for a real click, and a subclass that swallows BM_SETSTATE stops this one as well.
      SendMessageA(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, 0);
      SendMessageA(hwnd, WM_LBUTTONUP, 0, 0);
      return 0;
    case BM_GETIMAGE:
      return wp == b->image_type ? reinterpret_cast<LRESULT>(b->image) : 0;
    case BM_SETIMAGE: {
      if (wp != IMAGE_BITMAP && wp != IMAGE_ICON) return 0;
      // The previous handle is returned if it was of the type being set; otherwise the caller gets
      // null.
      HANDLE old = b->image_type == wp ? b->image : nullptr;
      b->image = reinterpret_cast<HANDLE>(lp);
      b->image_type = wp;
      InvalidateRect(hwnd, nullptr, FALSE);
      return reinterpret_cast<LRESULT>(old);
    }
    default:
      return DefWindowProcA(hwnd, msg, wp, lp);
  }
}

// Copies the state without sending messages, so a subclass cannot alter the answer. For a window
// without button state it returns false and leaves `out` untouched.
bool button_model(HWND hwnd, PlatButtonState* out) {
  const Button* b = g_buttons.get(hwnd);
  if (!b || !out) return false;
  out->check = b->check;
  out->pushed = b->pushed;
  out->focused = b->focused;
  out->image = b->image;
  return true;
}

void button_reset() { g_buttons.clear(); }

}  // namespace controls
