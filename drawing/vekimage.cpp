// Front end: client images (RGB, RGBA and indexed planes, zoomed into a destination rectangle)
// and server images of the active canvas's driver.
#include <cstdlib>
#include <cstring>
#include <memory>

#include "vekint.h"

namespace {

// Checks and completes image requests, then passes them to the slots of the current canvas. Calls
// that draw client images go through sourceRect, which fills in defaults and clamps the source
// box, and through vekToDriver before a driver slot sees them. Where needed the data is converted
// first: RGB is reduced to a palette at 8 bits per pixel or less, and alpha is blended in software
// by reading, mixing and redrawing. Server images wrap a driver image together with the driver
// functions that handle it.
struct FreeDeleter {
  void operator()(void* p) const { free(p); }
};
template <typename T>
using Buffer = std::unique_ptr<T, FreeDeleter>;

template <typename T>
Buffer<T> allocate(size_t n) {
  // At least one byte is requested, so a null result means failure even when n is 0. The contents
  // are uninitialised.
  return Buffer<T>(static_cast<T*>(malloc(n ? n * sizeof(T) : 1)));
}

int clampInt(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Applies the defaults and the clamping of a source rectangle; false when nothing is drawn.
bool sourceRect(int iw, int ih, int* w, int* h, int* xmin, int* xmax, int* ymin, int* ymax) {
  if (vekCells(iw, ih) == 0 || *w < 0 || *h < 0) return false;
  if (*w == 0) *w = iw;
  if (*h == 0) *h = ih;
  // Zero stands for the last column, so a box from 0 to 0 selects the whole width: with iw 100,
  // xmax becomes 99.
  if (*xmax == 0) *xmax = iw - 1;
  if (*ymax == 0) *ymax = ih - 1;
  if (!vekCheckBox(*xmin, *xmax, *ymin, *ymax)) return false;
  *xmin = clampInt(*xmin, 0, iw - 1);
  *xmax = clampInt(*xmax, 0, iw - 1);
  *ymin = clampInt(*ymin, 0, ih - 1);
  *ymax = clampInt(*ymax, 0, ih - 1);
  return *xmin <= *xmax && *ymin <= *ymax && vekCells(*w, *h) != 0;
}

vekColor greyPalette[256];
bool greyReady = false;

const vekColor* vekGreyPalette() {
  // Filled on first use and kept; entry i is the grey whose three components are all i.
  if (!greyReady) {
    for (int i = 0; i < 256; i++) greyPalette[i] = vekEncodeColor(i, i, i);
    greyReady = true;
  }
  return greyPalette;
}

}  // namespace

void vekGetImageRgb(unsigned char* r, unsigned char* g, unsigned char* b, int x, int y, int w,
                    int h) {
  vekPrivateCanvas* c = vekCurrentCanvas;
  if (!c || !r || !g || !b || vekCells(w, h) == 0) return;
  vekToDriver(c, &x, &y);
  // Without this slot the three buffers stay as they were.
  if (c->slots.getimagergb) c->slots.getimagergb(r, g, b, x, y, w, h);
}

void vekPutImageRectRgb(int iw, int ih, const unsigned char* r, const unsigned char* g,
                        const unsigned char* b, int x, int y, int w, int h, int xmin, int xmax,
                        int ymin, int ymax) {
  vekPrivateCanvas* c = vekCurrentCanvas;
  if (!c || !r || !g || !b) return;
  if (!sourceRect(iw, ih, &w, &h, &xmin, &xmax, &ymin, &ymax)) return;
  vekToDriver(c, &x, &y);
  wdNotifyCoordMode(0);
  if (c->bpp > 8) {
    c->slots.putimagergb(iw, ih, r, g, b, x, y, w, h, xmin, xmax, ymin, ymax);
    return;
  }
  // Up to 8 bits per pixel: the rows are reduced to a palette of 2^bpp colours.
  int rows = ymax - ymin + 1;
  // Only rows ymin to ymax are converted, at full width. The offset skips the rows above them,
  // which is why the slot below gets rows 0 to ymax - ymin but the original xmin and xmax.
  size_t n = size_t(iw) * size_t(rows), offset = size_t(iw) * size_t(ymin);
  Buffer<unsigned char> index = allocate<unsigned char>(n);
  Buffer<vekColor> palette = allocate<vekColor>(256);
  if (!index || !palette) return;
  memset(palette.get(), 0, 256 * sizeof(vekColor));
  // A depth of 4 gives 1 << 4 = 16 colours; a depth that is not positive falls back to 256, the
  // full palette buffer.
  int colors = c->bpp > 0 ? 1 << c->bpp : 256;
  vekRgbToMap(iw, rows, r + offset, g + offset, b + offset, index.get(), colors, palette.get());
  c->slots.putimagemap(iw, rows, index.get(), palette.get(), x, y, w, h, xmin, xmax, 0,
                       ymax - ymin);
}

void vekPutImageRectMap(int iw, int ih, const unsigned char* index, const vekColor* colors, int x,
                        int y, int w, int h, int xmin, int xmax, int ymin, int ymax) {
  vekPrivateCanvas* c = vekCurrentCanvas;
  if (!c || !index) return;
  if (!sourceRect(iw, ih, &w, &h, &xmin, &xmax, &ymin, &ymax)) return;
  if (!colors) colors = vekGreyPalette();
  vekToDriver(c, &x, &y);
  wdNotifyCoordMode(0);
  c->slots.putimagemap(iw, ih, index, colors, x, y, w, h, xmin, xmax, ymin, ymax);
}

void vekPutImageRectRgba(int iw, int ih, const unsigned char* r, const unsigned char* g,
                         const unsigned char* b, const unsigned char* a, int x, int y, int w,
                         int h, int xmin, int xmax, int ymin, int ymax) {
  vekPrivateCanvas* c = vekCurrentCanvas;
  if (!c) return;
  // Without alpha, or when the driver can neither blend nor read back pixels, the image is drawn
  // as opaque RGB.
  if (!a || (!c->slots.putimagergba && !c->slots.getimagergb)) {
    vekPutImageRectRgb(iw, ih, r, g, b, x, y, w, h, xmin, xmax, ymin, ymax);
    return;
  }
  if (!r || !g || !b) return;
  if (!sourceRect(iw, ih, &w, &h, &xmin, &xmax, &ymin, &ymax)) return;
  if (c->slots.putimagergba) {
    vekToDriver(c, &x, &y);
    wdNotifyCoordMode(0);
    c->slots.putimagergba(iw, ih, r, g, b, a, x, y, w, h, xmin, xmax, ymin, ymax);
    return;
  }
  // Blend in software: read the destination, mix, and draw the result unzoomed.
  size_t n = size_t(w) * size_t(h);
  Buffer<unsigned char> dr = allocate<unsigned char>(n), dg = allocate<unsigned char>(n),
                        db = allocate<unsigned char>(n);
  Buffer<int> cols = allocate<int>(size_t(w)), rows = allocate<int>(size_t(h));
  if (!dr || !dg || !db || !cols || !rows) return;
  // The read may leave pixels outside the canvas unwritten, so the buffers start at zero and the
  // mix does not use uninitialised bytes.
  memset(dr.get(), 0, n);
  memset(dg.get(), 0, n);
  memset(db.get(), 0, n);
  // x and y are still unconverted, because this call and the final put each apply vekToDriver
  // themselves.
  vekGetImageRgb(dr.get(), dg.get(), db.get(), x, y, w, h);
  int sw = xmax - xmin + 1, sh = ymax - ymin + 1;
  if (w == sw)
    for (int j = 0; j < w; j++) cols.get()[j] = j;
  else
    vekZoomTable(w, sw, cols.get());
  if (h == sh)
    for (int i = 0; i < h; i++) rows.get()[i] = i;
  else
    vekZoomTable(h, sh, rows.get());
  for (int i = 0; i < h; i++) {
    // The table entries count from the edge of the source box, so ymin and xmin are added to reach
    // the image's own rows and columns.
    size_t srow = size_t(rows.get()[i] + ymin) * size_t(iw);
    for (int j = 0; j < w; j++) {
      size_t s = srow + size_t(cols.get()[j] + xmin), d = size_t(i) * size_t(w) + size_t(j);
      int al = a[s];
      // Alpha 255 takes the source, 0 keeps the destination, and the division truncates: source
      // 200 over 100 at alpha 128 gives 38300 / 255 = 150.
      dr.get()[d] = static_cast<unsigned char>((r[s] * al + dr.get()[d] * (255 - al)) / 255);
      dg.get()[d] = static_cast<unsigned char>((g[s] * al + dg.get()[d] * (255 - al)) / 255);
      db.get()[d] = static_cast<unsigned char>((b[s] * al + db.get()[d] * (255 - al)) / 255);
    }
  }
  vekPutImageRectRgb(w, h, dr.get(), dg.get(), db.get(), x, y, w, h, 0, 0, 0, 0);
}

void vekPutImageRgb(int iw, int ih, const unsigned char* r, const unsigned char* g,
                    const unsigned char* b, int x, int y, int w, int h) {
  vekPutImageRectRgb(iw, ih, r, g, b, x, y, w, h, 0, 0, 0, 0);
}

void vekPutImageRgba(int iw, int ih, const unsigned char* r, const unsigned char* g,
                     const unsigned char* b, const unsigned char* a, int x, int y, int w, int h) {
  vekPutImageRectRgba(iw, ih, r, g, b, a, x, y, w, h, 0, 0, 0, 0);
}

void vekPutImageMap(int iw, int ih, const unsigned char* index, const vekColor* colors, int x,
                    int y, int w, int h) {
  vekPutImageRectMap(iw, ih, index, colors, x, y, w, h, 0, 0, 0, 0);
}

vekImage* vekCreateImage(int w, int h) {
  vekPrivateCanvas* c = vekCurrentCanvas;
  if (!c || vekCells(w, h) == 0) return nullptr;
  void* driverImage = c->slots.createimage(w, h);
  if (!driverImage) return nullptr;
  auto* image = static_cast<vekImage*>(calloc(1, sizeof(vekImage)));
  if (!image) {
    // No record holds the driver image yet, so it must be released here or it would leak.
    c->slots.imagekill(driverImage);
    return nullptr;
  }
  image->width = w;
  image->height = h;
  image->driver_image = driverImage;
  // The functions are stored with the image so that later calls reach the driver that created it,
  // even when another canvas has become current.
  image->get = c->slots.imageget;
  image->put = c->slots.imageput;
  image->kill = c->slots.imagekill;
  return image;
}

void vekGetImage(vekImage* image, int x, int y) {
  vekPrivateCanvas* c = vekCurrentCanvas;
  if (!c || !image) return;
  vekToDriver(c, &x, &y);
  image->get(image->driver_image, x, y);
}

void vekPutImageRect(vekImage* image, int x, int y, int xmin, int xmax, int ymin, int ymax) {
  vekPrivateCanvas* c = vekCurrentCanvas;
  if (!c || !image) return;
  if (xmax == 0) xmax = image->width - 1;
  if (ymax == 0) ymax = image->height - 1;
  if (!vekCheckBox(xmin, xmax, ymin, ymax)) return;
  xmin = clampInt(xmin, 0, image->width - 1);
  xmax = clampInt(xmax, 0, image->width - 1);
  ymin = clampInt(ymin, 0, image->height - 1);
  ymax = clampInt(ymax, 0, image->height - 1);
  if (xmin > xmax || ymin > ymax) return;
  vekToDriver(c, &x, &y);
  wdNotifyCoordMode(0);
  image->put(image->driver_image, x, y, xmin, xmax, ymin, ymax);
}

void vekPutImage(vekImage* image, int x, int y) { vekPutImageRect(image, x, y, 0, 0, 0, 0); }

void vekKillImage(vekImage* image) {
  if (!image) return;
  // The driver's part goes first, since its pointer is held in the record freed next.
  image->kill(image->driver_image);
  free(image);
}
