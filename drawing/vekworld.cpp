// World coordinates: the window-to-viewport transform of the active canvas, world primitives
// routed to world slots or converted to canvas pixels, millimetre attributes, world text
// metrics and enlarged patterns.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "vekint.h"

namespace {

// Calls work on the canvas given to wdActivate, and drawing calls return at once when it is null.
// A primitive goes to the driver in world units when the driver fills the matching slot and
// simulated clipping does not prevent it; otherwise its points pass through toX and toY to the
// pixel call of the same kind. wdWindow and wdViewport set the two rectangles, from which
// wdUpdateTransform derives the scale and offset used in both directions of conversion.
// wdNotifyCoordMode must switch the driver to world mode before a world slot runs.
vekPrivateCanvas* world = nullptr;  // the world layer's view of the active canvas
// Shared result of wdGetClipPoly: the next successful call overwrites it, and the caller must not
// free it.
vekWorldPoint clipPolyResult[VEK_CLIPPOLY_STATIC];

int toX(const vekPrivateCanvas* c, double wx) { return vekTrunc(wx * c->sx + c->tx); }
int toY(const vekPrivateCanvas* c, double wy) { return vekTrunc(wy * c->sy + c->ty); }
// Lengths take the scale without the offset and keep its sign, so on a mirrored axis a positive
// length becomes negative.
int lenX(const vekPrivateCanvas* c, double w) { return vekTrunc(w * c->sx); }
int lenY(const vekPrivateCanvas* c, double h) { return vekTrunc(h * c->sy); }

// True while clipping is simulated and switched on. The primitives that test this then go through
// the pixel calls, even if the driver has a world slot for them.
bool clipNeedsPixels(const vekPrivateCanvas* c) {
  return vekClipSimulated(c) && c->clip_mode != VEK_CLIPOFF;
}

// Builds a pattern whose cells repeat fx by fy times so that it covers the wanted millimetres.
template <typename T>
T* enlarge(int w, int h, const T* cells, double w_mm, double h_mm, int* ew, int* eh) {
  int px = 0, py = 0;
  vekMmToPixel(w_mm, h_mm, &px, &py);
  // The repeat factor is rounded to the nearest whole number: 15 pixels over 4 cells is 3.75, so
  // each cell repeats 4 times and the result is 16 wide. A factor below 1 becomes 1, so a pattern
  // is never shrunk.
  int fx = vekTrunc(double(px) / w + 0.5), fy = vekTrunc(double(py) / h + 0.5);
  if (fx < 1) fx = 1;
  if (fy < 1) fy = 1;
  // The products are formed in 64 bits so that an oversized result is detected and refused instead
  // of wrapping around.
  int64_t W = int64_t(w) * fx, H = int64_t(h) * fy;
  if (W > INT_MAX || H > INT_MAX || vekCells(int(W), int(H)) == 0) return nullptr;
  // The caller owns this block and releases it with free.
  auto* out = static_cast<T*>(malloc(size_t(W) * size_t(H) * sizeof(T)));
  if (!out) return nullptr;
  // Dividing by the factor maps an output cell back to its source: with fx = 4, columns 4 to 7
  // read source column 1.
  for (int64_t i = 0; i < H; i++)
    for (int64_t j = 0; j < W; j++) out[i * W + j] = cells[j / fx + int64_t(w) * (i / fy)];
  *ew = int(W);
  *eh = int(H);
  return out;
}

}  // namespace

void wdActivate(vekPrivateCanvas* canvas) { world = canvas; }

// Calls the driver just on a change of mode, so a run of world primitives costs one switch. The
// slot is called unchecked: a driver that fills a world slot must fill coordmode too.
void wdNotifyCoordMode(int mode) {
  vekPrivateCanvas* c = world;
  if (!c || mode == c->coord_mode) return;
  c->coord_mode = mode;
  c->slots.coordmode(mode);
}

// Pixel = world * scale + offset on each axis. Window 0..10 on viewport 100..300 gives sx = 20 and
// tx = 100, so world 5 lands on pixel 200. The window extents must not be zero, and this has to
// run after any change to either rectangle.
void wdUpdateTransform(vekPrivateCanvas* c) {
  c->sx = (c->viewport_xmax - c->viewport_xmin) / (c->window_xmax - c->window_xmin);
  c->tx = c->viewport_xmin - c->window_xmin * c->sx;
  c->sy = (c->viewport_ymax - c->viewport_ymin) / (c->window_ymax - c->window_ymin);
  c->ty = c->viewport_ymin - c->window_ymin * c->sy;
  // One size for both axes, the length of the vector (sx, sy): scales 3 and 4 give 5.
  c->world_scale = std::sqrt(c->sx * c->sx + c->sy * c->sy);
}

