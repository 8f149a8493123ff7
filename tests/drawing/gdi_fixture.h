// Fixture of the GDI driver tests: a reset platform layer, canvases of the memory-DC test context,
// and readers of the canvas's pixels in canvas coordinates (y up).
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
#include "gdi_memory.h"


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
