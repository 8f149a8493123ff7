// Block transfers between surfaces with ternary raster operations, colour/monochrome
// conversion and nearest-neighbour stretching; shared by BitBlt, StretchBlt, StretchDIBits,
// MaskBlt, PlgBlt, PatBlt and ScrollDC.
#pragma once

#include "paint.h"

namespace gdi {

// A source of pixels: a surface and the colours that convert it for the destination.
struct BlitSource {
  const Surface* surface = nullptr;
  int x = 0, y = 0, w = 0, h = 0;  // source rectangle on the surface (extents may be negative)
  uint32_t bk = 0xFFFFFF;          // the source DC's background colour (colour -> mono)
};

// Transfers into the destination rectangle (device coordinates of `dst`; extents may be
// negative to mirror), nearest neighbour when the sizes differ. `mask` (optional, 1-bit,
// same size as the destination rectangle, its own origin mx, my) selects per pixel the
// foreground ROP (mask bit 1) or the background one (0).
void blit(DC& dst, int x, int y, int w, int h, const BlitSource* src, DWORD rop4,
          const Surface* mask = nullptr, int mx = 0, int my = 0);

}  // namespace gdi
