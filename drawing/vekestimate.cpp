// Estimated font metrics: line height, ascent, descent and character widths computed from the
// typeface, style and size with the built-in width tables; the default text slots use them.
#include "vekestimate.h"

#include <climits>
#include <cmath>

#include "veksim.h"

namespace {

// Turns a typeface, style and size into rounded pixel metrics kept in one shared record,
// gEstimate, and measures text from that record. vekEstimateFont must run first, since the
// functions reporting dimensions and text size only read the record; until then its sizes are
// zero. The two default functions do both steps, refreshing the record from the canvas's font
// before reading it.
constexpr double kMmPerPoint = 0.35277777777777775;

enum Rule { kMono, kTimes, kHelvetica };

struct Estimate {
  int typeface = 0, style = 0, points = 0;
  double pixels = 0;  // the size in x pixels
  int height = 0, ascent = 0, descent = 0, max_width = 0;
  Rule rule = kMono;
} gEstimate;

int roundHalfUp(double v) { return vekNearest(v); }

int charWidth(unsigned char c) {
  const Estimate& e = gEstimate;
  // Styles outside 0 to 3 are measured with the plain column, which keeps the table index in
  // bounds.
  int s = e.style >= 0 && e.style < 4 ? e.style : 0;
  switch (e.rule) {
    case kTimes: return roundHalfUp(vekTimesWidths[c][s] * e.pixels / 100);
    case kHelvetica: return roundHalfUp(vekHelveticaWidths[c][s] * e.pixels / 100);
    default: return roundHalfUp(e.pixels * 0.6);
  }
}

}  // namespace

void vekEstimateFont(int typeface, int style, int size) {
  vekPrivateCanvas* c = vekSimCanvas;
  double xres = c && c->xres > 0 ? c->xres : 3.78, yres = c && c->yres > 0 ? c->yres : 3.78;
  double mx = 1.0 / xres, my = 1.0 / yres;
  double points = size;
  // Pixels become whole points: -40 at 3.78 pixels per mm gives 40 / 3.78 * 2.84 = 30.05, so 30
  // points.
  if (size < 0) points = std::floor((-static_cast<double>(size)) * my * 2.84 + 0.5);
  Estimate& e = gEstimate;
  e.typeface = typeface, e.style = style, e.points = vekSatInt(points);
  e.pixels = points * (kMmPerPoint / mx);
  // Widths scale with the horizontal resolution, the height with the vertical one. At 3.78 both
  // ways, 10 points give 13.335 pixels, height 16, ascent 12 and descent 3.
  e.height = roundHalfUp(points * kMmPerPoint / my * 1.2);
  e.ascent = roundHalfUp(e.height * 0.75);
  e.descent = roundHalfUp(e.height * 0.2);
  bool slanted = style == 2 || style == 3, bold = style == 1 || style == 3;
  switch (typeface) {
    case 2:
    case 3:
      e.rule = typeface == 2 ? kTimes : kHelvetica;
      e.max_width = roundHalfUp(e.pixels * (slanted ? 1.15 : 1.05));
      break;
    case 0:
    case 1:
      e.rule = kMono;
      e.max_width = roundHalfUp(e.pixels * (bold ? 0.8 : 0.65));
      break;
    default:  // other typefaces keep the previous rule and maximum width
      break;
  }
}

void vekEstimateFontDim(int* max_width, int* height, int* ascent, int* descent) {
  if (max_width) *max_width = gEstimate.max_width;
  if (height) *height = gEstimate.height;
  if (ascent) *ascent = gEstimate.ascent;
  if (descent) *descent = gEstimate.descent;
}

void vekEstimateTextSize(const char* text, int* width, int* height) {
  // Counting starts at one line, so empty or null text is one line high and zero wide, and a
  // trailing newline adds a line.
  long long widest = 0, line = 0, lines = 1;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text ? text : ""); *p; p++) {
    if (*p == '\n') {
      lines++;
      line = 0;
      continue;
    }
    line += charWidth(*p);
    if (line > widest) widest = line;
  }
  if (width) *width = vekSatInt64(widest);
  if (height) *height = vekSatInt64(lines * gEstimate.height);
}

void vekDefaultFontDim(int* max_width, int* height, int* ascent, int* descent) {
  vekPrivateCanvas* c = vekSimCanvas;
  // Without a canvas the last estimate is reported unchanged.
  if (c) vekEstimateFont(c->typeface, c->font_style, c->font_size);
  vekEstimateFontDim(max_width, height, ascent, descent);
}

void vekDefaultTextSize(const char* text, int* width, int* height) {
  vekPrivateCanvas* c = vekSimCanvas;
  if (c) vekEstimateFont(c->typeface, c->font_style, c->font_size);
  vekEstimateTextSize(text, width, height);
}
