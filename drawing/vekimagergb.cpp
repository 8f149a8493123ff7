// Image-RGB driver: a canvas drawing in software into three byte planes (red, green, blue) held
// in memory, the caller's or its own; lines, fills, arcs and text come from the simulation,
// whose span writers it replaces by direct writes.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "veksim.h"
#include "vektruetype.h"

namespace {

// Keeps one record per canvas with its planes and clip rectangle, and reaches the one being drawn
// on through gCurrent. rgbCreate parses the description and sets up the planes, rgbInitTable
// installs the functions in the canvas slots and the simulation, and a record must be selected,
// normally by rgbActivate, before the drawing slots have any effect. Spans are cut to the clip
// rectangle before they are written; image transfers first work out a clipped destination and the
// source column and row for each of its pixels. Outside the direct replace-mode paths, new bytes
// are combined with the planes by mix.
struct vekImageRgbCanvas {
  vekPrivateCanvas* canvas;
  int clip_xmin, clip_ymin, clip_xmax, clip_ymax;  // plane coordinates, inclusive
  int client;                                      // 1 when the planes are the caller's
  unsigned char *r, *g, *b;
};

// A server image owns its three planes of width x height bytes; rgbImageKill frees them with the
// record.
struct vekImageRgbImage {
  int width, height;
  unsigned char *r, *g, *b;
};

// Largest plane the driver accepts (pixels).
constexpr long long kMaxPixels = 1LL << 28;

// Set by rgbActivate and plane, cleared by rgbDeactivate, and cleared by rgbKill when it points to
// the record being freed.
vekImageRgbCanvas* gCurrent = nullptr;

inline size_t at(const vekImageRgbCanvas* d, int x, int y) {
  // Rows follow one another without padding: at width 640 the pixel (10, 2) is at 1290. The cast
  // comes first so that the product is computed in size_t and not in int.
  return static_cast<size_t>(y) * d->canvas->width + x;
}

// Both XOR modes undo themselves when the same colour is applied twice. With dst 12 and c 10, XOR
// gives 6 and NOT_XOR gives 249.
inline unsigned char mix(unsigned char dst, unsigned char c, int mode) {
  switch (mode) {
    case VEK_XOR: return dst ^ c;
    case VEK_NOT_XOR: return static_cast<unsigned char>(~dst ^ c);
    default: return c;
  }
}

inline void put(vekImageRgbCanvas* d, size_t i, unsigned char r, unsigned char g, unsigned char b,
                int mode) {
  d->r[i] = mix(d->r[i], r, mode);
  d->g[i] = mix(d->g[i], g, mode);
  d->b[i] = mix(d->b[i], b, mode);
}

// Colours hold red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7.
inline void putColor(vekImageRgbCanvas* d, size_t i, vekColor c, int mode) {
  put(d, i, (c >> 16) & 255, (c >> 8) & 255, c & 255, mode);
}

// Writes colour over x1..x2 of row y, limited to the clip rectangle.
void runWrite(vekImageRgbCanvas* d, int x1, int x2, int y, vekColor color) {
  if (x1 > x2) std::swap(x1, x2);
  if (y < d->clip_ymin || y > d->clip_ymax) return;
  // Clipping also keeps the index inside the planes. A run left empty is dropped before n is
  // computed, where a negative length would wrap to a huge size_t.
  x1 = std::max(x1, d->clip_xmin);
  x2 = std::min(x2, d->clip_xmax);
  if (x1 > x2) return;
  int mode = d->canvas->write_mode;
  size_t i = at(d, x1, y), n = static_cast<size_t>(x2 - x1 + 1);
  unsigned char r = (color >> 16) & 255, g = (color >> 8) & 255, b = color & 255;
  // Replace does not need the old bytes, so each plane is filled in one call.
  if (mode == VEK_REPLACE) {
    std::memset(d->r + i, r, n), std::memset(d->g + i, g, n), std::memset(d->b + i, b, n);
    return;
  }
  for (size_t k = 0; k < n; k++) put(d, i + k, r, g, b, mode);
}

// ---- Span writers of the simulation ----

void lineRun(int x1, int y1, int x2, int /*y2*/) {
  // The colour is the canvas foreground at the time of the call, which rgbText relies on to paint
  // the box behind its text.
  if (gCurrent) runWrite(gCurrent, x1, x2, y1, gCurrent->canvas->foreground);
}

// Orders and clips the span in place, so the caller's loop starts at the clipped x1; false means
// that nothing of it is visible.
bool spanLimits(vekImageRgbCanvas* d, int* x1, int* x2, int y) {
  if (*x1 > *x2) std::swap(*x1, *x2);
  if (y < d->clip_ymin || y > d->clip_ymax) return false;
  *x1 = std::max(*x1, d->clip_xmin);
  *x2 = std::min(*x2, d->clip_xmax);
  return *x1 <= *x2;
}

void patternSpan(int x1, int x2, int y, int rw, const vekColor* row) {
  vekImageRgbCanvas* d = gCurrent;
  if (!d || rw <= 0 || !spanLimits(d, &x1, &x2, y)) return;
  int mode = d->canvas->write_mode;
  // The phase is taken after clipping and counts from canvas column 0, so neighbouring spans line
  // up: with rw 8, a span starting at x 13 begins with row[5].
  int col = static_cast<int>(vekMod(x1, rw));
  size_t i = at(d, x1, y);
  if (mode == VEK_REPLACE) {
    for (int x = x1; x <= x2; x++, i++) {
      vekColor v = row[col];
      d->r[i] = (v >> 16) & 255, d->g[i] = (v >> 8) & 255, d->b[i] = v & 255;
      if (++col == rw) col = 0;
    }
    return;
  }
  for (int x = x1; x <= x2; x++, i++) {
    putColor(d, i, row[col], mode);
    if (++col == rw) col = 0;
  }
}

void stippleSpan(int x1, int x2, int y, int rw, const unsigned char* row) {
  vekImageRgbCanvas* d = gCurrent;
  if (!d || rw <= 0 || !spanLimits(d, &x1, &x2, y)) return;
  const vekPrivateCanvas* c = d->canvas;
  // Zero cells are painted with the background only in opaque mode; otherwise those pixels keep
  // their content.
  bool opaque = c->back_opacity == VEK_OPAQUE;
  int col = static_cast<int>(vekMod(x1, rw));
  for (int x = x1; x <= x2; x++) {
    if (row[col])
      putColor(d, at(d, x, y), c->foreground, c->write_mode);
    else if (opaque)
      putColor(d, at(d, x, y), c->background, c->write_mode);
    if (++col == rw) col = 0;
  }
}

void hatchSpan(int x1, int x2, int y, unsigned char row) {
  vekImageRgbCanvas* d = gCurrent;
  if (!d || !spanLimits(d, &x1, &x2, y)) return;
  const vekPrivateCanvas* c = d->canvas;
  bool opaque = c->back_opacity == VEK_OPAQUE;
  int mode = c->write_mode;
  // bit is x mod 8 and advances with x. For row 0x80 the pixels at x 0, 8 and 16 are set, while x
  // 10 tests bit 5.
  int bit = static_cast<int>(vekMod(x1, 8));
  size_t i = at(d, x1, y);
  for (int x = x1; x <= x2; x++, i++) {
    // After the row is rotated left by x1 mod 8 its bit 7 belongs to x1: pixel x takes the
    // original bit 7 - (x mod 8).
    bool set = (row >> (7 - bit)) & 1;
    if (++bit == 8) bit = 0;
    if (set)
      putColor(d, i, c->foreground, mode);
    else if (opaque)
      putColor(d, i, c->background, mode);
  }
}

// ---- Slots ----

void rgbClear() {
  vekImageRgbCanvas* d = gCurrent;
  if (!d) return;
  // The whole planes are filled, whatever the clip rectangle and write mode are.
  size_t n = static_cast<size_t>(d->canvas->width) * d->canvas->height;
  vekColor bg = d->canvas->background;
  std::memset(d->r, (bg >> 16) & 255, n);
  std::memset(d->g, (bg >> 8) & 255, n);
  std::memset(d->b, bg & 255, n);
}

void rgbPixel(int x, int y, vekColor color) {
  vekImageRgbCanvas* d = gCurrent;
  // This test is the only bound on the index below, so the clip rectangle must lie within the
  // planes.
  if (!d || x < d->clip_xmin || x > d->clip_xmax || y < d->clip_ymin || y > d->clip_ymax) return;
  size_t i = at(d, x, y);
  int mode = d->canvas->write_mode;
  if (mode == VEK_REPLACE) {
    d->r[i] = (color >> 16) & 255, d->g[i] = (color >> 8) & 255, d->b[i] = color & 255;
    return;
  }
  putColor(d, i, color, mode);
}

void wholePlanes(vekImageRgbCanvas* d) {
  // The limits are inclusive, hence the - 1. The canvas width and height must be set before this
  // is called.
  d->clip_xmin = 0, d->clip_ymin = 0;
  d->clip_xmax = d->canvas->width - 1, d->clip_ymax = d->canvas->height - 1;
}

int rgbClip(int mode) {
  vekImageRgbCanvas* d = gCurrent;
  if (!d) return mode;
  // Only VEK_CLIPAREA takes over the canvas's rectangle; any other mode opens the whole planes.
  // The requested mode is returned either way.
  if (mode == VEK_CLIPAREA) {
    const vekPrivateCanvas* c = d->canvas;
    d->clip_xmin = c->clip_xmin, d->clip_xmax = c->clip_xmax;
    d->clip_ymin = c->clip_ymin, d->clip_ymax = c->clip_ymax;
  } else {
    wholePlanes(d);
  }
  return mode;
}

void rgbClipArea(int* xmin, int* xmax, int* ymin, int* ymax) {
  vekImageRgbCanvas* d = gCurrent;
  if (!d) return;
  // The caller's own values are clamped to the canvas. They take effect at once only while area
  // clipping is on; otherwise rgbClip reads the canvas's rectangle when that mode is chosen.
  int w = d->canvas->width - 1, h = d->canvas->height - 1;
  *xmin = std::clamp(*xmin, 0, w), *xmax = std::clamp(*xmax, 0, w);
  *ymin = std::clamp(*ymin, 0, h), *ymax = std::clamp(*ymax, 0, h);
  if (d->canvas->clip_mode == VEK_CLIPAREA) {
    d->clip_xmin = *xmin, d->clip_xmax = *xmax, d->clip_ymin = *ymin, d->clip_ymax = *ymax;
  }
}

// The clipped destination of a transfer of w x h pixels to (x, y): columns x0..x1, rows y0..y1.
struct Dest {
  int x0, x1, y0, y1;
};

// The 64-bit arguments keep x + w from overflowing at extreme positions. With x -3, w 10 and a
// clip from 0 to 639, columns 0 to 6 remain.
bool clipTransfer(const vekImageRgbCanvas* d, long long x, long long y, long long w, long long h,
                  Dest* out) {
  if (w <= 0 || h <= 0) return false;
  if (x > d->clip_xmax || y > d->clip_ymax || x + w < d->clip_xmin || y + h < d->clip_ymin)
    return false;
  out->x0 = static_cast<int>(std::max<long long>(x, d->clip_xmin));
  out->y0 = static_cast<int>(std::max<long long>(y, d->clip_ymin));
  out->x1 = static_cast<int>(std::min<long long>(x + w - 1, d->clip_xmax));
  out->y1 = static_cast<int>(std::min<long long>(y + h - 1, d->clip_ymax));
  // This also rejects a transfer ending just before the clip rectangle, where x + w equals
  // clip_xmin and the test above lets it pass.
  return out->x0 <= out->x1 && out->y0 <= out->y1;
}

// Source column (row) of each destination column (row) of the clipped transfer: the identity
// offset when no zoom is needed, else start + trunc(j * source size / destination size).
bool mapTable(std::vector<int>* table, int from, int to, long long origin, int start,
              int sourceSize, long long destSize) {
  // Running out of memory is turned into a false result, so the transfer draws nothing.
  try {
    table->resize(static_cast<size_t>(to - from + 1));
  } catch (const std::bad_alloc&) {
    return false;
  }
  for (int v = from; v <= to; v++) {
    // j counts from the unclipped origin, so columns cut off at the left still use up their share
    // of the source. When 4 columns are stretched to 8 from origin -2, canvas column 0 has j 2 and
    // takes source column 1.
    long long j = v - origin;
    long long s = sourceSize == destSize ? j : j * sourceSize / destSize;
    (*table)[static_cast<size_t>(v - from)] = start + static_cast<int>(std::min<long long>(s, sourceSize - 1));
  }
  return true;
}

// The box must already lie inside the image. Nothing is clamped here: a box reaching beyond is
// refused, which keeps the source indices in bounds.
bool validSource(int iw, int ih, int xmin, int xmax, int ymin, int ymax) {
  return iw > 0 && ih > 0 && xmin >= 0 && ymin >= 0 && xmin <= xmax && ymin <= ymax && xmax < iw &&
         ymax < ih;
}

// The clipped destination of a transfer with the source column and row of each of its
// columns and rows; false when nothing is drawn.
struct Plan {
  Dest dst;
  std::vector<int> cols, rows;
};

bool plan(const vekImageRgbCanvas* d, int iw, int ih, int x, int y, int w, int h, int xmin,
          int xmax, int ymin, int ymax, Plan* p) {
  if (!d || !validSource(iw, ih, xmin, xmax, ymin, ymax)) return false;
  // Clipping comes before the tables, so their size is limited by the clip rectangle and not by
  // the zoomed size.
  if (!clipTransfer(d, x, y, w, h, &p->dst)) return false;
  return mapTable(&p->cols, p->dst.x0, p->dst.x1, x, xmin, xmax - xmin + 1, w) &&
         mapTable(&p->rows, p->dst.y0, p->dst.y1, y, ymin, ymax - ymin + 1, h);
}

// Walks the clipped destination and hands pixel the plane index, the source index and the write
// mode. What is written is left to the callable, so RGB, RGBA and palette images share one
// treatment of clipping and zoom.
template <typename Pixel>
void transfer(int iw, int ih, int x, int y, int w, int h, int xmin, int xmax, int ymin, int ymax,
              Pixel pixel) {
  vekImageRgbCanvas* d = gCurrent;
  Plan p;
  if (!plan(d, iw, ih, x, y, w, h, xmin, xmax, ymin, ymax, &p)) return;
  int mode = d->canvas->write_mode;
  for (int yy = p.dst.y0; yy <= p.dst.y1; yy++) {
    size_t srow = static_cast<size_t>(p.rows[static_cast<size_t>(yy - p.dst.y0)]) * iw;
    size_t drow = at(d, 0, yy);
    for (int xx = p.dst.x0; xx <= p.dst.x1; xx++)
      pixel(d, drow + xx, srow + p.cols[static_cast<size_t>(xx - p.dst.x0)], mode);
  }
}

// Replace mode, plane by plane and row by row.
void putRgbReplace(int iw, int ih, const unsigned char* r, const unsigned char* g,
                   const unsigned char* b, int x, int y, int w, int h, int xmin, int xmax,
                   int ymin, int ymax) {
  vekImageRgbCanvas* d = gCurrent;
  Plan pl;
  if (!plan(d, iw, ih, x, y, w, h, xmin, xmax, ymin, ymax, &pl)) return;
  const Dest& dst = pl.dst;
  const std::vector<int>& cols = pl.cols;
  const std::vector<int>& rows = pl.rows;
  size_t n = static_cast<size_t>(dst.x1 - dst.x0 + 1);
  // At equal widths the source columns are consecutive, so a row is one copy starting at cols[0],
  // which already allows for a clipped left edge. Vertical zoom does not matter, since the rows
  // come from their own table.
  bool straight = w == xmax - xmin + 1;
  const unsigned char* src[3] = {r, g, b};
  unsigned char* out[3] = {d->r, d->g, d->b};
  for (int yy = dst.y0; yy <= dst.y1; yy++) {
    size_t srow = static_cast<size_t>(rows[static_cast<size_t>(yy - dst.y0)]) * iw;
    size_t drow = at(d, dst.x0, yy);
    for (int p = 0; p < 3; p++) {
      const unsigned char* s = src[p] + srow;
      unsigned char* o = out[p] + drow;
      if (straight) {
        std::memcpy(o, s + cols[0], n);
      } else {
        for (size_t k = 0; k < n; k++) o[k] = s[cols[k]];
      }
    }
  }
}

void rgbPutImageRgb(int iw, int ih, const unsigned char* r, const unsigned char* g,
                    const unsigned char* b, int x, int y, int w, int h, int xmin, int xmax,
                    int ymin, int ymax) {
  if (!r || !g || !b || !gCurrent) return;
  if (gCurrent->canvas->write_mode == VEK_REPLACE)
    return putRgbReplace(iw, ih, r, g, b, x, y, w, h, xmin, xmax, ymin, ymax);
  transfer(iw, ih, x, y, w, h, xmin, xmax, ymin, ymax,
           [&](vekImageRgbCanvas* d, size_t di, size_t si, int mode) {
             put(d, di, r[si], g[si], b[si], mode);
           });
}

inline unsigned char blend(unsigned char c, unsigned char dst, unsigned char a) {
  // The weighted sum is at most 255 * 255 = 65025, so the result stays within 0 to 255.
  return static_cast<unsigned char>((c * a + dst * (255 - a)) / 255);
}

void rgbPutImageRgba(int iw, int ih, const unsigned char* r, const unsigned char* g,
                     const unsigned char* b, const unsigned char* a, int x, int y, int w, int h,
                     int xmin, int xmax, int ymin, int ymax) {
  if (!r || !g || !b || !a) return;
  // The blend reads the plane before put writes it, and its result is then combined with the plane
  // according to the write mode.
  transfer(iw, ih, x, y, w, h, xmin, xmax, ymin, ymax,
           [&](vekImageRgbCanvas* d, size_t di, size_t si, int mode) {
             put(d, di, blend(r[si], d->r[di], a[si]), blend(g[si], d->g[di], a[si]),
                 blend(b[si], d->b[di], a[si]), mode);
           });
}

void rgbPutImageMap(int iw, int ih, const unsigned char* index, const vekColor* colors, int x,
                    int y, int w, int h, int xmin, int xmax, int ymin, int ymax) {
  if (!index || !colors || iw <= 0 || ih <= 0) return;
  // Colour tables for the indices 0 up to the largest one the image uses.
  size_t n = static_cast<size_t>(iw) * static_cast<size_t>(ih);
  unsigned char top = 0;
  // The scan covers the whole image, not just the drawn box. It keeps the next loop from reading
  // past the largest index used, so colors may hold fewer than 256 entries.
  for (size_t i = 0; i < n; i++) top = std::max(top, index[i]);
  unsigned char tr[256], tg[256], tb[256];
  // i is an int because top can be 255, where an unsigned char counter would wrap and never end
  // the loop.
  for (int i = 0; i <= top; i++)
    tr[i] = (colors[i] >> 16) & 255, tg[i] = (colors[i] >> 8) & 255, tb[i] = colors[i] & 255;
  transfer(iw, ih, x, y, w, h, xmin, xmax, ymin, ymax,
           [&](vekImageRgbCanvas* d, size_t di, size_t si, int mode) {
             unsigned char k = index[si];
             put(d, di, tr[k], tg[k], tb[k], mode);
           });
}

void getRect(const vekImageRgbCanvas* d, unsigned char* r, unsigned char* g, unsigned char* b,
             int x, int y, int w, int h) {
  int W = d->canvas->width, H = d->canvas->height;
  if (!r || !g || !b || w <= 0 || h <= 0) return;
  // Reading is limited to the canvas, not to the clip rectangle. Buffer entries that fall outside
  // the canvas are left untouched.
  if (x >= W || y >= H || static_cast<long long>(x) + w <= 0 || static_cast<long long>(y) + h <= 0)
    return;
  int x0 = std::max(x, 0), y0 = std::max(y, 0);
  int x1 = static_cast<int>(std::min<long long>(static_cast<long long>(x) + w - 1, W - 1));
  int y1 = static_cast<int>(std::min<long long>(static_cast<long long>(y) + h - 1, H - 1));
  for (int yy = y0; yy <= y1; yy++) {
    size_t src = at(d, x0, yy);
    // The buffer keeps its full w x h layout: with x -2 and w 5 on a wide enough canvas, three
    // pixels are copied, to columns 2 to 4 of a row.
    size_t dst = static_cast<size_t>(yy - y) * w + (x0 - x);
    size_t n = static_cast<size_t>(x1 - x0 + 1);
    std::memcpy(r + dst, d->r + src, n);
    std::memcpy(g + dst, d->g + src, n);
    std::memcpy(b + dst, d->b + src, n);
  }
}

void rgbGetImageRgb(unsigned char* r, unsigned char* g, unsigned char* b, int x, int y, int w,
                    int h) {
  if (gCurrent) getRect(gCurrent, r, g, b, x, y, w, h);
}

void rgbScrollArea(int xmin, int xmax, int ymin, int ymax, int dx, int dy) {
  vekImageRgbCanvas* d = gCurrent;
  if (!d) return;
  int W = d->canvas->width, H = d->canvas->height;
  if (xmin > xmax) std::swap(xmin, xmax);
  if (ymin > ymax) std::swap(ymin, ymax);
  xmin = std::clamp(xmin, 0, W - 1), xmax = std::clamp(xmax, 0, W - 1);
  ymin = std::clamp(ymin, 0, H - 1), ymax = std::clamp(ymax, 0, H - 1);
  // The box is moved first and then clipped as a destination, so each remaining pixel still has
  // its source inside the clamped box. 64 bits keep large offsets from overflowing.
  long long x0 = static_cast<long long>(xmin) + dx, x1 = static_cast<long long>(xmax) + dx;
  long long y0 = static_cast<long long>(ymin) + dy, y1 = static_cast<long long>(ymax) + dy;
  if (x1 < d->clip_xmin || x0 > d->clip_xmax || y1 < d->clip_ymin || y0 > d->clip_ymax) return;
  x0 = std::max<long long>(x0, d->clip_xmin), x1 = std::min<long long>(x1, d->clip_xmax);
  y0 = std::max<long long>(y0, d->clip_ymin), y1 = std::min<long long>(y1, d->clip_ymax);
  int mode = d->canvas->write_mode;
  // Rows from the bottom when moving down, columns from the right when moving right, so that
  // every source pixel is read before it is overwritten.
  bool up = dy >= 0, right = dx >= 0;
  // Moving columns 0 to 3 right by one writes 4 from 3, then 3 from 2; the other order would smear
  // column 0 across. Pixels the box leaves behind are not cleared.
  for (long long i = 0; i <= y1 - y0; i++) {
    int y = static_cast<int>(up ? y1 - i : y0 + i);
    for (long long j = 0; j <= x1 - x0; j++) {
      int x = static_cast<int>(right ? x1 - j : x0 + j);
      size_t s = at(d, static_cast<int>(x - static_cast<long long>(dx)),
                    static_cast<int>(y - static_cast<long long>(dy)));
      put(d, at(d, x, y), d->r[s], d->g[s], d->b[s], mode);
    }
  }
}

void* rgbCreateImage(int w, int h) {
  if (w <= 0 || h <= 0 || static_cast<long long>(w) * h > kMaxPixels) return nullptr;
  size_t n = static_cast<size_t>(w) * h;
  auto* img = static_cast<vekImageRgbImage*>(std::calloc(1, sizeof(vekImageRgbImage)));
  if (!img) return nullptr;
  img->width = w, img->height = h;
  img->r = static_cast<unsigned char*>(std::malloc(n));
  img->g = static_cast<unsigned char*>(std::malloc(n));
  img->b = static_cast<unsigned char*>(std::malloc(n));
  // free accepts null, so the planes that were allocated are released whichever one failed.
  if (!img->r || !img->g || !img->b) {
    std::free(img->r), std::free(img->g), std::free(img->b), std::free(img);
    return nullptr;
  }
  std::memset(img->r, 255, n), std::memset(img->g, 255, n), std::memset(img->b, 255, n);
  return img;
}

void rgbImageGet(void* image, int x, int y) {
  auto* img = static_cast<vekImageRgbImage*>(image);
  // Parts of the image that lie off the canvas keep their earlier contents, white after creation.
  if (img && gCurrent) getRect(gCurrent, img->r, img->g, img->b, x, y, img->width, img->height);
}

void rgbImagePut(void* image, int x, int y, int xmin, int xmax, int ymin, int ymax) {
  auto* img = static_cast<vekImageRgbImage*>(image);
  if (!img) return;
  // The destination size equals the box size, so no zoom takes place.
  rgbPutImageRgb(img->width, img->height, img->r, img->g, img->b, x, y, xmax - xmin + 1,
                 ymax - ymin + 1, xmin, xmax, ymin, ymax);
}

void rgbImageKill(void* image) {
  auto* img = static_cast<vekImageRgbImage*>(image);
  if (!img) return;
  std::free(img->r), std::free(img->g), std::free(img->b), std::free(img);
}

void rgbKill(void* driver) {
  auto* d = static_cast<vekImageRgbCanvas*>(driver);
  if (!d) return;
  if (d == gCurrent) gCurrent = nullptr;
  // The commas make the three calls one statement, so all of them depend on the test and planes
  // belonging to the caller are left alone.
  if (!d->client) std::free(d->r), std::free(d->g), std::free(d->b);
  std::free(d);
}

int rgbActivate(void* driver) {
  gCurrent = static_cast<vekImageRgbCanvas*>(driver);
  return 0;
}

void rgbDeactivate() { gCurrent = nullptr; }

void rgbText(int x, int y, const char* text) {
  vekImageRgbCanvas* d = gCurrent;
  vekSimulation* s = d ? d->canvas->simulation : nullptr;
  vekTrueTypeFont* f = s ? s->truetype : nullptr;
  // Without a loaded TrueType font nothing is drawn.
  if (!f || f->not_loaded || !text) return;
  vekTrueTypeReady(f);
  vekPrivateCanvas* c = d->canvas;
  int width = 0, height = 0;
  // The text is measured first because its position depends on the width.
  vekSimTextSize(text, &width, &height);
  int x0, y0;
  vekSimTextPosition(&x0, &y0, x, y, width);
  if (c->back_opacity == VEK_OPAQUE) {
    // lineRun paints in the foreground, so the background colour is put there for the box, and the
    // value returned here is set again before the glyphs are drawn.
    vekColor fg = vekForeground(c->background);
    for (long long row = y0; row < static_cast<long long>(y0) + height; row++)
      if (row >= INT_MIN && row <= INT_MAX)
        lineRun(x0, static_cast<int>(row), vekSatInt64(static_cast<long long>(x0) + width), 0);
    vekForeground(fg);
  }
  long long pen = x0;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; p++) {
    const vekTrueTypeGlyph& g = f->glyphs[*p];
    // A glyph without a bitmap draws nothing but still moves the pen by its advance.
    if (g.has_bitmap)
      vekImageRgbPutMask(g.width, g.rows, g.bitmap, vekSatInt64(pen + g.bearing_x),
                         vekSatInt64(static_cast<long long>(y0) + g.row_offset), c->width,
                         c->height, d->r, d->g, d->b);
    pen += g.advance;
  }
}

