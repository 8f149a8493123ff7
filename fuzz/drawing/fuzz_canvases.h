// The two canvases the drawing fuzz targets run on: the GDI base driver on a memory DC of the
// platform layer (64 x 48, 32 bits) and an image-RGB canvas on planes of the same size, with
// readers of their pixels in driver coordinates.
#pragma once

#include <win32/gdi.h>
#include <win32/testing.h>
#include <win32/user.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "vek.h"
#include "vekdrv.h"
#include "vekwin.h"
#include "gdi_memory.h"

namespace fuzzcanvas {

constexpr int kW = 64, kH = 48;

inline vekCanvas* makeGdi() { return vekCreateCanvas(gdimem::handle(), "64x48"); }

struct Planes {
  std::vector<unsigned char> r, g, b;
};
inline vekCanvas* makeImageRgb(Planes* p) {
  p->r.assign(kW * kH, 255);
  p->g.assign(kW * kH, 255);
  p->b.assign(kW * kH, 255);
  return vekCreateCanvasF(vekContextImageRgb(), "%dx%d %p %p %p", kW, kH, static_cast<void*>(p->r.data()),
                          static_cast<void*>(p->g.data()), static_cast<void*>(p->b.data()));
}

// The pixels of a canvas in driver coordinates (plane rows for the image-RGB canvas, device rows
// from the top for the GDI canvas), as 0xRRGGBB.
inline std::vector<uint32_t> pixels(vekCanvas* canvas, const Planes* planes) {
  std::vector<uint32_t> out(kW * kH);
  if (planes) {
    for (int i = 0; i < kW * kH; i++) out[i] = (planes->r[i] << 16) | (planes->g[i] << 8) | planes->b[i];
    return out;
  }
  PlatPixels p = plat_test_dc_pixels(gdimemDc(canvas));
  for (int y = 0; y < kH; y++)
    for (int x = 0; x < kW; x++) {
      COLORREF c = p.at(x, y);
      out[y * kW + x] = (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
    }
  return out;
}

}  // namespace fuzzcanvas