// Makes one world unit a millimetre and spans the whole canvas. The viewport ends at width - 1
// because its limits are pixel positions, not sizes. The driver is not told of the change here.
void wdResetTransform(vekPrivateCanvas* c) {
  c->window_xmin = 0;
  c->window_xmax = c->width_mm;
  c->window_ymin = 0;
  c->window_ymax = c->height_mm;
  c->viewport_xmin = 0;
  c->viewport_xmax = c->width - 1;
  c->viewport_ymin = 0;
  c->viewport_ymax = c->height - 1;
  wdUpdateTransform(c);
}

// Reversed limits (xmin above xmax) are accepted and give a mirrored axis with a negative scale.
void wdWindow(double xmin, double xmax, double ymin, double ymax) {
  vekPrivateCanvas* c = world;
  // A degenerate window would make the transform infinite: it is refused.
  if (!c || !(xmax != xmin) || !(ymax != ymin) || !std::isfinite(xmin) || !std::isfinite(xmax) ||
      !std::isfinite(ymin) || !std::isfinite(ymax))
    return;
  c->window_xmin = xmin;
  c->window_xmax = xmax;
  c->window_ymin = ymin;
  c->window_ymax = ymax;
  wdUpdateTransform(c);
  // A driver without its own window slot is called with -1 if it is in world mode. coord_mode
  // stays 1, so wdNotifyCoordMode would not call it again for the new transform.
  if (c->slots.wwindow)
    c->slots.wwindow(xmin, xmax, ymin, ymax);
  else if (c->coord_mode == 1)
    c->slots.coordmode(-1);
}

void wdGetWindow(double* xmin, double* xmax, double* ymin, double* ymax) {
  vekPrivateCanvas* c = world;
  if (!c) return;
  if (xmin) *xmin = c->window_xmin;
  if (xmax) *xmax = c->window_xmax;
  if (ymin) *ymin = c->window_ymin;
  if (ymax) *ymax = c->window_ymax;
}

// A viewport with no width or height is silently ignored, since its zero scale could not be
// inverted by wdCanvasToWorld. Reversed limits mirror the axis.
void wdViewport(int xmin, int xmax, int ymin, int ymax) {
  vekPrivateCanvas* c = world;
  if (!c || xmin == xmax || ymin == ymax) return;
  c->viewport_xmin = xmin;
  c->viewport_xmax = xmax;
  c->viewport_ymin = ymin;
  c->viewport_ymax = ymax;
  wdUpdateTransform(c);
  if (c->slots.wviewport)
    c->slots.wviewport(xmin, xmax, ymin, ymax);
  else if (c->coord_mode == 1)
    c->slots.coordmode(-1);
}

void wdGetViewport(int* xmin, int* xmax, int* ymin, int* ymax) {
  vekPrivateCanvas* c = world;
  if (!c) return;
  if (xmin) *xmin = c->viewport_xmin;
  if (xmax) *xmax = c->viewport_xmax;
  if (ymin) *ymin = c->viewport_ymin;
  if (ymax) *ymax = c->viewport_ymax;
}

void wdWorldToCanvas(double wx, double wy, int* x, int* y) {
  vekPrivateCanvas* c = world;
  if (!c) return;
  if (x) *x = toX(c, wx);
  if (y) *y = toY(c, wy);
}

// Inverse of the forward transform, without rounding. The fraction dropped on the way to pixels is
// lost, so a round trip may not return the starting value. Either output may be null.
void wdCanvasToWorld(int x, int y, double* wx, double* wy) {
  vekPrivateCanvas* c = world;
  if (!c) return;
  if (wx) *wx = (x - c->tx) / c->sx;
  if (wy) *wy = (y - c->ty) / c->sy;
}