// The getters return the planes of the selected canvas, or null when none is selected.
vekAttribute kAttributes[3] = {
    {"REDIMAGE", nullptr, [] { return gCurrent ? static_cast<void*>(gCurrent->r) : nullptr; }},
    {"GREENIMAGE", nullptr, [] { return gCurrent ? static_cast<void*>(gCurrent->g) : nullptr; }},
    {"BLUEIMAGE", nullptr, [] { return gCurrent ? static_cast<void*>(gCurrent->b) : nullptr; }},
};

// Reads "%dx%d %p %p %p" and the optional "-r" resolution.
void rgbCreate(vekPrivateCanvas* canvas, const void* data) {
  const char* text = static_cast<const char*>(data);
  if (!canvas || !text) return;
  int w = 0, h = 0;
  void *pr = nullptr, *pg = nullptr, *pb = nullptr;
  // The size is required, the three addresses are optional. This and the other early returns leave
  // the canvas unchanged.
  if (std::sscanf(text, "%dx%d %p %p %p", &w, &h, &pr, &pg, &pb) < 2) return;
  if (w <= 0 || h <= 0 || static_cast<long long>(w) * h > kMaxPixels) return;
  float res = 3.78f;
  // "640x480 -r4" gives 4 pixels per mm and so 160 x 120 mm. A value that is not finite, positive
  // and below 1e9 is ignored, and 3.78 stays.
  if (const char* opt = std::strstr(text, "-r")) {
    double v;
    if (std::sscanf(opt + 2, "%lg", &v) == 1 && std::isfinite(v) && v > 0 && v < 1e9)
      res = static_cast<float>(v);
  }
  auto* d = static_cast<vekImageRgbCanvas*>(std::calloc(1, sizeof(vekImageRgbCanvas)));
  if (!d) return;
  d->canvas = canvas;
  size_t n = static_cast<size_t>(w) * h;
  // The caller's planes must hold w * h bytes each and outlive the canvas. Their contents are
  // kept, while own planes start white. If any address is missing, all three planes are allocated.
  if (pr && pg && pb) {
    d->client = 1;
    d->r = static_cast<unsigned char*>(pr);
    d->g = static_cast<unsigned char*>(pg);
    d->b = static_cast<unsigned char*>(pb);
  } else {
    d->r = static_cast<unsigned char*>(std::malloc(n));
    d->g = static_cast<unsigned char*>(std::malloc(n));
    d->b = static_cast<unsigned char*>(std::malloc(n));
    if (!d->r || !d->g || !d->b) {
      std::free(d->r), std::free(d->g), std::free(d->b), std::free(d);
      return;
    }
    std::memset(d->r, 255, n), std::memset(d->g, 255, n), std::memset(d->b, 255, n);
  }
  canvas->width = w, canvas->height = h;
  canvas->xres = canvas->yres = res;
  canvas->width_mm = w / static_cast<double>(res);
  canvas->height_mm = h / static_cast<double>(res);
  canvas->bpp = 24;
  // Reads the canvas size, so it must follow the assignments to width and height.
  wholePlanes(d);
  canvas->driver_canvas = d;
  vekSimEnsureTrueType(canvas);
  for (vekAttribute& a : kAttributes) vekRegisterAttribute(canvas, &a);
}

