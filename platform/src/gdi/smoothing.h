// Font smoothing: grey-scale glyphs blended with what lies under them. On by default on a
// display (off with ZOP_FONTSMOOTHING=0), off on the test surface unless a test turns it on.
#pragma once

#include "dc.h"

namespace gdi {

bool font_smoothing();
void set_font_smoothing(bool on);  // SPI_SETFONTSMOOTHING, tests
void font_smoothing_reset();       // back to the default

// Whether text with `lf` drawn on `dc` uses grey-scale glyphs: smoothing is on, the DC is a
// window's or the screen's on a 32-bit display, and the font does not ask for one-bit glyphs.
// Memory bitmaps keep one-bit glyphs, so text that is composed with raster operations there
// (XOR text) stays one-bit.
bool smooth_text(const DC& dc, const LOGFONTA& lf);

// Puts text colour `color` at surface pixel (x, y) with coverage `a` (255: opaque).
void put_text_pixel(Surface& s, int x, int y, uint32_t color, uint8_t a);

}  // namespace gdi
