// GDI base driver, images: client planes through cached DIBs (zoomed and clipped on each axis),
// reading the device back into planes, and server images in memory DCs.
#include <cstdlib>
#include <cstring>

#include "vekwinint.h"

namespace {

// Client images are clipped to the canvas, packed into a DIB and stretched onto the current
// record's DC; RGBA images first read the device so they can be blended over it. Server images are
// bitmaps kept selected in their own memory DC and moved by blits. In both cases y names the
// bottom device row, while GDI wants the top, so the routines convert it. Plane rows run upwards
// from the bottom, which matches the DIB row order.
struct Transfer {
  int xd, yd, wd, hd;  // device rectangle
  int xs, ys, ws, hs;  // source rectangle
};

// Clips both axes of a transfer of the source rectangle into (x, y - h + 1, w, h).
bool clipTransfer(const vekwinCanvas* w, int x, int y, int dw, int dh, int xmin, int xmax, int ymin,
                  int ymax, Transfer* t) {
  const vekPrivateCanvas* c = w->canvas;
  // The source bounds are inclusive, so 0 to 9 is ten pixels.
  int sw = xmax - xmin + 1, sh = ymax - ymin + 1;
  // With y 99 and height 10 the top is row 90. A negative height mirrors the image, and -10 gives
  // 108. Widening to 64 bits keeps the negation from overflowing.
  int top = dh > 0 ? vekwinAdd(y, -int64_t(dh) + 1) : vekwinAdd(y, -int64_t(dh) - 1);
  if (!vekZoomClip(c->width, x, dw, &t->xd, &t->wd, xmin, sw, &t->xs, &t->ws, 1)) return false;
  if (!vekZoomClip(c->height, top, dh, &t->yd, &t->hd, ymin, sh, &t->ys, &t->hs, 0)) return false;
  // Keep the source inside the rectangle given.
  if (t->xs < xmin) t->xs = xmin;
  // The starts are corrected before the sizes, because the size limits below are measured from
  // them.
  if (t->ys < ymin) t->ys = ymin;
  if (t->ws > xmax - t->xs + 1) t->ws = xmax - t->xs + 1;
  if (t->hs > ymax - t->ys + 1) t->hs = ymax - t->ys + 1;
  // Device sizes may be negative for mirrored output, so they are tested against zero only.
  return t->ws > 0 && t->hs > 0 && t->wd != 0 && t->hd != 0;
}

// Clips the transfer and stretches the source rectangle through the cached DIB.
void putDib(int iw, const unsigned char* index, const vekColor* colors, const unsigned char* red,
            const unsigned char* green, const unsigned char* blue, int x, int y, int w, int h,
            int xmin, int xmax, int ymin, int ymax) {
  vekwinCanvas* r = vekwinCur;
  Transfer t;
  if (!r || !clipTransfer(r, x, y, w, h, xmin, xmax, ymin, ymax, &t)) return;
  vekwinDib dib = {};
  // The DIB covers just the clipped source, and StretchDIBits does the scaling.
  dib.width = t.ws;
  dib.height = t.hs;
  dib.indexed = index != nullptr;
  // The buffer belongs to the record and is reused by the next transfer, so this DIB is not
  // killed.
  if (!vekwinDibCreateCached(&dib, &r->dib_buffer, &r->dib_buffer_size)) return;
  if (index)
    vekwinDibEncodeMapRect(&dib, index, colors, t.xs, t.ys, iw);
  else
    vekwinDibEncodeRgbRect(&dib, red, green, blue, t.xs, t.ys, iw);
  StretchDIBits(r->dc, t.xd, t.yd, t.wd, t.hd, 0, 0, t.ws, t.hs, dib.bits, dib.info, DIB_RGB_COLORS,
                r->image_rop);
}

// The unnamed second parameter is unused: the stride and the source bounds are enough to locate
// the pixels.
void putImageMap(int iw, int, const unsigned char* index, const vekColor* colors, int x, int y,
                 int w, int h, int xmin, int xmax, int ymin, int ymax) {
  putDib(iw, index, colors, nullptr, nullptr, nullptr, x, y, w, h, xmin, xmax, ymin, ymax);
}

void putImageRgb(int iw, int, const unsigned char* red, const unsigned char* green,
                 const unsigned char* blue, int x, int y, int w, int h, int xmin, int xmax, int ymin,
                 int ymax) {
  putDib(iw, nullptr, nullptr, red, green, blue, x, y, w, h, xmin, xmax, ymin, ymax);
}

// Reads a device rectangle into a fresh 24-bit DIB; false when the work objects fail.
bool readDevice(vekwinCanvas* r, int left, int top, int w, int h, vekwinDib* dib) {
  HBITMAP bm = CreateCompatibleBitmap(r->dc, w, h);
  if (!bm) return false;
  HDC mdc = CreateCompatibleDC(r->dc);
  HGDIOBJ old = SelectObject(mdc, bm);
  BitBlt(mdc, 0, 0, w, h, r->dc, left, top, SRCCOPY);
  // GetDIBits requires the bitmap not to be selected in a DC.
  SelectObject(mdc, old);
  dib->width = w;
  dib->height = h;
  dib->indexed = 0;
  // When this succeeds the caller must kill the DIB; on false there is nothing for it to release.
  bool ok = vekwinDibCreate(dib);
  if (ok) GetDIBits(mdc, bm, 0, UINT(h), dib->bits, dib->info, DIB_RGB_COLORS);
  DeleteDC(mdc);
  DeleteObject(bm);
  return ok;
}

void putImageRgba(int iw, int, const unsigned char* red, const unsigned char* green,
                  const unsigned char* blue, const unsigned char* alpha, int x, int y, int w, int h,
                  int xmin, int xmax, int ymin, int ymax) {
  vekwinCanvas* r = vekwinCur;
  Transfer t;
  // The device size becomes a bitmap size below, so mirrored transfers, which have negative sizes,
  // draw nothing.
  if (!r || !clipTransfer(r, x, y, w, h, xmin, xmax, ymin, ymax, &t) || t.wd <= 0 || t.hd <= 0) return;
  vekwinDib dib = {};
  if (!readDevice(r, t.xd, t.yd, t.wd, t.hd, &dib)) return;
  // The DIB has the device size and the blend does the scaling, so the StretchDIBits that follows
  // copies one to one.
  vekwinDibBlendRgbaRect(&dib, red, green, blue, alpha, iw, t.xs, t.ys, t.ws, t.hs);
  StretchDIBits(r->dc, t.xd, t.yd, t.wd, t.hd, 0, 0, t.wd, t.hd, dib.bits, dib.info, DIB_RGB_COLORS,
                r->image_rop);
  vekwinDibKill(&dib);
}

void getImageRgb(unsigned char* red, unsigned char* green, unsigned char* blue, int x, int y, int w,
                 int h) {
  vekwinCanvas* r = vekwinCur;
  if (!r || vekCells(w, h) == 0) return;
  vekwinDib dib = {};
  // The rectangle ends at row y, and the planes receive its bottom row first.
  if (!readDevice(r, x, vekwinAdd(y, -int64_t(h) + 1), w, h, &dib)) return;
  vekwinDibDecodeRgb(&dib, red, green, blue);
  vekwinDibKill(&dib);
}

void* createImage(int w, int h) {
  vekwinCanvas* r = vekwinCur;
  if (!r || vekCells(w, h) == 0) return nullptr;
  // Made from the canvas DC because a new memory DC holds a monochrome bitmap, and a bitmap
  // compatible with that would lose colour.
  HBITMAP bm = CreateCompatibleBitmap(r->dc, w, h);
  if (!bm) return nullptr;
  auto* img = static_cast<vekwinImage*>(calloc(1, sizeof(vekwinImage)));
  HDC mdc = img ? CreateCompatibleDC(r->dc) : nullptr;
  // Whichever step failed, the bitmap exists by now and has to be deleted; free accepts a null
  // record.
  if (!img || !mdc) {
    free(img);
    DeleteObject(bm);
    return nullptr;
  }
  img->dc = mdc;
  img->bitmap = bm;
  // The displaced bitmap is kept so that imageKill can put it back.
  img->previous_bitmap = static_cast<HBITMAP>(SelectObject(mdc, bm));
  PatBlt(mdc, 0, 0, w, h, WHITENESS);
  const vekPrivateCanvas* c = r->canvas;
  img->width = w;
  img->height = h;
  img->xres = c->xres;
  img->yres = c->yres;
  // Resolution is in pixels per millimetre: 400 pixels at 4 make 100 mm. A zero resolution gives
  // size 0 instead of a division by zero.
  img->width_mm = c->xres != 0 ? w / c->xres : 0;
  img->height_mm = c->yres != 0 ? h / c->yres : 0;
  img->bpp = c->bpp;
  return img;
}

// Fills the whole image from the device rectangle whose left column is x and bottom row is y.
void imageGet(void* image, int x, int y) {
  vekwinCanvas* r = vekwinCur;
  auto* img = static_cast<vekwinImage*>(image);
  if (!r || !img) return;
  BitBlt(img->dc, 0, 0, img->width, img->height, r->dc, x, vekwinAdd(y, -int64_t(img->height) + 1), SRCCOPY);
}

void imagePut(void* image, int x, int y, int xmin, int xmax, int ymin, int ymax) {
  vekwinCanvas* r = vekwinCur;
  auto* img = static_cast<vekwinImage*>(image);
  if (!r || !img) return;
  int width = xmax - xmin + 1, height = ymax - ymin + 1;
  // Image rows count from the bottom but the bitmap's from the top. For a height of 100 and rows
  // 10 to 29, the source starts at row 70 and is 20 high; with y 199 the top is 180.
  int top = vekwinAdd(y, -(int64_t(ymax) - ymin)), sx = xmin, sy = img->height - ymax - 1;
  // Platform 2 is the NT family; elsewhere the points and the mask are ignored and a plain blit is
  // used.
  if (vekwinPlatform() == 2) {
    // The points come before the mask test. They define the target parallelogram, so x, y and
    // image_rop have no effect here, and the mask is passed along.
    if (r->image_points_set) {
      PlgBlt(r->dc, r->image_points, img->dc, sx, sy, width, height, r->image_mask, 0, 0);
      return;
    }
    if (r->image_mask) {
      // Where the mask is 1 image_rop applies, and where it is 0 DSTCOPY does. The mask is read
      // from its own top-left corner whatever part of the image is drawn.
      MaskBlt(r->dc, x, top, width, height, img->dc, sx, sy, r->image_mask, 0, 0,
              MAKEROP4(r->image_rop, DSTCOPY));
      return;
    }
  }
  BitBlt(r->dc, x, top, width, height, img->dc, sx, sy, r->image_rop);
}

// Needs no current canvas. The original bitmap is selected back first, since GDI will not delete
// one that is still selected.
void imageKill(void* image) {
  auto* img = static_cast<vekwinImage*>(image);
  if (!img) return;
  SelectObject(img->dc, img->previous_bitmap);
  DeleteObject(img->bitmap);
  DeleteDC(img->dc);
  free(img);
}

}  // namespace

// Sets the image entries and leaves the rest of the table untouched.
void vekwinImageSlots(vekCanvasSlots* s) {
  s->putimagergb = putImageRgb;
  s->putimagemap = putImageMap;
  s->getimagergb = getImageRgb;
  s->putimagergba = putImageRgba;
  s->createimage = createImage;
  s->imageget = imageGet;
  s->imageput = imagePut;
  s->imagekill = imageKill;
}
