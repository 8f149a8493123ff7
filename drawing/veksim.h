// Internals of the software simulation shared by its files (core, fill, arcs, clipping, text)
// and by the image-RGB driver, which installs its own span writers.
#pragma once

#include <cmath>
#include <climits>
#include <cstdint>

#include "vekdrv.h"

// Span writers: solid runs go to the line function as (x1, y, x2, y); the others receive one
// row of the pattern, the stipple or the hatch cell.
typedef void (*vekSimLineFunc)(int x1, int y1, int x2, int y2);
typedef void (*vekSimPatternSpanFunc)(int x1, int x2, int y, int row_width, const vekColor* row);
typedef void (*vekSimStippleSpanFunc)(int x1, int x2, int y, int row_width,
                                      const unsigned char* row);
typedef void (*vekSimHatchSpanFunc)(int x1, int x2, int y, unsigned char row);

struct vekSimulation {
  int clip_count;  // stored clip-polygon points, the closing copy of the first included
  int* clip_x;
  int* clip_y;
  int* work_a;  // scratch of the clip-polygon line clipper: x and y of recorded points
  int* work_b;
  vekTrueTypeFont* truetype;
  int filling;  // 1 while a polygon fill, box or sector is drawn
  vekPrivateCanvas* canvas;
  vekSimLineFunc line;
  vekSimPatternSpanFunc pattern_span;
  vekSimStippleSpanFunc stipple_span;
  vekSimHatchSpanFunc hatch_span;
};

// The active canvas and its simulation record (both NULL while none is active).
extern vekPrivateCanvas* vekSimCanvas;
extern vekSimulation* vekSimCurrent;

extern const unsigned short vekSimLineStyleMasks[5];
extern const unsigned char vekSimHatchRows[6][8];

void vekSimFillPolygon(int n, const int* xs, const int* ys);
void vekSimSpan(int x1, int y, int x2);
void vekSimFillSpan(int x1, int y, int x2);
void vekSimPatternSpan(int x1, int x2, int y, int row_width, const vekColor* row);
void vekSimStippleSpan(int x1, int x2, int y, int row_width, const unsigned char* row);
void vekSimHatchSpan(int x1, int x2, int y, unsigned char row);
// Places a text image of width w for the current alignment (software TrueType text).
void vekSimTextPosition(int* xi, int* yi, int x, int y, int w);

// TrueType text state of one canvas (vektruetype.cpp).
vekTrueTypeFont* vekTrueTypeNew(void);
void vekTrueTypeKill(vekTrueTypeFont* font);

// Numeric helpers: each keeps its rounding rule and saturates to int (NaN gives 0).
inline int vekSatInt(double v) {
  if (!(v == v)) return 0;
  if (v >= 2147483647.0) return INT_MAX;
  if (v <= -2147483648.0) return INT_MIN;
  return static_cast<int>(v);
}
inline int vekSatInt64(long long v) {
  return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : static_cast<int>(v);
}
inline int vekTrunc(double v) { return vekSatInt(v); }                    // toward zero
inline int vekNearest(double v) { return vekSatInt(std::floor(v + 0.5)); }  // floor(v + 0.5)
inline long long vekMod(long long a, long long m) {  // non-negative remainder
  long long r = a % m;
  return r < 0 ? r + m : r;
}

// The image-RGB glyph writer: a mask of mw x mh bytes (row 0 the lowest; a negative width draws
// right to left) put at (x, y) into planes of width x height in the foreground colour with the
// write mode, clipped to the planes.
void vekImageRgbPutMask(int mw, int mh, const unsigned char* bytes, int x, int y, int width,
                        int height, unsigned char* r, unsigned char* g, unsigned char* b);
