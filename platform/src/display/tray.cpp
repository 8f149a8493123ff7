// Tray icons in a freedesktop system tray (the XEmbed system-tray protocol): each icon is a
// small SDL window that the tray manager, the owner of `_NET_SYSTEM_TRAY_S<screen>`, embeds on
// request. It shows the icon's image, shows its tip in a popup while the pointer rests on it,
// and turns presses into the icon's callback message (wParam the id, lParam the mouse message,
// the second press of a double click as the DBLCLK one).
#include "display/tray.h"

#include "display/desktop.h"
#include "display/display.h"
#include "display/mapping.h"
#include "display/sdl_api.h"
#include "display/sdl_backend.h"
#include "display/x_desktop.h"
#include "kernel/codepage.h"
#include "kernel/system_library.h"

#include <win32/gdi.h>
#include <win32/shell.h>
#include <win32/user.h>

#include <SDL_syswm.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace display {
namespace {

constexpr int kIconSize = 24;  // asked for; the tray manager may give another size
constexpr long kRequestDock = 0;
constexpr long kXembedMapped = 1;
constexpr const char* kTipClass = "ZopTrayTip";

struct Icon {
  HWND hwnd = nullptr;
  UINT id = 0;
  PlatTrayIcon data;
  SDL_Window* win = nullptr;
  HWND tip = nullptr;     // the tip's popup while the pointer is on the icon
  bool pressed = false;  // pressed since the pointer came: no tip until it leaves
  int last_button = -1;  // the press that may start a double click, and when
  Uint32 last_down = 0;
};
std::vector<Icon>& icons() {
  static std::vector<Icon> v;
  return v;
}
const SdlApi* sdl = nullptr;

Icon* find(HWND hwnd, UINT id) {
  for (Icon& i : icons())
    if (i.hwnd == hwnd && i.id == id) return &i;
  return nullptr;
}
Icon* find(Uint32 window_id) {
  for (Icon& i : icons())
    if (sdl->SDL_GetWindowID(i.win) == window_id) return &i;
  return nullptr;
}

// The X window and connection SDL made for `win`.
bool x_window_of(SDL_Window* win, Display** d, Window* w) {
  using WmInfo = SDL_bool (*)(SDL_Window*, SDL_SysWMinfo*);
  static WmInfo get = [] {
    WmInfo f = nullptr;
    std::string error;
    kernel::SystemLibrary& lib = kernel::system_library(kSdlLibrary);
    if (lib.open(&error)) lib.bind(f, "SDL_GetWindowWMInfo", &error);
    return f;
  }();
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!get || !get(win, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  *d = info.info.x11.display;
  *w = info.info.x11.window;
  return true;
}

Window tray_manager(Display* d, const XlibApi& x) {
  char name[40];
  std::snprintf(name, sizeof name, "_NET_SYSTEM_TRAY_S%d", x.XDefaultScreen(d));
  return x.XGetSelectionOwner(d, x.XInternAtom(d, name, False));
}

// The icon's image on the tray's button face, its own size, or nothing without pixels.
std::vector<uint32_t> icon_pixels(HICON icon, int* w, int* h) {
  ICONINFO info{};
  if (!icon || !GetIconInfo(icon, &info)) return {};
  BITMAP bm{};
  bool sized = info.hbmMask && GetObjectA(info.hbmMask, sizeof bm, &bm);
  if (info.hbmMask) DeleteObject(info.hbmMask);
  if (info.hbmColor) DeleteObject(info.hbmColor);
  if (!sized || bm.bmWidth <= 0 || bm.bmHeight <= 0) return {};
  *w = bm.bmWidth;
  *h = info.hbmColor ? bm.bmHeight : bm.bmHeight / 2;
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, *w, *h);
  HGDIOBJ old = SelectObject(mem, bitmap);
  RECT all{0, 0, *w, *h};
  FillRect(mem, &all, GetSysColorBrush(COLOR_BTNFACE));
  DrawIcon(mem, 0, 0, icon);
  SelectObject(mem, old);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
  std::vector<uint32_t> px = bitmap_pixels(bitmap, *w, *h);
  DeleteObject(bitmap);
  return px;
}

// The image scaled (nearest pixel, aspect kept) and centred in the window.
void draw(const Icon& i) {
  SDL_Surface* s = sdl->SDL_GetWindowSurface(i.win);
  if (!s || s->w <= 0 || s->h <= 0) return;
  int iw = 0, ih = 0;
  std::vector<uint32_t> image = icon_pixels(i.data.icon, &iw, &ih);
  COLORREF face = GetSysColor(COLOR_BTNFACE);
  uint32_t back = (GetRValue(face) << 16) | (GetGValue(face) << 8) | GetBValue(face);
  std::vector<uint32_t> px(static_cast<size_t>(s->w) * s->h, back);
  if (!image.empty()) {
    double scale = std::min(static_cast<double>(s->w) / iw, static_cast<double>(s->h) / ih);
    int dw = std::max(1, static_cast<int>(iw * scale)), dh = std::max(1, static_cast<int>(ih * scale));
    int ox = (s->w - dw) / 2, oy = (s->h - dh) / 2;
    for (int y = 0; y < dh; ++y)
      for (int x = 0; x < dw; ++x)
        px[static_cast<size_t>(oy + y) * s->w + ox + x] = image[static_cast<size_t>(y * ih / dh) * iw + x * iw / dw];
  }
  if (SDL_MUSTLOCK(s)) sdl->SDL_LockSurface(s);
  sdl->SDL_ConvertPixels(s->w, s->h, SDL_PIXELFORMAT_RGB888, px.data(), s->w * 4, s->format->format, s->pixels,
                         s->pitch);
  if (SDL_MUSTLOCK(s)) sdl->SDL_UnlockSurface(s);
  SDL_Rect r{0, 0, s->w, s->h};
  sdl->SDL_UpdateWindowSurfaceRects(i.win, &r, 1);
}

LRESULT CALLBACK tip_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg != WM_PAINT) return DefWindowProcA(hwnd, msg, wp, lp);
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  RECT rc;
  GetClientRect(hwnd, &rc);
  FillRect(dc, &rc, GetSysColorBrush(COLOR_INFOBK));
  char text[128];
  int n = GetWindowTextA(hwnd, text, sizeof text);
  HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_INFOTEXT));
  TextOutA(dc, 2, 1, text, n);
  SelectObject(dc, old);
  EndPaint(hwnd, &ps);
  return 0;
}