void wdClipArea(double xmin, double xmax, double ymin, double ymax) {
  vekPrivateCanvas* c = world;
  if (!c) return;
  if (c->slots.wcliparea) {
    wdNotifyCoordMode(1);
    // The slot gets the addresses of the limits, and whatever they hold afterwards is what is
    // converted and recorded.
    c->slots.wcliparea(&xmin, &xmax, &ymin, &ymax);
    int x0 = toX(c, xmin), x1 = toX(c, xmax), y0 = toY(c, ymin), y1 = toY(c, ymax);
    // The stored clip rectangle is in driver coordinates, so the canvas pixels are converted
    // before they are kept.
    vekRectToDriver(c, &x0, &x1, &y0, &y1);
    c->clip_xmin = x0;
    c->clip_xmax = x1;
    c->clip_ymin = y0;
    c->clip_ymax = y1;
    return;
  }
  vekClipArea(toX(c, xmin), toX(c, xmax), toY(c, ymin), toY(c, ymax));
}

// Returns the clipping mode, or -1 with the outputs untouched when no canvas is active. Outputs
// may be null because wdCanvasToWorld skips those.
int wdGetClipArea(double* xmin, double* xmax, double* ymin, double* ymax) {
  vekPrivateCanvas* c = world;
  if (!c) return -1;
  int x0, x1, y0, y1;
  int mode = vekGetClipArea(&x0, &x1, &y0, &y1);
  wdCanvasToWorld(x0, y0, xmin, ymin);
  wdCanvasToWorld(x1, y1, xmax, ymax);
  return mode;
}

// Returns null when there is no world polygon or when it has more points than the static array
// holds. In the latter case count still receives the real number of points.
vekWorldPoint* wdGetClipPoly(int* count) {
  vekPrivateCanvas* c = world;
  if (count) *count = c ? c->world_clip_poly_count : 0;
  if (!c || !c->world_clip_poly || c->world_clip_poly_count == 0 ||
      c->world_clip_poly_count > VEK_CLIPPOLY_STATIC)
    return nullptr;
  memcpy(clipPolyResult, c->world_clip_poly, size_t(c->world_clip_poly_count) * sizeof(vekWorldPoint));
  return clipPolyResult;
}

void wdPixel(double x, double y, vekColor color) {
  vekPrivateCanvas* c = world;
  if (c) vekPixel(toX(c, x), toY(c, y), color);
}

void wdMark(double x, double y) {
  vekPrivateCanvas* c = world;
  if (!c) return;
  if (!c->slots.wmark) {
    vekMark(toX(c, x), toY(c, y));
    return;
  }
  // The world slot is kept even under simulated clipping, because a mark can be tested by its
  // centre alone: it is drawn whole or not at all. The tests need driver coordinates, hence the
  // conversion first.
  if (vekClipSimulated(c)) {
    int px = toX(c, x), py = toY(c, y);
    vekToDriver(c, &px, &py);
    if (vekSimClipsArea(c) && !vekSimPointInRect(px, py)) return;
    if (vekSimClipsPoly(c) && !vekSimPointInPolygon(px, py)) return;
  }
  wdNotifyCoordMode(1);
  c->slots.wmark(x, y);
}

void wdLine(double x1, double y1, double x2, double y2) {
  vekPrivateCanvas* c = world;
  if (!c) return;
  if (!c->slots.wline || clipNeedsPixels(c)) {
    vekLine(toX(c, x1), toY(c, y1), toX(c, x2), toY(c, y2));
    return;
  }
  wdNotifyCoordMode(1);
  c->slots.wline(x1, y1, x2, y2);
}

void wdRect(double xmin, double xmax, double ymin, double ymax) {
  vekPrivateCanvas* c = world;
  if (!c) return;
  if (!c->slots.wrect || clipNeedsPixels(c)) {
    vekRect(toX(c, xmin), toX(c, xmax), toY(c, ymin), toY(c, ymax));
    return;
  }
  wdNotifyCoordMode(1);
  c->slots.wrect(xmin, xmax, ymin, ymax);
}

void wdBox(double xmin, double xmax, double ymin, double ymax) {
  vekPrivateCanvas* c = world;
  if (!c) return;
  // A hollow interior turns the box into its outline, and wdRect then makes its own choice between
  // slot and pixels.
  if (c->interior_style == VEK_HOLLOW) {
    wdRect(xmin, xmax, ymin, ymax);
    return;
  }
  if (!c->slots.wbox || clipNeedsPixels(c)) {
    vekBox(toX(c, xmin), toX(c, xmax), toY(c, ymin), toY(c, ymax));
    return;
  }
  wdNotifyCoordMode(1);
  c->slots.wbox(xmin, xmax, ymin, ymax);
}

