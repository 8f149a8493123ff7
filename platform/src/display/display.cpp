// Choosing the display back end and the layer's hooks into it.
#include "display/display.h"

#include "display/sdl_backend.h"
#include "display/x_screen.h"
#include "kernel/clock.h"
#include "user/window.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace display {
namespace {
struct Choice {
  // Kept apart from `backend` because null is also a valid outcome: headless.
  bool decided = false;
  bool headless_forced = false;
  const Backend* backend = nullptr;
};
Choice& choice() {
  static Choice c;
  return c;
}

bool env_set(const char* name) {
  const char* v = std::getenv(name);
  return v && *v;
}

}  // namespace

bool anything_shown() {
  for (HWND h : user::top_levels()) {
    user::Window* w = user::get(h);
    // Windows marked `foreign` don't count, nor do handles that no longer resolve to a window.
    if (w && !w->foreign && (w->style & WS_VISIBLE)) return true;
  }
  return false;
}

const Backend* start(ScreenInfo* screen) {
  Choice& c = choice();
  if (c.decided) return c.backend;
  // Set before anything is tried, so a failed start is remembered: later calls return null at once
  // and leave `screen` untouched.
  c.decided = true;
  if (c.headless_forced) return nullptr;
  const char* want = std::getenv("ZOP_DISPLAY");
  if (want && std::strcmp(want, "none") == 0) return nullptr;
  if (!env_set("WAYLAND_DISPLAY") && !env_set("DISPLAY")) return nullptr;
  std::string error;
  // On X the screen's size comes from Xlib, cheaply; SDL's video waits for the first window.
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  // An unset or empty SDL_VIDEODRIVER counts as X whenever DISPLAY is set, even with
  // WAYLAND_DISPLAY set as well; "wayland" goes to sdl_start instead.
  if (env_set("DISPLAY") && (!driver || !*driver || std::strcmp(driver, "x11") == 0))
    c.backend = x_screen_info(screen, &error) ? sdl_deferred() : nullptr;
  else
    c.backend = sdl_start(screen, &error);
  if (!c.backend) {
    std::fprintf(stderr, "display: cannot open the screen (%s); running without a display\n",
                 error.c_str());
    std::fflush(stderr);
  }
  return c.backend;
}

const Backend* backend() { return choice().backend; }
bool on_screen() { return backend() && !kernel::clock_is_virtual(); }

void display_gone(const char* how) {
  // _exit flushes no stdio buffers and runs no exit handlers or static destructors, so pending
  // output must be written here.
  std::fflush(stdout);
  std::fprintf(stderr, "display: %s; stopping\n", how);
  std::fflush(stderr);
  _exit(1);
}

// `decided` stays true, so a later start returns null rather than opening the screen again.
void lose_backend() { choice().backend = nullptr; }

void force_headless() {
  Choice& c = choice();
  c.headless_forced = true;
  if (!c.decided) c.decided = true;
}

bool poll() {
  const Backend* b = backend();
  if (!b || kernel::clock_is_virtual()) return false;
  b->present();
  return b->pump();
}

bool wait_until(bool timer, DWORD when) {
  const Backend* b = backend();
  if (!b || kernel::clock_is_virtual()) return false;
  // With no timer and no visible window, the wait below would have no limit and nothing for the
  // user to end it with.
  if (!timer && !anything_shown()) return false;
  b->present();
  int timeout = -1;
  if (timer) {
    // The signed difference survives the tick counter's wrap: `when` 5 with the clock at
    // 0xFFFFFFFB gives 10 ms. A time already past comes out negative and becomes 0, which polls
    // without blocking.
    int32_t left = static_cast<int32_t>(when - kernel::clock_now());
    timeout = left > 0 ? left : 0;
  }
  b->wait(timeout);
  return true;
}

}  // namespace display