void hide_tip(Icon& i) {
  if (i.tip) DestroyWindow(i.tip);
  i.tip = nullptr;
}

// The tip in a bordered popup below the pointer (above it near the screen's bottom).
void show_tip(Icon& i) {
  if (i.tip || i.data.tip.empty()) return;
  static const bool registered = [] {
    WNDCLASSA wc{};
    wc.lpfnWndProc = tip_proc;
    wc.lpszClassName = kTipClass;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    return RegisterClassA(&wc) != 0;
  }();
  if (!registered) return;
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  SIZE size{};
  GetTextExtentPoint32A(dc, i.data.tip.c_str(), static_cast<int>(i.data.tip.size()), &size);
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  int w = size.cx + 6, h = tm.tmHeight + 4;
  POINT at{};
  GetCursorPos(&at);
  int y = at.y + 20;
  if (y + h > GetSystemMetrics(SM_CYSCREEN)) y = at.y - h - 4;
  int x = std::max(0, std::min(static_cast<int>(at.x), GetSystemMetrics(SM_CXSCREEN) - w));
  i.tip = CreateWindowExA(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, kTipClass, i.data.tip.c_str(), WS_POPUP | WS_BORDER, x, y,
                          w, h, nullptr, nullptr, nullptr, nullptr);
  if (i.tip) ShowWindow(i.tip, SW_SHOWNOACTIVATE);
}

