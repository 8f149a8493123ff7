// Fixture of the GDI driver tests: a reset platform layer and a test context that puts the GDI
// base driver on a memory DC holding a white 32-bit bitmap (or one of 8 bits per pixel), with
// readers of the canvas's pixels in canvas coordinates (y up).
#pragma once

#include <gtest/gtest.h>
#include <win32/gdi.h>
#include <win32/kernel.h>
#include <win32/testing.h>
#include <win32/user.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>

#include "vek.h"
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

class GdiTest : public ::testing::Test {
 protected:
  vekCanvas* canvas = nullptr;
  void SetUp() override {
    plat_test_reset();
    vekwinResetPlatform();
  }
  void TearDown() override {
    vekActivate(nullptr);
    if (canvas) vekKillCanvas(canvas);
    canvas = nullptr;
    plat_test_reset();
    vekwinResetPlatform();
  }
  vekCanvas* open(const char* data = "64x48") {
    canvas = vekCreateCanvas(gdimem::handle(), data);
    EXPECT_NE(canvas, nullptr);
    EXPECT_EQ(vekActivate(canvas), VEK_OK);
    return canvas;
  }
  static HDC dc() { return static_cast<HDC>(vekGetAttribute("HDC")); }
  // The pixel at canvas (x, y) of the active canvas, as 0xRRGGBB.
  static unsigned px(int x, int y) {
    int w, h;
    vekGetCanvasSize(&w, &h, nullptr, nullptr);
    PlatPixels p = plat_test_dc_pixels(dc());
    COLORREF c = p.at(x, h - 1 - y);
    return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
  }
  // Number of pixels of a colour in the active canvas.
  static int count(unsigned rgb) {
    PlatPixels p = plat_test_dc_pixels(dc());
    int n = 0;
    for (COLORREF c : p.px)
      if (unsigned((GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c)) == rgb) n++;
    return n;
  }
};
