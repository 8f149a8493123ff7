// Internal helpers of the drawing core: the active canvas, saturating coordinate arithmetic and
// the conversion of canvas coordinates to driver coordinates (origin, y inversion).
#pragma once

#include <climits>
#include <cstdint>

#include "vekdrv.h"

// The active canvas record (NULL when none); owned by vekcanvas.cpp.
extern vekPrivateCanvas* vekCurrentCanvas;

// Saturates a 64-bit intermediate into int.
inline int vekSat(int64_t v) {
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return static_cast<int>(v);
}

// Truncates toward zero into int; NaN becomes 0.
inline int vekTrunc(double v) {
  if (!(v == v)) return 0;
  if (v >= 2147483647.0) return INT_MAX;
  if (v <= -2147483648.0) return INT_MIN;
  return static_cast<int>(v);
}

// Adds the origin to x and converts y to the driver's axis.
inline void vekToDriver(const vekPrivateCanvas* c, int* x, int* y) {
  int64_t px = *x, py = *y;
  if (c->origin_flag) {
    px += c->origin_x;
    py += c->origin_y;
  }
  if (c->invert_y) py = int64_t(c->height) - py - 1;
  *x = vekSat(px);
  *y = vekSat(py);
}

// The same for a rectangle; on inverted canvases the y limits are exchanged.
inline void vekRectToDriver(const vekPrivateCanvas* c, int* xmin, int* xmax, int* ymin, int* ymax) {
  vekToDriver(c, xmin, ymin);
  vekToDriver(c, xmax, ymax);
  if (c->invert_y) {
    int t = *ymin;
    *ymin = *ymax;
    *ymax = t;
  }
}

// The inverse: driver coordinates back to canvas coordinates.
inline void vekFromDriver(const vekPrivateCanvas* c, int* x, int* y) {
  int64_t px = *x, py = *y;
  if (c->invert_y) py = int64_t(c->height) - py - 1;
  if (c->origin_flag) {
    px -= c->origin_x;
    py -= c->origin_y;
  }
  *x = vekSat(px);
  *y = vekSat(py);
}

inline bool vekClipSimulated(const vekPrivateCanvas* c) {
  return (c->sim_bits & (VEK_SIM_CLIPAREA | VEK_SIM_CLIPPOLY)) != 0;
}
// Either clip bit switches the driver's clipping off, so the front end then clips in software in
// both modes: the rectangle in mode 1, the polygon (when the simulation holds one) in mode 2.
inline bool vekSimClipsArea(const vekPrivateCanvas* c) {
  return vekClipSimulated(c) && c->clip_mode == VEK_CLIPAREA;
}
inline bool vekSimClipsPoly(const vekPrivateCanvas* c) {
  return vekClipSimulated(c) && c->clip_mode == VEK_CLIPPOLYGON && vekSimHasClipPoly();
}

inline bool vekHasStipple(const vekPrivateCanvas* c) { return c->stipple && c->stipple_size > 0; }
inline bool vekHasPattern(const vekPrivateCanvas* c) { return c->pattern && c->pattern_size > 0; }

// Largest number of cells accepted for one image, pattern or stipple (2^28).
constexpr size_t kVekMaxCells = size_t(1) << 28;

// w x h as a cell count, 0 when either is not positive or the product exceeds the limit.
inline size_t vekCells(int w, int h) {
  if (w <= 0 || h <= 0) return 0;
  size_t n = size_t(w) * size_t(h);
  return n > kVekMaxCells ? 0 : n;
}

// Copies of point lists with room for one more point; NULL on allocation failure.
vekPoint* vekCopyPoints(const vekPoint* points, int n);
vekWorldPoint* vekCopyWorldPoints(const vekWorldPoint* points, int n);

// Appends a world vertex to the polygon under construction (wdVertex with a wpoly slot).
void vekWorldVertex(double x, double y);

// Sends every attribute, the stipple, the pattern and the font (native when set) to the slots of
// the active canvas, as for a rebuilt driver record.
void vekResendAttributes(vekPrivateCanvas* canvas);

// A native font string that can be sent to a driver again: set, and not the font dialog request
// (a cancelled dialog leaves "-d" in place, which must not pop the dialog up on a rebuild).
inline bool vekNativeFontResendable(const vekPrivateCanvas* c) {
  return c->native_font[0] && !(c->native_font[0] == '-' && c->native_font[1] == 'd');
}