void rgbInitTable(vekPrivateCanvas* canvas) {
  vekCanvasSlots& t = canvas->slots;
  t.clear = rgbClear;
  t.pixel = rgbPixel;
  t.line = vekSimLine;
  t.poly = vekSimPoly;
  t.box = vekSimBox;
  t.arc = vekSimArc;
  t.sector = vekSimSector;
  t.text = rgbText;
  t.font = vekSimFont;
  t.nativefont = vekSimNativeFont;
  t.fontdim = vekSimFontDim;
  t.textsize = vekSimTextSize;
  t.clip = rgbClip;
  t.cliparea = rgbClipArea;
  t.putimagergb = rgbPutImageRgb;
  t.putimagergba = rgbPutImageRgba;
  t.putimagemap = rgbPutImageMap;
  t.getimagergb = rgbGetImageRgb;
  t.scrollarea = rgbScrollArea;
  t.createimage = rgbCreateImage;
  t.imageget = rgbImageGet;
  t.imageput = rgbImagePut;
  t.imagekill = rgbImageKill;
  t.kill = rgbKill;
  t.activate = rgbActivate;
  t.deactivate = rgbDeactivate;
  // The shape slots above belong to the simulation; these writers are how its spans end up in the
  // planes.
  if (vekSimulation* s = canvas->simulation) {
    s->line = lineRun;
    s->pattern_span = patternSpan;
    s->stipple_span = stippleSpan;
    s->hatch_span = hatchSpan;
  }
}

