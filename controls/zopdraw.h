// Drawing routines the canvas-drawn controls share: colour texts, background lookup, 3D shades,
// sunken and raised frames, sunken marks and the focus rectangle, on the active drawing canvas
// (pixels, origin at the bottom left, y upwards).
#ifndef ZOPDRAW_H
#define ZOPDRAW_H

#include "vek.h"
#include "zop.h"

// The colour of a colour text (three numbers or a color element's name); opaque black for a
// text that is neither.
vekColor zopDrawEncodeColor(const char* text);
const char* zopDrawParentBgColor(Zhandle* element);
const char* zopDrawBgColor(Zhandle* element);
void zopDrawShadowColors(vekColor face, vekColor* light, vekColor* mid, vekColor* dark);
// (x1, y1) the bottom-left and (x2, y2) the top-right corner, both inside the frame.
void zopDrawSunkenRect(int x1, int y1, int x2, int y2, vekColor c1, vekColor c2, vekColor c3);
void zopDrawRaisedRect(int x1, int y1, int x2, int y2, vekColor c1, vekColor c2, vekColor c3);
void zopDrawVertMark(int x, int y1, int y2, vekColor c1, vekColor c2);
void zopDrawHorizMark(int x1, int x2, int y, vekColor c1, vekColor c2);
void zopDrawFocusRect(Zhandle* element, int x1, int y1, int x2, int y2);

#endif