void wdArc(double xc, double yc, double w, double h, double a1, double a2) {
  vekPrivateCanvas* c = world;
  if (!c) return;
  if (!c->slots.warc || clipNeedsPixels(c)) {
    // An extent that comes to zero pixels draws nothing: at sx = 10 a width of 0.05 is half a
    // pixel and is dropped. This applies to the pixel path, not to the world slot.
    int pw = lenX(c, w), ph = lenY(c, h);
    if (pw == 0 || ph == 0) return;
    vekArc(toX(c, xc), toY(c, yc), pw, ph, a1, a2);
    return;
  }
  wdNotifyCoordMode(1);
  c->slots.warc(xc, yc, w, h, a1, a2);
}

void wdSector(double xc, double yc, double w, double h, double a1, double a2) {
  vekPrivateCanvas* c = world;
  if (!c) return;
  if (c->interior_style == VEK_HOLLOW) {
    wdArc(xc, yc, w, h, a1, a2);
    return;
  }
  if (!c->slots.wsector || clipNeedsPixels(c)) {
    int pw = lenX(c, w), ph = lenY(c, h);
    if (pw == 0 || ph == 0) return;
    vekSector(toX(c, xc), toY(c, yc), pw, ph, a1, a2);
    return;
  }
  wdNotifyCoordMode(1);
  c->slots.wsector(xc, yc, w, h, a1, a2);
}

void wdText(double x, double y, const char* text) {
  vekPrivateCanvas* c = world;
  if (!c) return;
  // Simulated area clipping forces the pixel path, while simulated polygon clipping alone does
  // not.
  if (!c->slots.wtext || vekSimClipsArea(c)) {
    vekText(toX(c, x), toY(c, y), text);
    return;
  }
  wdNotifyCoordMode(1);
  c->slots.wtext(x, y, text);
}

// Vertices stay in world units when the driver has a world polygon slot; otherwise they are
// rounded to pixels one by one as they arrive.
void wdVertex(double x, double y) {
  vekPrivateCanvas* c = world;
  if (!c) return;
  if (!c->slots.wpoly) {
    vekVertex(toX(c, x), toY(c, y));
    return;
  }
  vekWorldVertex(x, y);
}

// Just the anchor is in world units; the rectangle selects part of the image and is passed on
// unchanged.
void wdPutImageRect(vekImage* image, double x, double y, int xmin, int xmax, int ymin, int ymax) {
  vekPrivateCanvas* c = world;
  if (c) vekPutImageRect(image, toX(c, x), toY(c, y), xmin, xmax, ymin, ymax);
}

// The target size is scaled like a length, so it is negative on a mirrored axis. The source
// rectangle stays in image pixels.
void wdPutImageRectRgb(int iw, int ih, const unsigned char* r, const unsigned char* g,
                       const unsigned char* b, double x, double y, double w, double h, int xmin,
                       int xmax, int ymin, int ymax) {
  vekPrivateCanvas* c = world;
  if (c)
    vekPutImageRectRgb(iw, ih, r, g, b, toX(c, x), toY(c, y), lenX(c, w), lenY(c, h), xmin, xmax,
                       ymin, ymax);
}

void wdPutImageRectRgba(int iw, int ih, const unsigned char* r, const unsigned char* g,
                        const unsigned char* b, const unsigned char* a, double x, double y,
                        double w, double h, int xmin, int xmax, int ymin, int ymax) {
  vekPrivateCanvas* c = world;
  if (c)
    vekPutImageRectRgba(iw, ih, r, g, b, a, toX(c, x), toY(c, y), lenX(c, w), lenY(c, h), xmin,
                        xmax, ymin, ymax);
}

void wdPutImageRectMap(int iw, int ih, const unsigned char* index, const vekColor* colors,
                       double x, double y, double w, double h, int xmin, int xmax, int ymin,
                       int ymax) {
  vekPrivateCanvas* c = world;
  if (c)
    vekPutImageRectMap(iw, ih, index, colors, toX(c, x), toY(c, y), lenX(c, w), lenY(c, h), xmin,
                       xmax, ymin, ymax);
}

