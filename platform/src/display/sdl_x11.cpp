// SDL's X11 connection, read through SDL's window-system information.
#include "display/sdl_x11.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include "display/sdl_api.h"
#include "display/xlib_api.h"
#include "kernel/system_library.h"

namespace display {

int sdl_x11_fd(SDL_Window* win) {
  static decltype(&SDL_GetWindowWMInfo) get_info = [] {
    decltype(&SDL_GetWindowWMInfo) f = nullptr;
    std::string error;
    kernel::system_library(kSdlLibrary).bind(f, "SDL_GetWindowWMInfo", &error);
    return f;
  }();
  const XlibApi* x = xlib_api();
  if (!get_info || !x || !win) return -1;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!get_info(win, &info) || info.subsystem != SDL_SYSWM_X11) return -1;
  return x->XConnectionNumber(info.info.x11.display);
}

}  // namespace display