void press(Icon& i, const SDL_MouseButtonEvent& b) {
  static constexpr UINT kDown[3] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
  static constexpr UINT kDouble[3] = {WM_LBUTTONDBLCLK, WM_RBUTTONDBLCLK, WM_MBUTTONDBLCLK};
  static constexpr UINT kUp[3] = {WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP};
  int n = b.button == SDL_BUTTON_LEFT ? 0 : b.button == SDL_BUTTON_RIGHT ? 1 : b.button == SDL_BUTTON_MIDDLE ? 2 : -1;
  // The tip goes with the release: an SDL window going away between a press and its release
  // would lose the release.
  if (b.type == SDL_MOUSEBUTTONUP) hide_tip(i);
  i.pressed = true;
  if (n < 0) return;
  UINT msg = kUp[n];
  if (b.type == SDL_MOUSEBUTTONDOWN) {
    // The layer's double-click time; a third press starts a new double click.
    bool second = i.last_button == n && b.timestamp - i.last_down <= GetDoubleClickTime();
    msg = second ? kDouble[n] : kDown[n];
    i.last_button = second ? -1 : n;
    i.last_down = b.timestamp;
  }
  if ((i.data.flags & NIF_MESSAGE) && IsWindow(i.hwnd))
    PostMessageA(i.hwnd, i.data.callback, i.id, static_cast<LPARAM>(msg));
}

}  // namespace

bool tray_show(HWND hwnd, UINT id, const PlatTrayIcon& data) {
  if (Icon* i = find(hwnd, id)) {
    i->data = data;
    sdl->SDL_SetWindowTitle(i->win, codepage::to_utf8(data.tip).c_str());
    if (i->tip && data.tip.empty()) hide_tip(*i);
    draw(*i);
    return true;
  }
  if (on_screen()) sdl_video_ready();  // the icon is a window of the screen's
  Display* mine = x_desktop_display();
  const XlibApi* x = x_desktop_api();
  sdl = desktop_sdl();
  if (!mine || !x || !sdl || tray_manager(mine, *x) == None) return false;
  SDL_Window* win = sdl->SDL_CreateWindow(codepage::to_utf8(data.tip).c_str(), 0, 0, kIconSize, kIconSize,
                                          SDL_WINDOW_BORDERLESS | SDL_WINDOW_HIDDEN | SDL_WINDOW_SKIP_TASKBAR);
  Display* d = nullptr;
  Window w = None;
  if (!win || !x_window_of(win, &d, &w)) {
    if (win) sdl->SDL_DestroyWindow(win);
    return false;
  }
  // The manager maps what it embeds when _XEMBED_INFO says so.
  long info[2] = {0, kXembedMapped};
  Atom xembed_info = x->XInternAtom(d, "_XEMBED_INFO", False);
  x->XChangeProperty(d, w, xembed_info, xembed_info, 32, PropModeReplace, reinterpret_cast<unsigned char*>(info), 2);
  Window manager = tray_manager(d, *x);
  if (manager == None) {
    sdl->SDL_DestroyWindow(win);
    return false;
  }
  XEvent ev{};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = manager;
  ev.xclient.message_type = x->XInternAtom(d, "_NET_SYSTEM_TRAY_OPCODE", False);
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = CurrentTime;
  ev.xclient.data.l[1] = kRequestDock;
  ev.xclient.data.l[2] = static_cast<long>(w);
  x->XSendEvent(d, manager, False, NoEventMask, &ev);
  x->XFlush(d);
  Icon i;
  i.hwnd = hwnd;
  i.id = id;
  i.data = data;
  i.win = win;
  icons().push_back(i);
  return true;
}

void tray_remove(HWND hwnd, UINT id) {
  auto& v = icons();
  for (size_t k = 0; k < v.size(); ++k) {
    if (v[k].hwnd != hwnd || v[k].id != id) continue;
    hide_tip(v[k]);
    sdl->SDL_DestroyWindow(v[k].win);
    v.erase(v.begin() + static_cast<long>(k));
    return;
  }
}

bool tray_event(const SdlApi& api, const SDL_Event& ev) {
  if (icons().empty()) return false;
  sdl = &api;
  switch (ev.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (Icon* i = find(ev.button.windowID)) {
        press(*i, ev.button);
        return true;
      }
      return false;
    case SDL_MOUSEMOTION:
      return find(ev.motion.windowID) != nullptr;
    case SDL_WINDOWEVENT: {
      Icon* i = find(ev.window.windowID);
      if (!i) return false;
      switch (ev.window.event) {
        case SDL_WINDOWEVENT_ENTER:
          if (!i->pressed) show_tip(*i);
          break;
        case SDL_WINDOWEVENT_LEAVE:
          i->pressed = false;
          hide_tip(*i);
          break;
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED: draw(*i); break;
        default: break;
      }
      return true;
    }
    default:
      return false;
  }
}

}  // namespace display
