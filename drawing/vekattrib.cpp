// Front end: canvas geometry and the attribute setters of the active canvas with their queries,
// the stipple and pattern copies, fonts and palettes.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "vekint.h"

namespace {

// Shared result buffer of vekNativeFont: each call overwrites what the previous one returned.
char nativeFontResult[VEK_NATIVEFONT_SIZE];

// The common setter rule: -1 or the current value only return it; otherwise the slot decides.
template <typename T, typename Slot>
T setInt(T* field, T value, Slot slot) {
  T previous = *field;
  if (value == T(-1) || value == previous) return previous;
  *field = slot(value);
  // The field holds what the slot returned, which may differ from the request, so a driver can
  // substitute a value it supports. The caller gets the old value and can restore it later with
  // the same setter.
  return previous;
}

}  // namespace

void vekGetCanvasSize(int* width, int* height, double* width_mm, double* height_mm) {
  vekPrivateCanvas* c = vekCurrentCanvas;
  if (!c) return;
  if (width) *width = c->width;
  if (height) *height = c->height;
  if (width_mm) *width_mm = c->width_mm;
  if (height_mm) *height_mm = c->height_mm;
}

void vekMmToPixel(double mm_x, double mm_y, int* px, int* py) {
  vekPrivateCanvas* c = vekCurrentCanvas;
  if (!c) return;
  if (px) *px = vekTrunc(mm_x * c->xres);
  if (py) *py = vekTrunc(mm_y * c->yres);
}

void vekPixelToMm(int px, int py, double* mm_x, double* mm_y) {
  vekPrivateCanvas* c = vekCurrentCanvas;
  if (!c) return;
  // A resolution of zero yields 0 instead of a division by zero.
  if (mm_x) *mm_x = c->xres != 0 ? px / c->xres : 0;
  if (mm_y) *mm_y = c->yres != 0 ? py / c->yres : 0;
}

void vekOrigin(int x, int y) {
  vekPrivateCanvas* c = vekCurrentCanvas;
  if (!c) return;
  c->origin_x = x;
  c->origin_y = y;
  // Kept in step with both coordinates so that vekInvertYAxis can skip the correction for an
  // origin at (0,0).
  c->origin_flag = x != 0 || y != 0;
}

void vekInvertYAxis(int* y) {
  vekPrivateCanvas* c = vekCurrentCanvas;
  if (!c || !y || !c->invert_y) return;
  // On a height of 100, y = 0 becomes 99. With origin_y = 10, y = 5 becomes 74: both values are
  // relative to the origin, so the absolute rows are 15 and 84, which add up to 99. The origin
  // therefore counts twice. Applying the function again gives back the first value. The 64-bit sum
  // cannot overflow before vekSat narrows it.
  int64_t v = int64_t(c->height) - *y - 1;
  if (c->origin_flag) v -= 2 * int64_t(c->origin_y);
  *y = vekSat(v);
}

void vekCanvasInvertYAxis(vekCanvas*, int* y) { vekInvertYAxis(y); }

int vekGetColorPlanes(void) { return vekCurrentCanvas ? vekCurrentCanvas->bpp : 0; }

void vekFlush(void) {
  if (vekCurrentCanvas) vekCurrentCanvas->slots.flush();
}

void vekClear(void) {
  if (vekCurrentCanvas) vekCurrentCanvas->slots.clear();
}

int vekBackOpacity(int v) {
  vekPrivateCanvas* c = vekCurrentCanvas;
  return c ? setInt(&c->back_opacity, v, c->slots.backopacity) : -1;
}

int vekWriteMode(int v) {
  vekPrivateCanvas* c = vekCurrentCanvas;
  return c ? setInt(&c->write_mode, v, c->slots.writemode) : -1;
}

int vekLineStyle(int v) {
  vekPrivateCanvas* c = vekCurrentCanvas;
  return c ? setInt(&c->line_style, v, c->slots.linestyle) : -1;
}

int vekLineWidth(int v) {
  vekPrivateCanvas* c = vekCurrentCanvas;
  return c ? setInt(&c->line_width, v, c->slots.linewidth) : -1;
}

int vekMarkType(int v) {
  vekPrivateCanvas* c = vekCurrentCanvas;
  return c ? setInt(&c->mark_type, v, c->slots.marktype) : -1;
}

