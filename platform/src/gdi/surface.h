// Pixel buffers behind windows and bitmaps: 32-bit (0x00RRGGBB) or monochrome, where a
// monochrome surface keeps only 0x000000 and 0xFFFFFF.
#pragma once

#include "bridge.h"

#include <cstdint>
#include <vector>

namespace gdi {

struct Surface {
  int width = 0;
  int height = 0;
  int bpp = 32;  // 32 or 1
  std::vector<uint32_t> px;
  // Areas drawn since the display last took them (window surfaces); see surface_take_dirty.
  std::vector<RECT> dirty;

  Surface(int w, int h, int bits, uint32_t fill);
  bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
  uint32_t get(int x, int y) const { return px[(size_t)y * width + x]; }
  // Stores a pixel, snapping it to black or white on a monochrome surface.
  void put(int x, int y, uint32_t v) { px[(size_t)y * width + x] = bpp == 1 ? to_mono(v) : v; }
  void resize(int w, int h, uint32_t fill);

  static uint32_t to_mono(uint32_t v);
};

// COLORREF (0x00BBGGRR) <-> surface pixel (0x00RRGGBB).
constexpr uint32_t pixel_of(COLORREF c) {
  return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}
constexpr COLORREF colorref_of(uint32_t p) {
  return ((p & 0xFF) << 16) | (p & 0xFF00) | ((p >> 16) & 0xFF);
}

}  // namespace gdi
