// SDL's X11 connection, read through SDL's window-system information.
#include "display/sdl_x11.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>

#include "display/sdl_api.h"
#include "display/xlib_api.h"
#include "kernel/system_library.h"

namespace display {

namespace {
// SDL's X11 display and window of `win`; false when it is not on X11.
bool x11_of(SDL_Window* win, SDL_SysWMinfo* info) {
  static decltype(&SDL_GetWindowWMInfo) get_info = [] {
    decltype(&SDL_GetWindowWMInfo) f = nullptr;
    std::string error;
    kernel::system_library(kSdlLibrary).bind(f, "SDL_GetWindowWMInfo", &error);
    return f;
  }();
  if (!get_info || !win || !xlib_api()) return false;
  SDL_VERSION(&info->version);
  return get_info(win, info) && info->subsystem == SDL_SYSWM_X11;
}
}  // namespace

int sdl_x11_fd(SDL_Window* win) {
  SDL_SysWMinfo info;
  return x11_of(win, &info) ? xlib_api()->XConnectionNumber(info.info.x11.display) : -1;
}

bool sdl_x11_moveresize(SDL_Window* win, int direction, POINT from) {
  SDL_SysWMinfo info;
  if (!x11_of(win, &info)) return false;
  const XlibApi* x = xlib_api();
  Display* dpy = info.info.x11.display;
  Window root = x->XRootWindow(dpy, x->XDefaultScreen(dpy));
  // A manager names itself on the root window.
  Atom check = x->XInternAtom(dpy, "_NET_SUPPORTING_WM_CHECK", True);
  if (check == None) return false;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  bool managed = x->XGetWindowProperty(dpy, root, check, 0, 1, False, XA_WINDOW, &type, &format, &count, &after,
                                       &data) == Success &&
                 type == XA_WINDOW && count == 1;
  if (data) x->XFree(data);
  if (!managed) return false;
  XEvent ev{};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = info.info.x11.window;
  ev.xclient.message_type = x->XInternAtom(dpy, "_NET_WM_MOVERESIZE", False);
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = from.x;
  ev.xclient.data.l[1] = from.y;
  ev.xclient.data.l[2] = direction;
  ev.xclient.data.l[3] = Button1;
  ev.xclient.data.l[4] = 1;  // from a normal application
  x->XUngrabPointer(dpy, CurrentTime);
  x->XSendEvent(dpy, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &ev);
  // The release goes to the manager: SDL, which saw the press, is told of one so that it takes
  // the next press as new.
  XEvent up{};
  up.xbutton.type = ButtonRelease;
  up.xbutton.window = info.info.x11.window;
  up.xbutton.root = root;
  up.xbutton.x_root = from.x;
  up.xbutton.y_root = from.y;
  up.xbutton.state = Button1Mask;
  up.xbutton.button = Button1;
  up.xbutton.same_screen = True;
  x->XSendEvent(dpy, info.info.x11.window, False, ButtonReleaseMask, &up);
  x->XFlush(dpy);
  return true;
}

bool sdl_x11_restack(SDL_Window* win) {
  SDL_SysWMinfo info;
  if (!x11_of(win, &info)) return false;
  xlib_api()->XRaiseWindow(info.info.x11.display, info.info.x11.window);
  xlib_api()->XFlush(info.info.x11.display);
  return true;
}

}  // namespace display