int vekMarkSize(int v) {
  vekPrivateCanvas* c = vekCurrentCanvas;
  return c ? setInt(&c->mark_size, v, c->slots.marksize) : -1;
}

int vekTextAlignment(int v) {
  vekPrivateCanvas* c = vekCurrentCanvas;
  return c ? setInt(&c->text_alignment, v, c->slots.textalignment) : -1;
}

vekColor vekBackground(vekColor v) {
  vekPrivateCanvas* c = vekCurrentCanvas;
  return c ? setInt(&c->background, v, c->slots.background) : vekColor(-1);
}

vekColor vekForeground(vekColor v) {
  vekPrivateCanvas* c = vekCurrentCanvas;
  return c ? setInt(&c->foreground, v, c->slots.foreground) : vekColor(-1);
}

// Follows the setInt rule for a double. Exactly -1.0 is the query, so that orientation has to be
// given as 359. NaN needs its own test because it never equals the previous value and would
// otherwise be stored.
double vekTextOrientation(double degrees) {
  vekPrivateCanvas* c = vekCurrentCanvas;
  if (!c) return -1.0;
  double previous = c->text_orientation;
  if (degrees == -1.0 || degrees == previous || std::isnan(degrees)) return previous;
  c->text_orientation = c->slots.textorientation(degrees);
  return previous;
}

int vekClip(int mode) {
  vekPrivateCanvas* c = vekCurrentCanvas;
  if (!c) return -1;
  int previous = c->clip_mode;
  if (mode == -1 || mode == previous) return previous;
  // Polygon clipping is refused until the canvas has polygon points, and the mode in force stays.
  if (mode == VEK_CLIPPOLYGON && c->clip_poly_count == 0) return previous;
  wdNotifyCoordMode(0);
  c->clip_mode = c->slots.clip(mode);
  return previous;
}

int vekInteriorStyle(int v) {
  vekPrivateCanvas* c = vekCurrentCanvas;
  if (!c) return -1;
  int previous = c->interior_style;
  if (v == -1 || v == previous) return previous;
  // A pattern or stipple style needs a stored pattern or stipple to fill with; without one the
  // call changes nothing.
  if (v == VEK_PATTERN && !vekHasPattern(c)) return previous;
  if (v == VEK_STIPPLE && !vekHasStipple(c)) return previous;
  // Hollow is recorded without asking the driver slot.
  if (v == VEK_HOLLOW) {
    c->interior_style = v;
    return previous;
  }
  c->interior_style = c->slots.interiorstyle(v);
  return previous;
}

int vekHatch(int v) {
  vekPrivateCanvas* c = vekCurrentCanvas;
  if (!c) return -1;
  int previous = c->hatch_style;
  // Unlike the other setters, a value equal to the current one is not a shortcut: asking for the
  // same hatch again is how a caller returns to hatching after a solid or stipple fill.
  if (v == -1) return previous;
  int style = c->slots.hatch(v);
  // Only the six styles have hatch rows; anything else keeps the style in force.
  if (style >= VEK_HORIZONTAL && style <= VEK_DIAGCROSS) c->hatch_style = style;
  c->interior_style = VEK_HATCH;
  return previous;
}

// Hands the stipple to the driver, then keeps a copy for queries and for vekResendAttributes. The
// interior style and the dimensions change only once the copy is made, so a failed allocation
// leaves them as they were.
void vekStipple(int w, int h, const unsigned char* bytes) {
  vekPrivateCanvas* c = vekCurrentCanvas;
  if (!c || w <= 0 || h <= 0 || !bytes) return;
  size_t n = vekCells(w, h);
  if (n == 0) {  // too large: as an allocation failure
    free(c->stipple);
    c->stipple = nullptr;
    c->stipple_size = 0;
    return;
  }
  c->slots.stipple(w, h, bytes);
  // stipple_size is the capacity, not the cells in use: a buffer of 64 takes a 4 by 4 stipple of
  // 16 as it is and stays at 64.
  if (n >= c->stipple_size) {
    free(c->stipple);
    c->stipple = static_cast<unsigned char*>(malloc(n));
    c->stipple_size = c->stipple ? n : 0;
    if (!c->stipple) return;
  }
  memcpy(c->stipple, bytes, n);
  c->interior_style = VEK_STIPPLE;
  c->stipple_w = w;
  c->stipple_h = h;
}