void wdPutBitmap(vekBitmap* bitmap, double x, double y, double w, double h) {
  vekPrivateCanvas* c = world;
  if (c) vekDrawBitmap(bitmap, toX(c, x), toY(c, y), lenX(c, w), lenY(c, h));
}

// Returns the previous width in millimetres, or -1 without a canvas. Passing -1 reads the width
// and changes nothing.
double wdLineWidth(double mm) {
  vekPrivateCanvas* c = world;
  if (!c) return -1;
  double previous = c->line_width / c->xres;
  if (mm != -1) {
    int width = vekTrunc(mm * c->xres);
    // Thin lines stay visible: 0.1 mm at 3.78 pixels per millimetre is 0.378, which is raised to
    // 1.
    if (width < 1) width = 1;
    // The width kept is the one the driver returns, which may differ from the one requested.
    c->line_width = c->slots.linewidth(width);
  }
  return previous;
}

// Same protocol as wdLineWidth, but the size is just stored and no driver slot is called.
double wdMarkSize(double mm) {
  vekPrivateCanvas* c = world;
  if (!c) return -1;
  double previous = c->mark_size / c->xres;
  if (mm != -1) {
    int size = vekTrunc(mm * c->xres);
    c->mark_size = size < 1 ? 1 : size;
  }
  return previous;
}

// The size becomes a whole number, so small differences vanish: 3.5 mm gives 9.94 and is set as 9.
void wdFont(int typeface, int style, double size_mm) {
  vekFont(typeface, style, vekTrunc(size_mm * 2.84));
}

void wdGetFont(int* typeface, int* style, double* size_mm) {
  vekPrivateCanvas* c = world;
  if (!c) return;
  int size = 0;
  vekGetFont(typeface, style, &size);
  // A negative size is in pixels and is divided by the resolution. A positive one undoes the
  // factor of wdFont, so 9 reads back as about 3.17 mm.
  if (size_mm) *size_mm = size < 0 ? -size / c->xres : size / 2.84;
}

void wdFontDim(double* max_width, double* height, double* ascent, double* descent) {
  vekPrivateCanvas* c = world;
  if (!c) return;
  int mw, h, a, d;
  vekFontDim(&mw, &h, &a, &d);
  // Metrics are sizes, so the sign of a mirrored axis is removed.
  if (max_width) *max_width = std::fabs(mw / c->sx);
  if (height) *height = std::fabs(h / c->sy);
  if (ascent) *ascent = std::fabs(a / c->sy);
  if (descent) *descent = std::fabs(d / c->sy);
}

void wdTextSize(const char* text, double* width, double* height) {
  vekPrivateCanvas* c = world;
  if (!c) return;
  int w, h;
  vekTextSize(text, &w, &h);
  if (width) *width = std::fabs(w / c->sx);
  if (height) *height = std::fabs(h / c->sy);
}

void wdTextBox(double x, double y, const char* text, double* xmin, double* xmax, double* ymin,
               double* ymax) {
  vekPrivateCanvas* c = world;
  if (!c) return;
  int x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  vekTextBox(toX(c, x), toY(c, y), text, &x0, &x1, &y0, &y1);
  // The box is computed in pixels around the converted anchor and its corners are mapped back, so
  // its limits are multiples of a pixel in world units.
  wdCanvasToWorld(x0, y0, xmin, ymin);
  wdCanvasToWorld(x1, y1, xmax, ymax);
}

// Nothing changes when the input is missing, the size is refused or memory runs out; the current
// pattern then stays.
void wdPattern(int w, int h, const vekColor* colors, double w_mm, double h_mm) {
  if (!world || !colors || vekCells(w, h) == 0) return;
  int ew = 0, eh = 0;
  vekColor* big = enlarge(w, h, colors, w_mm, h_mm, &ew, &eh);
  if (!big) return;
  vekPattern(ew, eh, big);
  free(big);
}

void wdStipple(int w, int h, const unsigned char* bytes, double w_mm, double h_mm) {
  if (!world || !bytes || vekCells(w, h) == 0) return;
  int ew = 0, eh = 0;
  unsigned char* big = enlarge(w, h, bytes, w_mm, h_mm, &ew, &eh);
  if (!big) return;
  vekStipple(ew, eh, big);
  // The enlarged copy is temporary and is freed as soon as vekStipple returns.
  free(big);
}

int wdUseCanvas(vekCanvas* canvas) { return vekActivate(canvas); }
