// Client bitmaps: RGB, RGBA, indexed and server-image bitmaps with their source rectangle,
// created, wrapped, read from the active canvas, converted and drawn.
#include <cstdlib>
#include <memory>

#include "vekint.h"

namespace {

// Folds every unknown type into VEK_MAP, which lets the default branches of the later switches
// stand for indexed bitmaps.
int normalType(int type) {
  if (type == VEK_RGB || type == VEK_RGBA || type == VEK_SERVERIMAGE) return type;
  return VEK_MAP;
}

// Works for every type and for half-made storage: the data record starts zeroed, and free accepts
// the null pointers of planes that were never made.
void freeStorage(vekBitmap* bitmap) {
  vekBitmapData* d = bitmap->data;
  if (d->image) vekKillImage(d->image);
  free(d->index);
  free(d->colors);
  free(d->r);
  free(d->g);
  free(d->b);
  free(d->a);
}

// A bitmap record with a zeroed data record; NULL on allocation failure.
vekBitmap* newBitmap(int w, int h, int type) {
  auto* bitmap = static_cast<vekBitmap*>(calloc(1, sizeof(vekBitmap)));
  auto* d = static_cast<vekBitmapData*>(calloc(1, sizeof(vekBitmapData)));
  // Either allocation may have failed, so both are freed; the caller gets both records or none.
  if (!bitmap || !d) {
    free(bitmap);
    free(d);
    return nullptr;
  }
  bitmap->width = w;
  bitmap->height = h;
  bitmap->type = type;
  bitmap->data = d;
  return bitmap;
}

}  // namespace

// Makes a bitmap that owns its storage. The planes and indices start with undefined contents,
// while the colour table is zeroed and has 256 entries whatever the bitmap's size.
vekBitmap* vekCreateBitmap(int w, int h, int type) {
  size_t n = vekCells(w, h);
  if (n == 0) return nullptr;
  type = normalType(type);
  // A bitmap whose storage cannot all be made is destroyed with what it has.
  std::unique_ptr<vekBitmap, decltype(&vekDestroyBitmap)> bitmap(newBitmap(w, h, type),
                                                                vekDestroyBitmap);
  if (!bitmap) return nullptr;
  vekBitmapData* d = bitmap->data;
  // Set before the first allocation, so that the destroy on a failed path also frees the planes
  // already made.
  d->owns = 1;
  bool ok = true;
  switch (type) {
    case VEK_SERVERIMAGE:
      d->image = vekCreateImage(w, h);
      ok = d->image != nullptr;
      break;
    case VEK_RGB:
    case VEK_RGBA:
      d->r = static_cast<unsigned char*>(malloc(n));
      d->g = static_cast<unsigned char*>(malloc(n));
      d->b = static_cast<unsigned char*>(malloc(n));
      ok = d->r && d->g && d->b;
      if (type == VEK_RGBA) {
        d->a = static_cast<unsigned char*>(malloc(n));
        ok = ok && d->a;
      }
      break;
    default:
      d->index = static_cast<unsigned char*>(malloc(n));
      d->colors = static_cast<vekColor*>(calloc(256, sizeof(vekColor)));
      ok = d->index && d->colors;
      break;
  }
  if (!ok) return nullptr;
  // The source rectangle is inclusive at both ends, so a width of 10 covers 0 to 9.
  vekBitmapSetRegion(bitmap.get(), 0, w - 1, 0, h - 1);
  // Hands the bitmap to the caller; without the release the unique_ptr would destroy it on return.
  return bitmap.release();
}

// Builds a bitmap around the caller's storage. The type decides what the pointers mean: an image
// in p1, the colour planes in p1 to p3 with alpha in p4, or indices in p1 and colours in p2. owns
// stays zero, so vekDestroyBitmap frees just the two records, and the caller must keep the storage
// alive until then.
vekBitmap* vekWrapBitmap(int w, int h, int type, void* p1, void* p2, void* p3, void* p4) {
  if (vekCells(w, h) == 0) return nullptr;
  type = normalType(type);
  vekBitmap* bitmap = newBitmap(w, h, type);
  if (!bitmap) return nullptr;
  vekBitmapData* d = bitmap->data;
  switch (type) {
    case VEK_SERVERIMAGE:
      d->image = static_cast<vekImage*>(p1);
      break;
    case VEK_RGB:
    case VEK_RGBA:
      d->r = static_cast<unsigned char*>(p1);
      d->g = static_cast<unsigned char*>(p2);
      d->b = static_cast<unsigned char*>(p3);
      if (type == VEK_RGBA) d->a = static_cast<unsigned char*>(p4);
      break;
    default:
      d->index = static_cast<unsigned char*>(p1);
      d->colors = static_cast<vekColor*>(p2);
      break;
  }
  vekBitmapSetRegion(bitmap, 0, w - 1, 0, h - 1);
  return bitmap;
}