// Works as vekStipple does, with one colour per cell; pattern_size counts colours, hence the
// multiplication by the colour size in the allocation and the copy.
void vekPattern(int w, int h, const vekColor* colors) {
  vekPrivateCanvas* c = vekCurrentCanvas;
  if (!c || w <= 0 || h <= 0 || !colors) return;
  size_t n = vekCells(w, h);
  if (n == 0) {
    free(c->pattern);
    c->pattern = nullptr;
    c->pattern_size = 0;
    return;
  }
  c->slots.pattern(w, h, colors);
  if (n >= c->pattern_size) {
    free(c->pattern);
    c->pattern = static_cast<vekColor*>(malloc(n * sizeof(vekColor)));
    c->pattern_size = c->pattern ? n : 0;
    if (!c->pattern) return;
  }
  memcpy(c->pattern, colors, n * sizeof(vekColor));
  c->interior_style = VEK_PATTERN;
  c->pattern_w = w;
  c->pattern_h = h;
}

// Returns the canvas's own buffer, not a copy. The caller must not free it, and a later vekStipple
// may replace it.
unsigned char* vekGetStipple(int* w, int* h) {
  vekPrivateCanvas* c = vekCurrentCanvas;
  if (!c || !vekHasStipple(c)) return nullptr;
  if (w) *w = c->stipple_w;
  if (h) *h = c->stipple_h;
  return c->stipple;
}

// The returned colours belong to the canvas, and a later vekPattern may free them.
vekColor* vekGetPattern(int* w, int* h) {
  vekPrivateCanvas* c = vekCurrentCanvas;
  if (!c || !vekHasPattern(c)) return nullptr;
  if (w) *w = c->pattern_w;
  if (h) *h = c->pattern_h;
  return c->pattern;
}

void vekFont(int typeface, int style, int size) {
  vekPrivateCanvas* c = vekCurrentCanvas;
  if (!c) return;
  if (typeface == c->typeface && style == c->font_style && size == c->font_size) return;
  // The slot receives copies it may adjust, and the adjusted values are what the canvas records
  // and vekGetFont reports.
  int t = typeface, s = style, z = size;
  c->slots.font(&t, &s, &z);
  c->typeface = t;
  c->font_style = s;
  c->font_size = z;
  // The plain font takes over, so a native font name set earlier must no longer be reported.
  c->native_font[0] = '\0';
}

void vekGetFont(int* typeface, int* style, int* size) {
  vekPrivateCanvas* c = vekCurrentCanvas;
  if (!c) return;
  if (typeface) *typeface = c->typeface;
  if (style) *style = c->font_style;
  if (size) *size = c->font_size;
}

char* vekNativeFont(const char* font) {
  vekPrivateCanvas* c = vekCurrentCanvas;
  if (!c) {
    nativeFontResult[0] = '\0';
    return nativeFontResult;
  }
  // The old name is saved before the new one is written, so the result is the previous font. A
  // null or empty argument makes the call a pure query.
  memcpy(nativeFontResult, c->native_font, sizeof nativeFontResult);
  nativeFontResult[sizeof nativeFontResult - 1] = '\0';
  if (font && font[0]) {
    // Longer names are cut to leave room for the terminator.
    size_t n = strnlen(font, VEK_NATIVEFONT_SIZE - 1);
    memcpy(c->native_font, font, n);
    c->native_font[n] = '\0';
    c->slots.nativefont(c->native_font);
    // The slot gets the buffer itself and may rewrite it, so the last byte is terminated again.
    c->native_font[VEK_NATIVEFONT_SIZE - 1] = '\0';
  }
  return nativeFontResult;
}

void vekPalette(int n, const vekColor* colors, int mode) {
  vekPrivateCanvas* c = vekCurrentCanvas;
  // Palettes apply only to canvases of at most 8 bits per pixel; on deeper ones the call does
  // nothing.
  if (!c || n <= 0 || !colors || c->bpp > 8) return;
  c->slots.palette(n, colors, mode);
}
