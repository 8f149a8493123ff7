// DefWindowProc: the default processing of every message a window procedure passes on: creation
// and text, the non-client model (size, hit-testing, a classic frame), activation, cursors,
// erasing with the class brush, system commands, close, help, wheel and colour defaults.
#include "menus/bar.h"
#include "reset.h"
#include "user/window.h"

#include <win32/kernel.h>

#include "user/metrics.h"

#include <algorithm>
#include <cstring>

namespace user {
void draw_caption_buttons(HDC dc, const Window* w, const RECT& cap);  // caption_buttons.cpp
namespace {

// Whether Alt went down with no other key since (tests start over with it clear).
bool& alt_alone() {
  static bool alone = false;
  static const bool registered = (plat::register_reset(plat::kResetUser, [] { alt_alone() = false; }), true);
  (void)registered;
  return alone;
}

int width(const RECT& r) { return r.right - r.left; }

HBRUSH class_brush(const Window* w) {
  HBRUSH b = w->cls ? w->cls->background : nullptr;
  uintptr_t v = reinterpret_cast<uintptr_t>(b);
  if (v > 0 && v <= PLAT_COLOR_COUNT) return GetSysColorBrush(static_cast<int>(v - 1));
  return b;
}

LRESULT hit_test(Window* w, POINT pt) {
  RECT wr = screen_rect(w);
  if (!PtInRect(&wr, pt)) return HTNOWHERE;
  RECT c = screen_client(w);
  if (PtInRect(&c, pt)) return HTCLIENT;
  if (w->style & WS_MINIMIZE) return HTCAPTION;
  // Scroll bars sit right of and below the client area.
  if ((w->style & WS_VSCROLL) && pt.x >= c.right && pt.x < c.right + GetSystemMetrics(SM_CXVSCROLL) &&
      pt.y >= c.top && pt.y < c.bottom)
    return HTVSCROLL;
  if ((w->style & WS_HSCROLL) && pt.y >= c.bottom && pt.y < c.bottom + GetSystemMetrics(SM_CYHSCROLL) &&
      pt.x >= c.left && pt.x < c.right)
    return HTHSCROLL;
  if ((w->style & WS_VSCROLL) && (w->style & WS_HSCROLL) && pt.x >= c.right && pt.y >= c.bottom)
    return HTSIZE;
  int fx = 0, fy = 0;
  if (w->style & WS_THICKFRAME) {
    fx = GetSystemMetrics(SM_CXFRAME);
    fy = GetSystemMetrics(SM_CYFRAME);
  } else if ((w->style & WS_DLGFRAME) || (w->exstyle & WS_EX_DLGMODALFRAME)) {
    fx = GetSystemMetrics(SM_CXDLGFRAME);
    fy = GetSystemMetrics(SM_CYDLGFRAME);
  } else if (w->style & WS_BORDER) {
    fx = GetSystemMetrics(SM_CXBORDER);
    fy = GetSystemMetrics(SM_CYBORDER);
  }
  RECT inner = wr;
  InflateRect(&inner, -fx, -fy);
  if (!PtInRect(&inner, pt)) {
    if (!(w->style & WS_THICKFRAME)) return HTBORDER;
    bool l = pt.x < inner.left, r = pt.x >= inner.right, t = pt.y < inner.top, b = pt.y >= inner.bottom;
    if (t) return l ? HTTOPLEFT : r ? HTTOPRIGHT : HTTOP;
    if (b) return l ? HTBOTTOMLEFT : r ? HTBOTTOMRIGHT : HTBOTTOM;
    return l ? HTLEFT : HTRIGHT;
  }
  if ((w->style & WS_CAPTION) == WS_CAPTION) {
    int ch = GetSystemMetrics((w->exstyle & WS_EX_TOOLWINDOW) ? SM_CYSMCAPTION : SM_CYCAPTION);
    if (pt.y < inner.top + ch) {
      int bw = GetSystemMetrics((w->exstyle & WS_EX_TOOLWINDOW) ? SM_CXSMSIZE : SM_CXSIZE);
      int x = inner.right;
      if (w->style & WS_SYSMENU) {
        if (pt.x >= x - bw) return HTCLOSE;
        x -= bw + 2;
        if (w->style & (WS_MAXIMIZEBOX | WS_MINIMIZEBOX)) {
          if (pt.x >= x - bw && pt.x < x) return HTMAXBUTTON;
          x -= bw;
          if (pt.x >= x - bw && pt.x < x) return HTMINBUTTON;
        }
        if (!(w->exstyle & WS_EX_TOOLWINDOW) && pt.x < inner.left + GetSystemMetrics(SM_CXSMICON) + 2)
          return HTSYSMENU;
      }
      return HTCAPTION;
    }
    inner.top += ch;
  }
  if (w->menu && !(w->style & WS_CHILD) && pt.y < inner.top + GetSystemMetrics(SM_CYMENU)) return HTMENU;
  return HTBORDER;
}

// A plain classic frame: border, raised frame, sunken client edge and a flat caption.
void paint_frame(HWND hwnd) {
  Window* w = get(hwnd);
  if (!w || !visible_chain(w)) return;
  HDC dc = GetWindowDC(hwnd);
  if (!dc) return;
  RECT r{0, 0, width(w->rect), w->rect.bottom - w->rect.top};
  RECT client = w->client;
  OffsetRect(&client, -w->rect.left, -w->rect.top);
  if (w->style & (WS_THICKFRAME | WS_DLGFRAME) || (w->exstyle & WS_EX_DLGMODALFRAME)) {
    int fx = (w->style & WS_THICKFRAME) ? GetSystemMetrics(SM_CXFRAME) : GetSystemMetrics(SM_CXDLGFRAME);
    int fy = (w->style & WS_THICKFRAME) ? GetSystemMetrics(SM_CYFRAME) : GetSystemMetrics(SM_CYDLGFRAME);
    RECT f = r;
    HBRUSH face = GetSysColorBrush(COLOR_BTNFACE);
    RECT top{f.left, f.top, f.right, f.top + fy}, bottom{f.left, f.bottom - fy, f.right, f.bottom};
    RECT left{f.left, f.top, f.left + fx, f.bottom}, right{f.right - fx, f.top, f.right, f.bottom};
    FillRect(dc, &top, face);
    FillRect(dc, &bottom, face);
    FillRect(dc, &left, face);
    FillRect(dc, &right, face);
    DrawEdge(dc, &f, EDGE_RAISED, BF_RECT);
    InflateRect(&r, -fx, -fy);
  } else if (w->style & WS_BORDER) {
    FrameRect(dc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
    InflateRect(&r, -GetSystemMetrics(SM_CXBORDER), -GetSystemMetrics(SM_CYBORDER));
  }
  if ((w->style & WS_CAPTION) == WS_CAPTION) {
    int ch = GetSystemMetrics((w->exstyle & WS_EX_TOOLWINDOW) ? SM_CYSMCAPTION : SM_CYCAPTION);
    RECT cap{r.left, r.top, r.right, r.top + ch};
    bool act = w->nc_active;
    FillRect(dc, &cap, GetSysColorBrush(act ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
    if (!w->text.empty()) {
      int mode = SetBkMode(dc, TRANSPARENT);
      COLORREF old = SetTextColor(dc, GetSysColor(act ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
      HGDIOBJ font = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
      RECT tr = cap;
      tr.left += 4;
      DrawTextA(dc, w->text.c_str(), static_cast<int>(w->text.size()), &tr, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
      SelectObject(dc, font);
      SetTextColor(dc, old);
      SetBkMode(dc, mode);
    }
    draw_caption_buttons(dc, w, cap);
    r.top += ch;
  }
  if (w->menu && !(w->style & WS_CHILD)) {
    RECT mb{r.left, r.top, r.right, r.top + GetSystemMetrics(SM_CYMENU)};
    menus::draw(hwnd, dc, mb);
    r.top = mb.bottom;
  }
  if (w->exstyle & WS_EX_CLIENTEDGE) DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT);
  else if (w->exstyle & WS_EX_STATICEDGE) DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT);
  if ((w->style & (WS_VSCROLL | WS_HSCROLL))) {
    if (scrollbar_hooks().paint) {
      scrollbar_hooks().paint(hwnd, dc);
    } else {
      HBRUSH sb = GetSysColorBrush(COLOR_SCROLLBAR);
      if (w->style & WS_VSCROLL) {
        RECT v{client.right, client.top, client.right + GetSystemMetrics(SM_CXVSCROLL), client.bottom};
        FillRect(dc, &v, sb);
      }
      if (w->style & WS_HSCROLL) {
        RECT h{client.left, client.bottom, client.right, client.bottom + GetSystemMetrics(SM_CYHSCROLL)};
        FillRect(dc, &h, sb);
      }
    }
  }
  ReleaseDC(hwnd, dc);
}

ScrollBarHooks& hooks_storage() {
  static ScrollBarHooks h;
  return h;
}

}  // namespace

void set_scrollbar_hooks(const ScrollBarHooks& hooks) { hooks_storage() = hooks; }
const ScrollBarHooks& scrollbar_hooks() { return hooks_storage(); }

}  // namespace user

using user::get;
using user::Window;

LRESULT DefWindowProcA(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  Window* w = get(hwnd);
  if (!w) return 0;
  switch (msg) {
    case WM_NCCREATE: {
      auto* cs = reinterpret_cast<CREATESTRUCTA*>(lp);
      if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) w->text = cs->lpszName;
      return TRUE;
    }
    case WM_NCCALCSIZE: {
      if (!lp) return 0;
      RECT* r = wp ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(lp)->rgrc[0] : reinterpret_cast<RECT*>(lp);
      *r = user::nc_client_rect(*r, w->style, w->exstyle, w->menu != nullptr, (w->style & WS_MINIMIZE) != 0);
      return 0;
    }
    case WM_NCHITTEST:
      return user::hit_test(w, POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)});
    case WM_NCPAINT:
      user::paint_frame(hwnd);
      return 0;
    case WM_NCACTIVATE:
      w->nc_active = wp != 0;
      if (w->style & WS_CAPTION) {
        w->ncpaint = true;
        if (user::visible_chain(w)) {
          w->ncpaint = false;
          user::paint_frame(hwnd);
        }
      }
      return TRUE;
    case WM_GETTEXT: {
      if (!lp || wp == 0) return 0;
      char* buf = reinterpret_cast<char*>(lp);
      size_t n = std::min(w->text.size(), static_cast<size_t>(wp - 1));
      std::memcpy(buf, w->text.data(), n);
      buf[n] = 0;
      return static_cast<LRESULT>(n);
    }
    case WM_SETICON: {
      HICON& slot = wp == ICON_BIG ? w->icon_big : w->icon_small;
      HICON old = slot;
      slot = reinterpret_cast<HICON>(lp);
      return reinterpret_cast<LRESULT>(old);
    }
    case WM_GETICON:
      return reinterpret_cast<LRESULT>(wp == ICON_BIG ? w->icon_big : w->icon_small);
    case WM_GETTEXTLENGTH:
      return static_cast<LRESULT>(w->text.size());
    case WM_SETTEXT:
      w->text = lp ? reinterpret_cast<const char*>(lp) : "";
      if ((w->style & WS_CAPTION) == WS_CAPTION && user::visible_chain(w)) user::paint_frame(hwnd);
      return TRUE;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      BeginPaint(hwnd, &ps);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND: {
      HBRUSH b = user::class_brush(w);
      if (!b) return 0;
      RECT rc;
      GetClientRect(hwnd, &rc);
      FillRect(reinterpret_cast<HDC>(wp), &rc, b);
      return 1;
    }
    case WM_WINDOWPOSCHANGING: {
      auto* pos = reinterpret_cast<WINDOWPOS*>(lp);
      bool sizable = (w->style & WS_THICKFRAME) || !(w->style & (WS_POPUP | WS_CHILD));
      if (pos && sizable && !(pos->flags & SWP_NOSIZE) && !(w->style & (WS_MINIMIZE | WS_MAXIMIZE))) {
        user::clamp_to_track(user::query_minmax(hwnd), &pos->cx, &pos->cy);
      }
      return 0;
    }
    case WM_WINDOWPOSCHANGED: {
      auto* pos = reinterpret_cast<WINDOWPOS*>(lp);
      if (!pos) return 0;
      if (!(pos->flags & user::kSwpNoClientMove))
        user::send(hwnd, WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(w->client.left), static_cast<WORD>(w->client.top)));
      w = get(hwnd);
      if (w && !(pos->flags & user::kSwpNoClientSize)) {
        WPARAM kind = (w->style & WS_MINIMIZE) ? SIZE_MINIMIZED : (w->style & WS_MAXIMIZE) ? SIZE_MAXIMIZED : SIZE_RESTORED;
        user::send(hwnd, WM_SIZE, kind,
                   MAKELPARAM(w->client.right - w->client.left, w->client.bottom - w->client.top));
      }
      return 0;
    }
    case WM_ACTIVATE:
      if (LOWORD(wp) != WA_INACTIVE && !HIWORD(wp)) SetFocus(hwnd);
      return 0;
    case WM_MOUSEACTIVATE:
      if (w->parent) {
        LRESULT r = user::send(w->parent, WM_MOUSEACTIVATE, wp, lp);
        if (r) return r;
      }
      return MA_ACTIVATE;
    case WM_SETCURSOR: {
      if (w->parent && user::send(w->parent, WM_SETCURSOR, wp, lp)) return TRUE;
      w = get(hwnd);
      if (!w) return FALSE;
      int hit = static_cast<SHORT>(LOWORD(lp));
      if (hit == HTCLIENT) {
        if (w->cls && w->cls->cursor) {
          SetCursor(w->cls->cursor);
          return TRUE;
        }
        return FALSE;
      }
      if (hit == HTERROR) return FALSE;
      LPCSTR shape = IDC_ARROW;
      switch (hit) {
        case HTLEFT: case HTRIGHT: shape = IDC_SIZEWE; break;
        case HTTOP: case HTBOTTOM: shape = IDC_SIZENS; break;
        case HTTOPLEFT: case HTBOTTOMRIGHT: shape = IDC_SIZENWSE; break;
        case HTTOPRIGHT: case HTBOTTOMLEFT: shape = IDC_SIZENESW; break;
        default: break;
      }
      SetCursor(LoadCursorA(nullptr, shape));
      return TRUE;
    }
    case WM_NCLBUTTONDOWN:
      switch (wp) {
        case HTCLOSE: user::send(hwnd, WM_SYSCOMMAND, SC_CLOSE, lp); break;
        case HTMINBUTTON: user::send(hwnd, WM_SYSCOMMAND, SC_MINIMIZE, lp); break;
        case HTMAXBUTTON:
          user::send(hwnd, WM_SYSCOMMAND, (w->style & WS_MAXIMIZE) ? SC_RESTORE : SC_MAXIMIZE, lp);
          break;
        case HTVSCROLL:
        case HTHSCROLL:
          if (user::scrollbar_hooks().track)
            user::scrollbar_hooks().track(hwnd, wp == HTVSCROLL ? SB_VERT : SB_HORZ,
                                          POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)});
          break;
        case HTSYSMENU: user::send(hwnd, WM_SYSCOMMAND, SC_MOUSEMENU + HTSYSMENU, lp); break;
        case HTMENU: user::send(hwnd, WM_SYSCOMMAND, SC_MOUSEMENU + HTMENU, lp); break;
        default: break;
      }
      return 0;
    case WM_NCLBUTTONDBLCLK:
      if (wp == HTCAPTION && (w->style & WS_MAXIMIZEBOX))
        user::send(hwnd, WM_SYSCOMMAND, (w->style & WS_MAXIMIZE) ? SC_RESTORE : SC_MAXIMIZE, lp);
      else if (wp == HTVSCROLL || wp == HTHSCROLL)
        return DefWindowProcA(hwnd, WM_NCLBUTTONDOWN, wp, lp);
      return 0;
    case WM_SYSCOMMAND:
      switch (wp & 0xFFF0) {
        case SC_MINIMIZE: ShowWindow(hwnd, SW_MINIMIZE); break;
        case SC_MAXIMIZE: ShowWindow(hwnd, SW_MAXIMIZE); break;
        case SC_RESTORE: ShowWindow(hwnd, SW_RESTORE); break;
        case SC_CLOSE: user::send(hwnd, WM_CLOSE, 0, 0); break;
        case SC_MOUSEMENU:
        case SC_KEYMENU: user::menu_bar_loop(user::root_of(hwnd), static_cast<UINT>(wp), lp); break;
        default: break;  // the move and size loops are not run
      }
      return 0;
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    case WM_SYSKEYDOWN:
      // Alt opens the menu bar when it comes up with no other key pressed in between.
      if (!(HIWORD(lp) & KF_REPEAT)) user::alt_alone() = wp == VK_MENU;
      if (wp == VK_F4 && (HIWORD(lp) & 0x2000)) {
        HWND root = user::root_of(hwnd);
        user::send(root, WM_SYSCOMMAND, SC_CLOSE, 0);
      }
      return 0;
    case WM_SYSKEYUP:
      if ((wp == VK_MENU && user::alt_alone()) || wp == VK_F10) user::send(user::root_of(hwnd), WM_SYSCOMMAND, SC_KEYMENU, 0);
      user::alt_alone() = false;
      return 0;
    case WM_SYSCHAR:
      // Alt+character: the menu bar entry with that mnemonic.
      if (HIWORD(lp) & KF_ALTDOWN) user::send(user::root_of(hwnd), WM_SYSCOMMAND, SC_KEYMENU, wp);
      return 0;
    case WM_KEYDOWN:
      if (wp == VK_F1) {
        HELPINFO hi{};
        hi.cbSize = sizeof hi;
        hi.iContextType = HELPINFO_WINDOW;
        hi.iCtrlId = (w->style & WS_CHILD) ? static_cast<int>(w->id) : 0;
        hi.hItemHandle = hwnd;
        GetCursorPos(&hi.MousePos);
        user::send(hwnd, WM_HELP, 0, reinterpret_cast<LPARAM>(&hi));
      }
      return 0;
    case WM_HELP: {
      HWND up = w->parent ? w->parent : w->owner;
      return up ? user::send(up, WM_HELP, wp, lp) : 0;
    }
    case WM_MOUSEWHEEL:
    case WM_CONTEXTMENU:
      return w->parent ? user::send(w->parent, msg, wp, lp) : 0;
    case WM_RBUTTONUP: {
      POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
      ClientToScreen(hwnd, &p);
      user::send(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(static_cast<WORD>(p.x), static_cast<WORD>(p.y)));
      return 0;
    }
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC: {
      HDC dc = reinterpret_cast<HDC>(wp);
      if (msg == WM_CTLCOLORSCROLLBAR) return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_SCROLLBAR));
      bool window = msg == WM_CTLCOLOREDIT || msg == WM_CTLCOLORLISTBOX;
      SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
      SetBkColor(dc, GetSysColor(window ? COLOR_WINDOW : COLOR_BTNFACE));
      return reinterpret_cast<LRESULT>(GetSysColorBrush(window ? COLOR_WINDOW : COLOR_BTNFACE));
    }
    case WM_CANCELMODE:
      if (GetCapture() == hwnd) ReleaseCapture();
      return 0;
    case WM_QUERYOPEN:
    case WM_QUERYENDSESSION:
      return TRUE;
    case WM_SHOWWINDOW:
    case WM_GETDLGCODE:
    case DM_GETDEFID:
    case WM_CHAR:
    case WM_DEADCHAR:
    case WM_KEYUP:
    default:
      return 0;
  }
}