void vekDestroyBitmap(vekBitmap* bitmap) {
  if (!bitmap) return;
  if (bitmap->data->owns) freeStorage(bitmap);
  free(bitmap->data);
  free(bitmap);
}

// Fills the bitmap from the active canvas with (x, y) as the corner. Indexed bitmaps are left as
// they are, and the alpha plane of an RGBA bitmap is not written.
void vekReadBitmap(vekBitmap* bitmap, int x, int y) {
  if (!bitmap) return;
  vekBitmapData* d = bitmap->data;
  if (bitmap->type == VEK_SERVERIMAGE)
    vekGetImage(d->image, x, y);
  else if (bitmap->type == VEK_RGB || bitmap->type == VEK_RGBA)
    vekGetImageRgb(d->r, d->g, d->b, x, y, bitmap->width, bitmap->height);
}

// Reduces a colour bitmap to an indexed one. The destination's colour table must have room for 256
// entries, which matters for wrapped bitmaps, whose table comes from the caller. Alpha plays no
// part, and unsuitable arguments leave the destination untouched.
void vekBitmapToMap(vekBitmap* source, vekBitmap* destination) {
  if (!source || !destination) return;
  if (source->type != VEK_RGB && source->type != VEK_RGBA) return;
  if (destination->type != VEK_MAP) return;
  // The conversion writes width x height indices: the sizes must agree.
  if (source->width != destination->width || source->height != destination->height) return;
  vekBitmapData* s = source->data;
  vekBitmapData* d = destination->data;
  if (!s->r || !s->g || !s->b || !d->index || !d->colors) return;
  vekRgbToMap(source->width, source->height, s->r, s->g, s->b, d->index, 256, d->colors);
}

// Planes the type does not use were zeroed at creation and come back as null. The pointers still
// belong to the bitmap or to whoever wrapped it.
void* vekBitmapPlane(vekBitmap* bitmap, int code) {
  if (!bitmap) return nullptr;
  vekBitmapData* d = bitmap->data;
  switch (code) {
    case VEK_PLANE_RED: return d->r;
    case VEK_PLANE_GREEN: return d->g;
    case VEK_PLANE_BLUE: return d->b;
    case VEK_PLANE_ALPHA: return d->a;
    case VEK_PLANE_INDEX: return d->index;
    case VEK_PLANE_COLORS: return d->colors;
    case VEK_PLANE_IMAGE: return d->image;
    default: return nullptr;
  }
}

void vekBitmapSetRegion(vekBitmap* bitmap, int xmin, int xmax, int ymin, int ymax) {
  if (!bitmap) return;
  bitmap->data->xmin = xmin;
  bitmap->data->xmax = xmax;
  bitmap->data->ymin = ymin;
  bitmap->data->ymax = ymax;
}

// Draws the region set by vekBitmapSetRegion, choosing the call by type.
void vekDrawBitmap(vekBitmap* bitmap, int x, int y, int w, int h) {
  if (!bitmap) return;
  vekBitmapData* d = bitmap->data;
  int bw = bitmap->width, bh = bitmap->height;
  switch (bitmap->type) {
    case VEK_SERVERIMAGE:
      // The target size w by h is not passed on here, so it has no effect on a server image.
      vekPutImageRect(d->image, x, y, d->xmin, d->xmax, d->ymin, d->ymax);
      break;
    case VEK_RGBA:
      vekPutImageRectRgba(bw, bh, d->r, d->g, d->b, d->a, x, y, w, h, d->xmin, d->xmax, d->ymin,
                          d->ymax);
      break;
    case VEK_RGB:
      vekPutImageRectRgb(bw, bh, d->r, d->g, d->b, x, y, w, h, d->xmin, d->xmax, d->ymin, d->ymax);
      break;
    default:
      vekPutImageRectMap(bw, bh, d->index, d->colors, x, y, w, h, d->xmin, d->xmax, d->ymin,
                         d->ymax);
      break;
  }
}
