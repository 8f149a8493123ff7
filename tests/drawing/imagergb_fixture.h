// An active image-RGB canvas with driver-owned planes for the software-drawing tests, and
// readers of its pixels.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <utility>

#include "vek.h"

struct RgbCanvas {
  vekCanvas* canvas = nullptr;
  vekCanvas* previous = nullptr;
  int w, h;

  RgbCanvas(int width, int height, const char* extra = "") : w(width), h(height) {
    previous = vekActiveCanvas();
    char data[128];
    std::snprintf(data, sizeof data, "%dx%d %s", w, h, extra);
    canvas = vekCreateCanvas(vekContextImageRgb(), data);
    if (canvas) vekActivate(canvas);
  }
  ~RgbCanvas() {
    if (canvas) vekKillCanvas(canvas);
    if (previous) vekActivate(previous);
  }
  vekColor at(int x, int y) const {
    size_t i = static_cast<size_t>(y) * w + x;
    return vekEncodeColor(vekImageRgbRedPlane(canvas)[i], vekImageRgbGreenPlane(canvas)[i],
                          vekImageRgbBluePlane(canvas)[i]);
  }
  // Coordinates of the pixels that are not white.
  std::set<std::pair<int, int>> inked() const {
    std::set<std::pair<int, int>> s;
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++)
        if (at(x, y) != 0xFFFFFF) s.insert({x, y});
    return s;
  }
  // The canvas as text, top row first, '#' for pixels that are not white.
  std::string picture() const {
    std::string s;
    for (int y = h - 1; y >= 0; y--) {
      for (int x = 0; x < w; x++) s += at(x, y) == 0xFFFFFF ? '.' : '#';
      s += '\n';
    }
    return s;
  }
};
