// The double buffer of the canvas-drawn controls: a drawing canvas on the element and an
// off-screen server image of its size with a canvas of its own.
#ifndef ZOPBUFFER_H
#define ZOPBUFFER_H

#include "vek.h"
#include "zop.h"

struct ZopBuffer {
  int width = 0, height = 0;
  vekImage* image = nullptr;
  vekCanvas* imageCanvas = nullptr;
  vekCanvas* canvas = nullptr;
};

// Makes the element canvas when there is none (true when made by this call), reads its size and
// remakes the image; the image stays missing when the canvas or the image cannot be made. The
// active canvas is kept.
bool zopBufferResize(ZopBuffer* b, Zhandle* element);
// Whether both canvases exist, so that a repaint can draw.
bool zopBufferReady(const ZopBuffer* b);
// Copies the image onto the element canvas, with the focus rectangle when focused; the element
// canvas stays active.
void zopBufferPresent(const ZopBuffer* b, Zhandle* element, bool focus);
// Kills the image, both canvases and clears their fields.
void zopBufferKill(ZopBuffer* b);

// A finite number from an attribute text (fallback for no text); false for "nan", "inf" and the
// like, which leave *out unchanged.
bool zopReadFinite(const char* value, double fallback, double* out);

#endif
