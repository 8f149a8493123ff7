// The double buffer of the canvas-drawn controls and the finite reading of their number texts.
#include "zopbuffer.h"

#include <cmath>
#include <cstdlib>

#include "zopdraw.h"

namespace {
// The canvas goes before the image it draws on. Both fields end up null, so a second call does
// nothing.
void killImage(ZopBuffer* b) {
  if (b->imageCanvas) vekKillCanvas(b->imageCanvas);
  if (b->image) vekKillImage(b->image);
  b->imageCanvas = nullptr;
  b->image = nullptr;
}
}  // namespace

bool zopBufferResize(ZopBuffer* b, Zhandle* element) {
  bool made = false;
  if (!b->canvas) {
    b->canvas = vekCreateCanvas(vekContextZopCanvas(), element);
    made = b->canvas != nullptr;
  }
  if (!b->canvas) return false;
  vekCanvas* previous = vekActiveCanvas();
  vekActivate(b->canvas);
  vekGetCanvasSize(&b->width, &b->height, nullptr, nullptr);
  killImage(b);
  b->image = vekCreateImage(b->width, b->height);
  if (b->image) b->imageCanvas = vekCreateCanvas(vekContextServerImage(), b->image);
  // An image without its canvas is dropped at once, so the two fields are either both set or both
  // null, and zopBufferReady need only test imageCanvas.
  if (b->image && !b->imageCanvas) killImage(b);
  if (previous) vekActivate(previous);
  return made;
}

bool zopBufferReady(const ZopBuffer* b) { return b->canvas && b->imageCanvas; }

// Call it only when zopBufferReady is true, since neither pointer is tested here. The rectangle
// limits are inclusive: a width of 100 copies columns 0 to 99.
void zopBufferPresent(const ZopBuffer* b, Zhandle* element, bool focus) {
  vekActivate(b->canvas);
  vekPutImageRect(b->image, 0, 0, 0, b->width - 1, 0, b->height - 1);
  if (focus) zopDrawFocusRect(element, 0, 0, b->width - 1, b->height - 1);
}

void zopBufferKill(ZopBuffer* b) {
  killImage(b);
  if (b->canvas) vekKillCanvas(b->canvas);
  b->canvas = nullptr;
}

bool zopReadFinite(const char* value, double fallback, double* out) {
  // Text that holds no number reads as 0 and is accepted; the fallback applies only to a null
  // pointer.
  double v = value ? std::atof(value) : fallback;
  if (!std::isfinite(v)) return false;
  *out = v;
  return true;
}
