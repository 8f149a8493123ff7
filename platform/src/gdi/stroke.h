// Pen strokes: cosmetic one-pixel lines (solid, styled, end point left out) and geometric wide
// lines with round caps and joins, with or without dashes.
#pragma once

#include "paint.h"

namespace gdi {

struct PenPaint {
  bool null = true;
  bool wide = false;
  int width = 1;
  uint32_t color = 0;
  std::vector<int> dashes;  // on/off lengths; empty: solid
  bool opaque_gaps = false;
  uint32_t bk = 0;
  int rop2 = R2_COPYPEN;
};
PenPaint pen_paint(DC& dc);

// Strokes a path of device points. Cosmetic pens leave out the last point of an open path;
// `closed` joins the last point to the first. Returns whether anything was asked of the target.
void stroke_path(DC& dc, const PenPaint& pen, const std::vector<POINT>& pts, bool closed);
// The pixels a wide pen covers along the path (device coordinates), within `limit`.
Region wide_coverage(const PenPaint& pen, const std::vector<POINT>& pts, bool closed,
                     const RECT& limit = kRasterLimit);
// Pixels of a cosmetic solid line from a to b, end point excluded, in drawing order; only those
// inside `limit` are listed. With `steps`, each pixel's step number from a, plus `base`, goes
// there. Returns the number of steps of the whole line.
long long line_pixels(POINT a, POINT b, std::vector<POINT>& out, const RECT& limit = kRasterLimit,
                      std::vector<long long>* steps = nullptr, long long base = 0);

}  // namespace gdi
