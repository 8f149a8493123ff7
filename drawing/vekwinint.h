// Internal helpers of the GDI base driver shared by its source files.
#pragma once

#include "vekint.h"
#include "vekwin.h"

// The GDI current record (set by the activate slots of the GDI-based drivers).
extern vekwinCanvas* vekwinCur;

// vekColor to COLORREF: RGB above 8 bits per pixel, palette-relative otherwise.
COLORREF vekwinColorRef(const vekwinCanvas* w, vekColor color);
// Pen and brush refreshes before drawing.
void vekwinRefreshPen(vekwinCanvas* w);
void vekwinRefreshBrush(vekwinCanvas* w);
// Makes the font from the canvas's typeface, style and size and reads its metrics.
void vekwinMakeFont(vekwinCanvas* w, int* typeface, int* style, int* size);
// Slot groups filled by the font and image files.
void vekwinFontSlots(vekCanvasSlots* slots);
void vekwinImageSlots(vekCanvasSlots* slots);

// a + b saturated to int (device coordinates near the int limits).
inline int vekwinAdd(int a, int64_t b) { return vekSat(int64_t(a) + b); }
// Coordinates of text anchors are kept within +-2^28: farther text cannot reach the device.
inline int vekwinNear(int v) { return v < -(1 << 28) ? -(1 << 28) : (v > (1 << 28) ? (1 << 28) : v); }
