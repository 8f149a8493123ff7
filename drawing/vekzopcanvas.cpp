// Toolkit-canvas driver: a canvas on the window of a toolkit canvas element, through the GDI
// base driver on the window's own DC; activation re-reads the window's client size.
#include <win32/gdi.h>
#include <win32/user.h>

#include <cstdlib>

#include "vekwinint.h"
#include "zop.h"

namespace {

// The driver borrows the DC of an existing window and lets the GDI base do the drawing. create
// measures the client area, builds the base record and then reads the screen resolution, from
// which the millimetre sizes follow. activate makes a record current and calls update, so a
// resized window is noticed at each activation. kill undoes create.
void readScreen(vekPrivateCanvas* c) {
  HDC screen = GetDC(nullptr);
  c->bpp = GetDeviceCaps(screen, BITSPIXEL);
  c->xres = GetDeviceCaps(screen, LOGPIXELSX) / 25.4;
  c->yres = GetDeviceCaps(screen, LOGPIXELSY) / 25.4;
  ReleaseDC(nullptr, screen);
}

void create(vekPrivateCanvas* c, const void* data) {
  auto* element = static_cast<Zhandle*>(const_cast<void*>(data));
  if (!element) return;
  HWND window = reinterpret_cast<HWND>(ZopGetAttribute(element, "WID"));
  if (!window || !IsWindow(window)) return;
  HDC dc = GetDC(window);
  if (!dc) return;
  RECT rc = {0, 0, 0, 0};
  GetClientRect(window, &rc);
  c->width = rc.right - rc.left;
  c->height = rc.bottom - rc.top;
  // On failure the DC is given back here, since it was obtained by this function.
  if (!vekwinCreateCanvas(c, window, dc, VEKWIN_WINDOW)) {
    ReleaseDC(window, dc);
    return;
  }
  readScreen(c);
  c->width_mm = c->width / c->xres;
  c->height_mm = c->height / c->yres;
  ZopSetAttribute(element, "_VEK_CANVAS", c->handle);
}

int update() {
  vekwinCanvas* w = vekwinCur;
  if (!w) return 0;
  vekPrivateCanvas* c = w->canvas;
  RECT rc = {0, 0, 0, 0};
  GetClientRect(w->window, &rc);
  c->width = rc.right - rc.left;
  c->height = rc.bottom - rc.top;
  // Uses the resolution read at creation; just the size and colour depth are refreshed.
  c->width_mm = c->width / c->xres;
  c->height_mm = c->height / c->yres;
  HDC screen = GetDC(nullptr);
  c->bpp = GetDeviceCaps(screen, BITSPIXEL);
  ReleaseDC(nullptr, screen);
  return 0;
}

int activate(void* record) {
  vekwinCur = static_cast<vekwinCanvas*>(record);
  return update();
}

void kill(void* record) {
  auto* w = static_cast<vekwinCanvas*>(record);
  if (!w) return;
  HWND window = w->window;
  HDC dc = w->dc;
  // The base teardown comes before the DC is released, and the record is freed last.
  vekwinKillCanvas(w);
  ReleaseDC(window, dc);
  free(w);
}

void initTable(vekPrivateCanvas* c) {
  // The base fills the table first; in the other order it could overwrite these three slots.
  vekwinInitTable(c);
  c->slots.kill = kill;
  c->slots.activate = activate;
  c->slots.update = update;
}

vekContext context = {VEK_CAPS_GDI, create, initTable, nullptr, nullptr};
vekContext* contextPointer = &context;

}  // namespace

vekContextHandle vekContextZopCanvas(void) {
  return vekDriverContext(&contextPointer, VEK_ALT_ZOP_CANVAS);
}
