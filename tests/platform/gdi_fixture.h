// A memory DC on a 32-bit bitmap for GDI tests, with helpers that read pixels back.
#pragma once

#include <gtest/gtest.h>
#include <win32/gdi.h>
#include <win32/testing.h>

#include "gdi/bridge.h"

#include <string>

class GdiTest : public ::testing::Test {
 protected:
  // Resetting on both sides keeps a test independent of what ran before it, even if an earlier one
  // left objects behind.
  void SetUp() override { gdi::reset(); }
  void TearDown() override { gdi::reset(); }
};

struct Canvas {
  HDC dc;
  HBITMAP bm;
  HGDIOBJ old;
  int w, h;
  // Fills the bitmap through a temporary brush, then puts the previous brush back, so a test
  // starts with the DC's default pen and brush.
  Canvas(int width, int height, COLORREF fill = RGB(0, 0, 0)) : w(width), h(height) {
    dc = CreateCompatibleDC(nullptr);
    bm = CreateBitmap(w, h, 1, 32, nullptr);
    old = SelectObject(dc, bm);
    HBRUSH b = CreateSolidBrush(fill);
    HGDIOBJ ob = SelectObject(dc, b);
    PatBlt(dc, 0, 0, w, h, PATCOPY);
    SelectObject(dc, ob);
    DeleteObject(b);
  }
  ~Canvas() {
    // A selected bitmap cannot be deleted, so the original one goes back in first.
    SelectObject(dc, old);
    DeleteObject(bm);
    DeleteDC(dc);
  }
  // Reads through the DC, so its origin and clip region apply. Tests that change them restore them
  // before reading.
  COLORREF at(int x, int y) const { return GetPixel(dc, x, y); }
  // One character per pixel: '.' for `bg`, '#' for anything else; rows end with '\n'.
  std::string art(COLORREF bg = RGB(0, 0, 0)) const { return art_rect(0, 0, w, h, bg); }
  std::string art_rect(int x0, int y0, int x1, int y1, COLORREF bg = RGB(0, 0, 0)) const {
    std::string s;
    for (int y = y0; y < y1; y++) {
      for (int x = x0; x < x1; x++) s += GetPixel(dc, x, y) == bg ? '.' : '#';
      s += '\n';
    }
    return s;
  }
  int count(COLORREF c) const {
    int n = 0;
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++) n += GetPixel(dc, x, y) == c;
    return n;
  }
  // Bounding box of the pixels that differ from `bg` (right/bottom exclusive).
  RECT bounds(COLORREF bg = RGB(0, 0, 0)) const {
    // Starts inside out, so the first differing pixel sets all four sides: a lone pixel at (5, 4)
    // gives {5, 4, 6, 5}. If none differs, {w, h, 0, 0} comes back.
    RECT r{w, h, 0, 0};
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++)
        if (GetPixel(dc, x, y) != bg) {
          r.left = std::min<LONG>(r.left, x);
          r.top = std::min<LONG>(r.top, y);
          r.right = std::max<LONG>(r.right, x + 1);
          r.bottom = std::max<LONG>(r.bottom, y + 1);
        }
    return r;
  }
};

// Lets EXPECT_EQ compare rectangles; the stream operator below prints them when a check fails.
inline bool operator==(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
inline std::ostream& operator<<(std::ostream& o, const RECT& r) {
  return o << "{" << r.left << "," << r.top << "," << r.right << "," << r.bottom << "}";
}
