// A test context that puts the GDI base driver on a memory DC holding a white 32-bit bitmap (or
// one that reports 8 bits per pixel), at 3.78 pixels per millimetre; shared by the GDI tests and
// the drawing fuzz targets.
#pragma once

#include <win32/gdi.h>
#include <win32/user.h>

#include <cstdio>
#include <cstdlib>
#include <map>

#include "vekdrv.h"
#include "vekwin.h"

namespace gdimem {

struct Surface {
  HDC dc;
  HBITMAP bitmap, previous;
};
inline std::map<void*, Surface>& surfaces() {
  static std::map<void*, Surface> m;
  return m;
}

// Data: "WxH" or "WxH 8" (8 bits per pixel).
inline void create(vekPrivateCanvas* c, const void* data) {
  int w = 0, h = 0, bpp = 32;
  if (!data || sscanf(static_cast<const char*>(data), "%dx%d %d", &w, &h, &bpp) < 2) return;
  HDC screen = GetDC(nullptr);
  HBITMAP bm = CreateCompatibleBitmap(screen, w, h);
  HDC dc = CreateCompatibleDC(screen);
  ReleaseDC(nullptr, screen);
  HBITMAP previous = static_cast<HBITMAP>(SelectObject(dc, bm));
  PatBlt(dc, 0, 0, w, h, WHITENESS);
  c->width = w;
  c->height = h;
  c->xres = c->yres = 3.78;
  c->width_mm = w / 3.78;
  c->height_mm = h / 3.78;
  c->bpp = bpp;
  vekwinCanvas* rec = vekwinCreateCanvas(c, nullptr, dc, VEKWIN_MEMORY);
  surfaces()[rec] = {dc, bm, previous};
}

inline void kill(void* record) {
  Surface s = surfaces()[record];
  surfaces().erase(record);
  vekwinKillCanvas(static_cast<vekwinCanvas*>(record));
  free(record);
  SelectObject(s.dc, s.previous);
  DeleteObject(s.bitmap);
  DeleteDC(s.dc);
}

inline void init(vekPrivateCanvas* c) {
  vekwinInitTable(c);
  c->slots.kill = kill;
}

inline vekContext context = {0xFFF7FEB2, create, init, nullptr, nullptr};
inline vekContext* contextPointer = &context;
inline vekContextHandle handle() { return &contextPointer; }

}  // namespace gdimem

// The memory DC of a canvas made with this context (NULL for others).
inline HDC gdimemDc(vekCanvas* canvas) {
  auto it = gdimem::surfaces().find(canvas ? canvas->canvas->driver_canvas : nullptr);
  return it == gdimem::surfaces().end() ? nullptr : it->second.dc;
}