vekContext kContext = {VEK_CAPS_IMAGERGB, rgbCreate, rgbInitTable, nullptr, nullptr};
// The address of this pointer is the driver's handle, and plane compares against it to recognise
// the driver's own canvases.
vekContext* kContextPtr = &kContext;

unsigned char* plane(vekCanvas* canvas, int which) {
  if (!canvas || !canvas->canvas || canvas->canvas->context != &kContextPtr) return nullptr;
  // Asking for a plane also selects this canvas, so gCurrent changes even though the call looks
  // like a plain read.
  gCurrent = static_cast<vekImageRgbCanvas*>(canvas->canvas->driver_canvas);
  if (!gCurrent) return nullptr;
  return which == 0 ? gCurrent->r : which == 1 ? gCurrent->g : gCurrent->b;
}

}  // namespace

vekContextHandle vekContextImageRgb(void) { return &kContextPtr; }

unsigned char* vekImageRgbRedPlane(vekCanvas* canvas) { return plane(canvas, 0); }
unsigned char* vekImageRgbGreenPlane(vekCanvas* canvas) { return plane(canvas, 1); }
unsigned char* vekImageRgbBluePlane(vekCanvas* canvas) { return plane(canvas, 2); }

void vekImageRgbPutMask(int mw, int mh, const unsigned char* bytes, int x, int y, int width,
                        int height, unsigned char* r, unsigned char* g, unsigned char* b) {
  // Colour and write mode come from the simulation's canvas, but the planes and their size from
  // the arguments, so r, g and b must each hold width * height bytes.
  vekPrivateCanvas* c = vekSimCanvas;
  if (!c || !bytes || mw == 0 || mh <= 0) return;
  long long aw = mw < 0 ? -static_cast<long long>(mw) : mw;
  if (x >= width || y >= height || static_cast<long long>(x) + aw < 0 ||
      static_cast<long long>(y) + mh < 0)
    return;
  unsigned char fr = (c->foreground >> 16) & 255, fg = (c->foreground >> 8) & 255,
                fb = c->foreground & 255;
  int mode = c->write_mode;
  for (int row = 0; row < mh; row++) {
    long long py = static_cast<long long>(y) + row;
    if (py < 0 || py >= height) continue;
    for (long long col = 0; col < aw; col++) {
      // A negative mw runs the mask leftwards from x: with mw -3 and x 10, mask columns 0, 1 and 2
      // land on 10, 9 and 8. The mask rows are still 3 bytes apart.
      long long px = mw < 0 ? x - col : x + col;
      // Zero mask bytes leave the pixel as it is, even in opaque mode.
      if (px < 0 || px >= width || !bytes[static_cast<size_t>(row) * aw + col]) continue;
      size_t i = static_cast<size_t>(py) * width + static_cast<size_t>(px);
      r[i] = mix(r[i], fr, mode), g[i] = mix(g[i], fg, mode), b[i] = mix(b[i], fb, mode);
    }
  }
}
