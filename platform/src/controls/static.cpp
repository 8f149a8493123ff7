// The STATIC class: text labels (left, centred, right), etched lines and frames, rectangles and
// bitmaps. It takes no input unless SS_NOTIFY is set: the mouse passes through to what is under.
#include "common.h"
#include "procs.h"

namespace controls {
namespace {

// State of one control. Both handles are borrowed: nothing here deletes them, so whoever set them
// stays responsible for them.
struct Static {
  HFONT font = nullptr;
  HANDLE image = nullptr;
};

StateTable<Static> g_statics;

// The kind is a number held in the masked bits, not a set of flags, so it is compared for equality
// and never tested bit by bit.
LONG kind_of(HWND hwnd) { return style_of(hwnd) & SS_TYPEMASK; }

void paint_text(HWND hwnd, Static* s, HDC hdc, const RECT& rc, LONG kind) {
  // The parent is asked for brush and colours before any text is drawn. The grey of a disabled
  // label is set later and so wins over the parent's text colour.
  HBRUSH br = request_colors(hwnd, hdc, WM_CTLCOLORSTATIC);
  FillRect(hdc, &rc, br);
  UINT format = 0;
  switch (kind) {
    case SS_CENTER: format = DT_CENTER | DT_WORDBREAK; break;
    case SS_RIGHT: format = DT_RIGHT | DT_WORDBREAK; break;
    case SS_LEFTNOWORDWRAP:
    case SS_SIMPLE: format = DT_LEFT | DT_SINGLELINE; break;
    default: format = DT_LEFT | DT_WORDBREAK; break;
  }
  // With SS_NOPREFIX an ampersand is drawn as it is. Otherwise DrawText takes it as the mark of an
  // underlined letter.
  if (style_of(hwnd) & SS_NOPREFIX) format |= DT_NOPREFIX;
  format |= DT_EXPANDTABS;
  const std::string text = window_text(hwnd);
  HGDIOBJ old = SelectObject(hdc, font_or_system(s->font));
  SetBkMode(hdc, TRANSPARENT);
  if (!IsWindowEnabled(hwnd)) SetTextColor(hdc, GetSysColor(COLOR_GRAYTEXT));
  // DrawText takes a rectangle it may write to, so it gets a copy.
  RECT r = rc;
  DrawTextA(hdc, text.c_str(), static_cast<int>(text.size()), &r, format);
  SelectObject(hdc, old);
}

void paint(HWND hwnd, Static* s, HDC hdc) {
  RECT rc = client_rect(hwnd);
  const LONG kind = kind_of(hwnd);
  switch (kind) {
    case SS_ETCHEDHORZ: DrawEdge(hdc, &rc, EDGE_ETCHED, BF_TOP); return;
    case SS_ETCHEDVERT: DrawEdge(hdc, &rc, EDGE_ETCHED, BF_LEFT); return;
    case SS_ETCHEDFRAME: DrawEdge(hdc, &rc, EDGE_ETCHED, BF_RECT); return;
    case SS_BLACKRECT: FillRect(hdc, &rc, GetSysColorBrush(COLOR_WINDOWFRAME)); return;
    case SS_GRAYRECT: FillRect(hdc, &rc, GetSysColorBrush(COLOR_BTNSHADOW)); return;
    case SS_WHITERECT: FillRect(hdc, &rc, GetSysColorBrush(COLOR_BTNHIGHLIGHT)); return;
    case SS_BLACKFRAME: FrameRect(hdc, &rc, GetSysColorBrush(COLOR_WINDOWFRAME)); return;
    case SS_GRAYFRAME: FrameRect(hdc, &rc, GetSysColorBrush(COLOR_BTNSHADOW)); return;
    case SS_WHITEFRAME: FrameRect(hdc, &rc, GetSysColorBrush(COLOR_BTNHIGHLIGHT)); return;
    case SS_BITMAP: {
      HBRUSH br = request_colors(hwnd, hdc, WM_CTLCOLORSTATIC);
      FillRect(hdc, &rc, br);
      BITMAP bm{};
      // Without an image, or when the handle does not describe a bitmap, only the background is
      // painted.
      if (!s->image || !GetObjectA(s->image, sizeof bm, &bm)) return;
      HDC mem = CreateCompatibleDC(hdc);
      if (!mem) return;
      HGDIOBJ old = SelectObject(mem, s->image);
      // Selecting can fail, for instance while the bitmap is selected into another device context.
      // Then nothing is copied. The bitmap is drawn at its own size from the top-left corner,
      // without scaling.
      if (old) {
        BitBlt(hdc, 0, 0, bm.bmWidth, bm.bmHeight, mem, 0, 0, SRCCOPY);
        SelectObject(mem, old);
      }
      DeleteDC(mem);
      return;
    }
    case SS_OWNERDRAW: {
      HWND parent = GetParent(hwnd);
      if (!parent) return;
      // The record lives on the stack, which works because SendMessage returns only after the
      // parent has drawn. The parent must not keep the pointer.
      DRAWITEMSTRUCT dis{};
      dis.CtlType = ODT_STATIC;
      dis.CtlID = static_cast<UINT>(GetDlgCtrlID(hwnd));
      dis.itemAction = ODA_DRAWENTIRE;
      dis.itemState = IsWindowEnabled(hwnd) ? 0 : ODS_DISABLED;
      dis.hwndItem = hwnd;
      dis.hDC = hdc;
      dis.rcItem = rc;
      SendMessageA(parent, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
      return;
    }
    // These kinds paint nothing, not even a background.
    case SS_ICON:
    case SS_ENHMETAFILE:
    case SS_USERITEM:
      return;
    default:
      paint_text(hwnd, s, hdc, rc, kind);
  }
}

}  // namespace

LRESULT CALLBACK static_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  Static* s = g_statics.get(hwnd);
  // State exists from WM_NCCREATE to WM_NCDESTROY. Messages outside that span, or after
  // static_reset, get default handling, so the cases below can use s freely.
  if (!s && msg != WM_NCCREATE) return DefWindowProcA(hwnd, msg, wp, lp);
  switch (msg) {
    case WM_NCCREATE:
      g_statics.create(hwnd);
      return DefWindowProcA(hwnd, msg, wp, lp);
    case WM_NCDESTROY:
      // After this s points to freed state, so nothing but the default procedure may follow.
      g_statics.erase(hwnd);
      return DefWindowProcA(hwnd, msg, wp, lp);
    case WM_NCHITTEST:
      // HTTRANSPARENT makes the system look for another window of the thread under the pointer.
      // That is why the mouse cases below matter mainly for SS_NOTIFY controls.
      if (!(style_of(hwnd) & SS_NOTIFY)) return HTTRANSPARENT;
      return DefWindowProcA(hwnd, msg, wp, lp);
    case WM_GETDLGCODE:
      return DLGC_STATIC;
    case WM_ERASEBKGND:
      return 1;  // text kinds fill in WM_PAINT; lines and frames leave the rest as it is
    case WM_PAINT:
      paint_client(hwnd, [&](HDC hdc) { paint(hwnd, s, hdc); });
      return 0;
    case WM_SETTEXT:
      return set_text_and_redraw(hwnd, wp, lp);
    case WM_ENABLE:
      InvalidateRect(hwnd, nullptr, TRUE);
      // wParam is nonzero when the window has just been enabled, which picks the notification.
      if (style_of(hwnd) & SS_NOTIFY) notify_parent(hwnd, wp ? STN_ENABLE : STN_DISABLE);
      return 0;
    case WM_SETFONT:
      set_font(hwnd, &s->font, wp, lp);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(s->font);
    case WM_LBUTTONDOWN:
      if (style_of(hwnd) & SS_NOTIFY) notify_parent(hwnd, STN_CLICKED);
      return 0;
    case WM_LBUTTONDBLCLK:
      if (style_of(hwnd) & SS_NOTIFY) notify_parent(hwnd, STN_DBLCLK);
      return 0;
    case STM_GETIMAGE:
      return reinterpret_cast<LRESULT>(s->image);
    case STM_SETIMAGE: {
      // The previous handle goes back to the caller, who can then free it. The image type in
      // wParam is not looked at; the handle is used only when the kind is SS_BITMAP.
      HANDLE old = s->image;
      s->image = reinterpret_cast<HANDLE>(lp);
      InvalidateRect(hwnd, nullptr, TRUE);
      return reinterpret_cast<LRESULT>(old);
    }
    default:
      return DefWindowProcA(hwnd, msg, wp, lp);
  }
}

// Windows that outlive this call lose their font and image and fall back to default handling.
void static_reset() { g_statics.clear(); }

}  // namespace controls
