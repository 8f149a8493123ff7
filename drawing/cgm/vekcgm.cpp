// The CGM driver: a canvas whose primitives and attribute changes become elements of a metafile
// (binary or clear text), with the drawn-extent and clip-area boxes that give each picture's
// VDC EXTENT when the picture ends, and the process-wide table of the player's callbacks.
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "cgm.h"
#include "cgmwint.h"
#include "vekdrv.h"

namespace {

// Records drawing on a canvas as a CGM metafile. Creation parses the data string, opens the writer
// and writes the metafile and picture headers; after that, the drawing library calls the slots,
// which turn primitives and attributes into elements for the active canvas. Drawing also widens a
// box, and the picture's VDC EXTENT, reserved near its start, is overwritten from the boxes when
// the picture ends. Slots other than kill do nothing to a file unless activate has set gActive
// first. The player's callbacks live in a table shared by the whole process.
struct Box {
  double xmin = 0, xmax = 0, ymin = 0, ymax = 0;
  bool empty = true;
  void grow(double x, double y) {
    if (empty) {
      xmin = xmax = x, ymin = ymax = y, empty = false;
      return;
    }
    xmin = std::fmin(xmin, x), xmax = std::fmax(xmax, x);
    ymin = std::fmin(ymin, y), ymax = std::fmax(ymax, y);
  }
};

// State of one open metafile. It owns the writer, which cgmSlotKill ends and frees, but not the
// canvas it points to.
struct vekCgmCanvas {
  vekPrivateCanvas* canvas;
  std::string file_name;
  int encoding;
  cgmWriter* writer;
  int vdc_precision;
  // File offset of the current picture's VDC EXTENT, where extentRewrite goes back to.
  long long extent_position;
  bool size_given;
  int next_pattern;
  Box clip_box;  // empty until the first clip area
  Box drawn;     // empty until the first point
};

// The slots receive no canvas argument and work on this one. Null means that nothing is active.
vekCgmCanvas* gActive = nullptr;
vekCallbackFunc gCallbacks[CGM_CB_COUNT] = {};

// Four typefaces for each style, in the order that cgmSlotFont computes. The CGM font index counts
// from 1.
const char* const kFonts[] = {"SYSTEM", "COURIER", "TIMES_ROMAN", "HELVETICA", "SYSTEM_BOLD",
                              "COURIER_BOLD", "TIMES_ROMAN_BOLD", "HELVETICA_BOLD", "SYSTEM_ITALIC",
                              "COURIER_ITALIC", "TIMES_ROMAN_ITALIC", "HELVETICA_ITALIC",
                              "SYSTEM_BOLDITALIC", "COURIER_BOLDITALIC", "TIMES_ROMAN_BOLDITALIC",
                              "HELVETICA_BOLDITALIC", nullptr};

// Turns 8-bit channels into the range 0 to 1 that the writer expects.
void rgbOf(vekColor c, double* out) {
  unsigned char r, g, b;
  vekDecodeColor(c, &r, &g, &b);
  out[0] = r / 255.0, out[1] = g / 255.0, out[2] = b / 255.0;
}

// ---- data string ----

struct Options {
  std::string file;
  double width_mm = 0, height_mm = 0, resolution = 1;
  bool size_given = false;
  int encoding = CGM_BINARY, precision = 16;
};

// Moves p past the number only on success, so a failed attempt leaves the word to the next test.
bool parseDouble(const char*& p, const char* end, double& v) {
  auto r = std::from_chars(p, end, v);
  if (r.ec != std::errc()) return false;
  p = r.ptr;
  return true;
}

// Splits and checks the data string; false refuses the creation.
bool parseOptions(const char* data, Options& o) {
  if (!data) return false;
  std::vector<std::string> words;
  // The first word is the file name, so it cannot contain blanks. At most four options follow;
  // later words are only checked for length. A word of more than 255 characters refuses the whole
  // string.
  for (const char* p = data; *p;) {
    while (*p == ' ' || *p == '\t') p++;
    if (!*p) break;
    const char* s = p;
    while (*p && *p != ' ' && *p != '\t') p++;
    if (p - s > 255) return false;
    if (words.size() < 5) words.emplace_back(s, p);
  }
  if (words.empty()) return false;
  o.file = words[0];
  for (size_t i = 1; i < words.size(); i++) {
    const char* p = words[i].c_str();
    const char* end = p + words[i].size();
    double a, b;
    const char* q = p;
    // The size test has to come before the plain number: 210x297 also starts with a number and
    // would otherwise be taken as a resolution of 210.
    if (parseDouble(q, end, a) && q < end && *q == 'x') {
      q++;
      if (!parseDouble(q, end, b) || !std::isfinite(a) || !std::isfinite(b) || a < 0 || b < 0) return false;
      if (a == 0 && b == 0) continue;  // the same as no size
      // One zero side with one positive side is refused; only 0x0 means no size.
      if (a <= 0 || b <= 0) return false;
      o.width_mm = a, o.height_mm = b, o.size_given = true;
      continue;
    }
    q = p;
    if (parseDouble(q, end, a)) {
      if (!std::isfinite(a) || a <= 0) return false;
      o.resolution = a;
      continue;
    }
    if (p[0] == '-' && p[1] == 't') {
      o.encoding = CGM_CLEAR_TEXT;
      continue;
    }
    // The number directly follows the letters, as in -p16, and only 8, 16, 24 and 32 are accepted.
    // Words that match none of the tests are ignored.
    if (p[0] == '-' && p[1] == 'p') {
      int n = 0;
      auto r = std::from_chars(p + 2, end, n);
      if (r.ec != std::errc() || (n != 8 && n != 16 && n != 24 && n != 32)) return false;
      o.precision = n;
      continue;
    }
  }
  // Without a size the canvas is a square as large as the coordinates allow: 127 for 8 bits, 32767
  // for 16 and 8388607 for 24.
  if (!o.size_given) {
    o.width_mm = o.height_mm = o.precision == 16 ? 32767.0 : double((1LL << o.precision) / 2 - 1);
  }
  return true;
}

// ---- picture structure ----

void pictureDescriptor(vekCgmCanvas* d) {
  cgmWriter* w = d->writer;
  cgmScalingMode(w, 1, 1.0f);
  cgmColourSelectionMode(w, 1);
  cgmLineWidthSpecificationMode(w, 0);
  cgmMarkerSizeSpecificationMode(w, 0);
  // Taken just before the reserved space is written, so that it marks the space's first byte.
  d->extent_position = cgmTell(w);
  if (d->encoding == CGM_CLEAR_TEXT) {
    // Two lines of blanks that the extent overwrites when the picture ends.
    std::string blanks(80, ' ');
    blanks += '\n';
    std::fputs(blanks.c_str(), w->file);
    std::fputs(blanks.c_str(), w->file);
  } else {
    // The full canvas serves as a placeholder. The VDC precision stays the same from here on, so
    // the later extent has the same number of bytes.
    cgmVdcExtent(w, 0, 0, d->canvas->width, d->canvas->height);
  }
}


// A size given by the user gives the full canvas. Otherwise the clip box is preferred, then the
// box of the drawn points, and the full canvas is used when both are empty.
void extentRewrite(vekCgmCanvas* d) {
  const Box* b = &d->drawn;
  double x1 = 0, y1 = 0, x2 = d->canvas->width, y2 = d->canvas->height;
  if (!d->size_given) {
    if (!d->clip_box.empty) b = &d->clip_box;
    if (!b->empty) x1 = b->xmin, y1 = b->ymin, x2 = b->xmax, y2 = b->ymax;
  }
  cgmWriter* w = d->writer;
  long long here = cgmTell(w);
  cgmSeek(w, d->extent_position);
  // The rewritten element moves the writer's column, which must go on describing the end of the
  // file.
  int column = w->column;
  cgmVdcExtent(w, x1, y1, x2, y2);
  w->column = column;
  cgmSeek(w, here);
}

void beginPicture(vekCgmCanvas* d) {
  cgmBeginPicture(d->writer, "Picture x");
  pictureDescriptor(d);
}

// ---- slots ----

void grow(double x, double y) {
  if (gActive) gActive->drawn.grow(x, y);
}

// Ends the current picture and opens the next at once, so there is always an open picture for
// later drawing and for cgmSlotKill to end.
void cgmSlotFlush() {
  vekCgmCanvas* d = gActive;
  if (!d) return;
  extentRewrite(d);
  cgmEndPicture(d->writer);
  beginPicture(d);
  cgmBeginPictureBody(d->writer);
}

// CGM version 1 has no pixel primitive, so a pixel becomes one marker of type 1, a dot, with size
// 1. The size and type of the canvas are written again afterwards.
void cgmSlotPixel(int x, int y, vekColor) {
  vekCgmCanvas* d = gActive;
  if (!d) return;
  vekPrivateCanvas* c = d->canvas;
  int t = c->mark_type;
  // For box and diamond marks the current marker type is kept and only the size is changed.
  bool change_type = !(t == VEK_BOX || t == VEK_DIAMOND || t == VEK_HOLLOW_BOX || t == VEK_HOLLOW_DIAMOND);
  if (change_type) cgmMarkerType(d->writer, 1);
  if (c->mark_size != 1) cgmMarkerSize(d->writer, 1);
  double p[2] = {double(x), double(y)};
  cgmPolymarker(d->writer, 1, p);
  if (c->mark_size != 1) cgmMarkerSize(d->writer, c->mark_size);
  // Goes through the slot so that the library's mark type is mapped to the CGM type again.
  if (change_type) c->slots.marktype(t);
}

void cgmSlotMark(int x, int y) {
  if (!gActive) return;
  double p[2] = {double(x), double(y)};
  cgmPolymarker(gActive->writer, 1, p);
}

void cgmSlotLine(int x1, int y1, int x2, int y2) {
  if (!gActive) return;
  double p[4] = {double(x1), double(y1), double(x2), double(y2)};
  cgmPolyline(gActive->writer, 2, p);
  grow(x1, y1), grow(x2, y2);
}

// Modes other than fill, open and closed lines write nothing. A closed line repeats its first
// point, so a triangle becomes four points, while a polygon element closes by itself.
void cgmSlotPoly(int mode, vekPoint* points, int n) {
  if (!gActive || n <= 0 || (mode != VEK_FILL && mode != VEK_OPEN_LINES && mode != VEK_CLOSED_LINES)) return;
  std::vector<double> p;
  p.reserve(size_t(n + 1) * 2);
  for (int i = 0; i < n; i++) {
    p.push_back(points[i].x), p.push_back(points[i].y);
    grow(points[i].x, points[i].y);
  }
  if (mode == VEK_CLOSED_LINES) p.push_back(points[0].x), p.push_back(points[0].y);
  int count = int(p.size() / 2);
  if (mode == VEK_FILL)
    cgmPolygon(gActive->writer, count, p.data());
  else
    cgmPolyline(gActive->writer, count, p.data());
}

// Returns the CGM interior style, or -1 for a style without one, in which case callers write
// nothing.
int interiorOf(int style) {
  switch (style) {
    case VEK_SOLID: return 1;
    case VEK_HATCH: return 3;
    case VEK_STIPPLE:
    case VEK_PATTERN: return 2;
    default: return -1;
  }
}

void growCorners(int xmin, int xmax, int ymin, int ymax) {
  grow(xmin, ymin), grow(xmax, ymin), grow(xmin, ymax), grow(xmax, ymax);
}

// A CGM rectangle is a filled area, so the outline is drawn with the hollow style and the canvas's
// own style is then selected again.
void cgmSlotRect(int xmin, int xmax, int ymin, int ymax) {
  vekCgmCanvas* d = gActive;
  if (!d) return;
  double p[4] = {double(xmin), double(ymin), double(xmax), double(ymax)};
  cgmInteriorStyle(d->writer, 0);
  cgmRectangle(d->writer, p);
  int style = interiorOf(d->canvas->interior_style);
  if (style >= 0) cgmInteriorStyle(d->writer, style);
  growCorners(xmin, xmax, ymin, ymax);
}

void cgmSlotBox(int xmin, int xmax, int ymin, int ymax) {
  if (!gActive) return;
  double p[4] = {double(xmin), double(ymin), double(xmax), double(ymax)};
  cgmRectangle(gActive->writer, p);
  growCorners(xmin, xmax, ymin, ymax);
}

// w and h are full widths, so the half axes are used. The diameter ends are absolute points, but
// the start and end are offsets from the centre: with w 100 and an angle of 0 the offset is (50,
// 0).
void arcGeometry(int xc, int yc, int w, int h, double a1, double a2, bool close) {
  constexpr double kDegree = 0.017453294444444444;
  double c[2] = {double(xc), double(yc)};
  double d1[2] = {xc + w / 2.0, double(yc)};
  double d2[2] = {double(xc), yc + h / 2.0};
  double s[2] = {w / 2.0 * std::cos(a1 * kDegree), h / 2.0 * std::sin(a1 * kDegree)};
  double e[2] = {w / 2.0 * std::cos(a2 * kDegree), h / 2.0 * std::sin(a2 * kDegree)};
  if (close)
    cgmEllipticalArcClose(gActive->writer, c, d1, d2, s[0], s[1], e[0], e[1], 0);
  else
    cgmEllipticalArc(gActive->writer, c, d1, d2, s[0], s[1], e[0], e[1]);
  // Takes in the whole ellipse even for a short arc, so the extent may be larger than the drawing.
  grow(xc - w / 2.0, yc - h / 2.0), grow(xc + w / 2.0, yc + h / 2.0);
}

void cgmSlotArc(int xc, int yc, int w, int h, double a1, double a2) {
  if (gActive) arcGeometry(xc, yc, w, h, a1, a2, false);
}
void cgmSlotSector(int xc, int yc, int w, int h, double a1, double a2) {
  if (gActive) arcGeometry(xc, yc, w, h, a1, a2, true);
}

void cgmSlotText(int x, int y, const char* text) {
  vekCgmCanvas* d = gActive;
  if (!d || !text) return;
  cgmText(d->writer, 1, x, y, text);
  int tw = 0, th = 0;
  d->canvas->slots.textsize(text, &tw, &th);
  double w = tw, h = th;
  // The alignment says which part of the text box lies at (x, y). A text of 40 by 10 with
  // VEK_NORTH at (100, 100) covers x 80 to 120 and y 90 to 100.
  switch (d->canvas->text_alignment) {
    case VEK_NORTH: grow(x - w / 2, y - h), grow(x + w / 2, y); break;
    case VEK_SOUTH: grow(x - w / 2, y + h), grow(x + w / 2, y); break;
    case VEK_EAST: grow(x - w, y - h / 2), grow(x, y + h / 2); break;
    case VEK_WEST: grow(x, y - h / 2), grow(x + w, y + h / 2); break;
    case VEK_NORTH_EAST: grow(x - w, y - h), grow(x, y); break;
    case VEK_NORTH_WEST: grow(x, y - h), grow(x + w, y); break;
    case VEK_SOUTH_EAST:
    case VEK_BASE_RIGHT: grow(x - w, y), grow(x, y + h); break;
    case VEK_SOUTH_WEST:
    case VEK_BASE_LEFT: grow(x, y), grow(x + w, y + h); break;
    case VEK_CENTER: grow(x - w / 2, y - h / 2), grow(x + w / 2, y + h / 2); break;
    case VEK_BASE_CENTER: grow(x - w / 2, y), grow(x + w / 2, y + h); break;
    default: break;
  }
}

// Cells of an image rectangle: cell row i is image row ymax - i (the top row of the rectangle first).
template <class Pixel>
void cellArray(int x, int y, int w, int h, int xmin, int xmax, int ymin, int ymax, Pixel pixel) {
  vekCgmCanvas* d = gActive;
  if (!d || xmax < xmin || ymax < ymin) return;
  size_t nx = size_t(xmax - xmin) + 1, ny = size_t(ymax - ymin) + 1;
  // Limits the doubles to 2 to the power 28; dividing instead of multiplying avoids overflow in
  // the test itself.
  if (nx > (size_t(1) << 28) / 3 / ny) return;
  std::vector<double> cells;
  // The cells are allocated before the element is begun, so running out of memory leaves the
  // metafile complete.
  try {
    cells.resize(nx * ny * 3);
  } catch (...) {
    return;  // nothing written
  }
  for (size_t i = 0; i < ny; i++)
    for (size_t j = 0; j < nx; j++) pixel(xmin + int(j), ymax - int(i), &cells[(i * nx + j) * 3]);
  // Top left, bottom right and top right: rows run left to right from the top, which matches the
  // order of the cells.
  double p[2] = {double(x), double(y + h)}, q[2] = {double(x + w), double(y)},
         r[2] = {double(x + w), double(y + h)};
  cgmCellArray(d->writer, p, q, r, int(nx), int(ny), 8, cells.data());
  grow(p[0], p[1]), grow(q[0], q[1]);
}

void cgmSlotPutImageRgb(int iw, int, const unsigned char* r, const unsigned char* g, const unsigned char* b,
                        int x, int y, int w, int h, int xmin, int xmax, int ymin, int ymax) {
  cellArray(x, y, w, h, xmin, xmax, ymin, ymax, [&](int col, int row, double* out) {
    // The three planes hold whole image rows of iw pixels, so the clipped rectangle still steps by
    // iw.
    size_t k = size_t(row) * size_t(iw) + size_t(col);
    out[0] = r[k] / 255.0, out[1] = g[k] / 255.0, out[2] = b[k] / 255.0;
  });
}

void cgmSlotPutImageMap(int iw, int, const unsigned char* index, const vekColor* colors, int x, int y, int w,
                        int h, int xmin, int xmax, int ymin, int ymax) {
  cellArray(x, y, w, h, xmin, xmax, ymin, ymax, [&](int col, int row, double* out) {
    rgbOf(colors[index[size_t(row) * size_t(iw) + size_t(col)]], out);
  });
}

// Polygon clipping is refused by returning the mode already in force. Turning area clipping on
// also writes the rectangle, since it may have been set while clipping was off.
int cgmSlotClip(int mode) {
  vekCgmCanvas* d = gActive;
  if (!d) return mode;
  vekPrivateCanvas* c = d->canvas;
  if (mode == VEK_CLIPPOLYGON) return c->clip_mode;
  if (mode == VEK_CLIPOFF) {
    cgmClipIndicator(d->writer, 0);
  } else if (mode == VEK_CLIPAREA) {
    cgmClipIndicator(d->writer, 1);
    cgmClipRectangle(d->writer, c->clip_xmin, c->clip_ymin, c->clip_xmax, c->clip_ymax);
  }
  return mode;
}

void cgmSlotClipArea(int* xmin, int* xmax, int* ymin, int* ymax) {
  vekCgmCanvas* d = gActive;
  if (!d) return;
  // With clipping off, the area only widens the clip box; cgmSlotClip writes the rectangle when
  // clipping is turned on.
  if (d->canvas->clip_mode == VEK_CLIPAREA) cgmClipRectangle(d->writer, *xmin, *ymin, *xmax, *ymax);
  d->clip_box.grow(*xmin, *ymin);
  d->clip_box.grow(*xmax, *ymax);
}

int cgmSlotBackOpacity(int opacity) {
  if (gActive) cgmTransparency(gActive->writer, opacity == VEK_TRANSPARENT);
  return opacity;
}

// Maps library marks to CGM marker types, and several marks share one type. A value outside the
// table gives type 0.
int cgmSlotMarkType(int type) {
  static const int kTypes[] = {2, 3, 4, 5, 1, 1, 4, 1, 1};
  if (gActive) cgmMarkerType(gActive->writer, type >= 0 && type <= 8 ? kTypes[type] : 0);
  return type;
}

int cgmSlotMarkSize(int size) {
  if (gActive) cgmMarkerSize(gActive->writer, size);
  return size;
}

int cgmSlotLineStyle(int style) {
  // Library styles count from 0 and CGM line types from 1, so style 0 becomes type 1.
  if (gActive) cgmLineType(gActive->writer, style + 1);
  return style;
}

int cgmSlotLineWidth(int width) {
  if (gActive) cgmLineWidth(gActive->writer, width);
  return width;
}

int cgmSlotInterior(int style) {
  int s = interiorOf(style);
  if (gActive && s >= 0) cgmInteriorStyle(gActive->writer, s);
  return style;
}

// The table reorders the library's styles into CGM hatch indices. A style outside it keeps the
// index written before, yet hatching is still selected.
int cgmSlotHatch(int style) {
  static const int kHatch[] = {1, 2, 4, 3, 5, 6};
  if (!gActive) return style;
  if (style >= 0 && style <= 5) cgmHatchIndex(gActive->writer, kHatch[style]);
  cgmInteriorStyle(gActive->writer, 3);
  return style;
}

template <class Colour>
void patternOf(int w, int h, Colour colour) {
  vekCgmCanvas* d = gActive;
  if (!d || w <= 0 || h <= 0 || size_t(w) > (size_t(1) << 24) / size_t(h)) return;
  std::vector<double> cells(size_t(w) * size_t(h) * 3);
  for (size_t k = 0; k < size_t(w) * size_t(h); k++) rgbOf(colour(k), &cells[k * 3]);
  cgmPatternTable(d->writer, d->next_pattern, w, h, 8, cells.data());
  cgmPatternIndex(d->writer, d->next_pattern);
  d->next_pattern++;
  cgmInteriorStyle(d->writer, 2);
}

void cgmSlotStipple(int w, int h, const unsigned char* bytes) {
  // Checked here as well as in patternOf because the canvas is read before that call.
  if (!gActive) return;
  vekPrivateCanvas* c = gActive->canvas;
  patternOf(w, h, [&](size_t k) { return bytes[k] ? c->foreground : c->background; });
}

void cgmSlotPattern(int w, int h, const vekColor* colors) {
  patternOf(w, h, [&](size_t k) { return colors[k]; });
}

void cgmSlotFont(int* typeface, int* style, int* size) {
  vekCgmCanvas* d = gActive;
  if (!d) return;
  // A negative size is a height in canvas units. A positive one is in points, turned into whole
  // millimetres and then canvas units: 12 points give 4 mm, times yres.
  double height = *size < 0 ? -double(*size) : std::floor(*size / 2.84 + 0.5) * d->canvas->yres;
  cgmCharacterHeight(d->writer, height);
  int t = *typeface, s = *style;
  // Typeface 1 with style 2 gives 1 + 1 + 8 = 10, COURIER_ITALIC in kFonts. An unknown style
  // counts as 0 and an unknown typeface gives index 0.
  int index = (t >= 0 && t <= 3) ? t + 1 + 4 * ((s >= 0 && s <= 3) ? s : 0) : 0;
  cgmTextFontIndex(d->writer, index);
  // Changed only after the index is written: the metafile still names SYSTEM, while the caller
  // gets COURIER back.
  if (*typeface == VEK_SYSTEM) *typeface = VEK_COURIER;
}

int cgmSlotAlignment(int alignment) {
  // One column per library alignment: value 0 gives centre and top. Values outside the tables fall
  // back to the normal alignment, 0.
  static const int kH[] = {2, 2, 3, 1, 3, 1, 3, 1, 2, 1, 2, 3};
  static const int kV[] = {1, 5, 3, 3, 1, 1, 5, 5, 3, 4, 4, 4};
  if (gActive) {
    bool known = alignment >= 0 && alignment <= 11;
    cgmTextAlignment(gActive->writer, known ? kH[alignment] : 0, known ? kV[alignment] : 0, 0.0, 0.0);
  }
  return alignment;
}

vekColor cgmSlotBackground(vekColor color) {
  if (!gActive) return color;
  // Stored here because cgmSlotStipple takes the colour of its zero cells from the canvas.
  gActive->canvas->background = color;
  double c[3];
  rgbOf(color, c);
  cgmBackgroundColour(gActive->writer, c);
  return color;
}

// CGM keeps a separate colour for each kind of primitive, so one foreground change takes four
// elements.
vekColor cgmSlotForeground(vekColor color) {
  if (!gActive) return color;
  double c[3];
  rgbOf(color, c);
  cgmWriter* w = gActive->writer;
  cgmMarkerColour(w, c);
  cgmTextColour(w, c);
  cgmFillColour(w, c);
  cgmLineColour(w, c);
  return color;
}

// The extent must be written while the writer still exists, as cgmEndMetafile frees it. gActive is
// cleared if it points to this record, so no later slot uses freed memory.
void cgmSlotKill(void* record) {
  auto* d = static_cast<vekCgmCanvas*>(record);
  if (!d) return;
  extentRewrite(d);
  cgmEndPicture(d->writer);
  cgmEndMetafile(d->writer);
  if (d == gActive) gActive = nullptr;
  delete d;
}

int cgmSlotActivate(void* record) {
  gActive = static_cast<vekCgmCanvas*>(record);
  return 0;
}

void cgmSlotDeactivate() {
  // Buffered elements reach the file before another canvas becomes active.
  if (gActive) cgmFlush(gActive->writer);
  gActive = nullptr;
}

// ---- context ----

void vekCgmCreateCanvas(vekPrivateCanvas* c, const void* data) {
  Options o;
  if (!parseOptions(static_cast<const char*>(data), o)) return;
  double wp = std::trunc(o.width_mm * o.resolution), hp = std::trunc(o.height_mm * o.resolution);
  // Written as a positive test so that NaN fails too. It also guarantees that the conversions to
  // int below are in range.
  if (!(wp >= 1 && wp <= 2147483647.0 && hp >= 1 && hp <= 2147483647.0)) return;
  auto* d = new (std::nothrow) vekCgmCanvas();
  if (!d) return;
  d->canvas = c;
  d->file_name = o.file;
  d->encoding = o.encoding;
  d->vdc_precision = o.precision;
  d->size_given = o.size_given;
  d->next_pattern = 1;
  c->width_mm = o.width_mm, c->height_mm = o.height_mm;
  c->xres = c->yres = o.resolution;
  c->bpp = 24;
  c->width = int(wp), c->height = int(hp);

  d->writer = cgmBeginMetafile(d->file_name.c_str(), d->encoding, "Vek drawing library CGM driver");
  if (!d->writer) {
    delete d;
    return;
  }
  cgmWriter* w = d->writer;
  cgmMetafileVersion(w, 1);
  cgmMetafileDescription(w, "Vek generated");
  // VDC are integers because the slots draw in whole canvas units.
  cgmVdcType(w, 0);
  cgmIntegerPrecision(w, 16);
  cgmRealPrecision(w, 3);
  cgmIndexPrecision(w, 16);
  cgmColourPrecision(w, 8);
  cgmColourIndexPrecision(w, 8);
  cgmMaximumColourIndex(w, 255);
  const double lo[3] = {0, 0, 0}, hi[3] = {1, 1, 1};
  cgmColourValueExtent(w, lo, hi);
  // The pair -1 and 1 stands for the drawing-plus set of elements.
  const int classes[] = {-1}, ids[] = {1};
  cgmMetafileElementList(w, 1, classes, ids);
  cgmBeginMetafileDefaults(w);
  // Set as a metafile default so that it already applies to the extent in the picture descriptor,
  // which comes before the precision element in the body.
  cgmVdcIntegerPrecision(w, d->vdc_precision);
  cgmInteriorStyle(w, 1);
  cgmEdgeVisibility(w, 0);
  cgmEndMetafileDefaults(w);
  cgmFontList(w, kFonts);
  beginPicture(d);
  cgmClipRectangle(w, 0, 0, c->width, c->height);
  cgmClipIndicator(w, 0);
  cgmBeginPictureBody(w);
  cgmVdcIntegerPrecision(w, d->vdc_precision);
  cgmVdcRealPrecision(w, 2);
  cgmAuxiliaryColour(w, hi);
  c->driver_canvas = d;
}

// Installs the driver's functions in the canvas's own slot table; entries not named here are left
// alone.
void vekCgmInitTable(vekPrivateCanvas* c) {
  vekCanvasSlots& t = c->slots;
  t.flush = cgmSlotFlush;
  t.pixel = cgmSlotPixel;
  t.mark = cgmSlotMark;
  t.line = cgmSlotLine;
  t.poly = cgmSlotPoly;
  t.rect = cgmSlotRect;
  t.box = cgmSlotBox;
  t.arc = cgmSlotArc;
  t.sector = cgmSlotSector;
  t.text = cgmSlotText;
  t.putimagergb = cgmSlotPutImageRgb;
  t.putimagemap = cgmSlotPutImageMap;
  t.clip = cgmSlotClip;
  t.cliparea = cgmSlotClipArea;
  t.backopacity = cgmSlotBackOpacity;
  t.marktype = cgmSlotMarkType;
  t.marksize = cgmSlotMarkSize;
  t.linestyle = cgmSlotLineStyle;
  t.linewidth = cgmSlotLineWidth;
  t.interiorstyle = cgmSlotInterior;
  t.hatch = cgmSlotHatch;
  t.stipple = cgmSlotStipple;
  t.pattern = cgmSlotPattern;
  t.font = cgmSlotFont;
  t.textalignment = cgmSlotAlignment;
  t.background = cgmSlotBackground;
  t.foreground = cgmSlotForeground;
  t.kill = cgmSlotKill;
  t.activate = cgmSlotActivate;
  t.deactivate = cgmSlotDeactivate;
}

// Replaces the function registered before for that kind; a null function removes it. Returns -1
// for a kind outside the table.
int vekCgmRegisterCallback(int kind, vekCallbackFunc function) {
  if (kind < 0 || kind >= CGM_CB_COUNT) return -1;
  gCallbacks[kind] = function;
  return 0;
}

int vekCgmPlay(int xmin, int xmax, int ymin, int ymax, const char* data) { return cgmPlay(data, xmin, xmax, ymin, ymax); }

vekContext gContext = {VEK_CAPS_CGM, vekCgmCreateCanvas, vekCgmInitTable, vekCgmPlay, vekCgmRegisterCallback};
vekContext* gContextPointer = &gContext;

}  // namespace

// The handle is the address of a static pointer, so it stays valid for the whole run and must not
// be freed.
vekContextHandle vekContextCgm(void) { return &gContextPointer; }

// Returns null both for a kind outside the table and for one without a registered function.
vekCallbackFunc cgmCallback(int kind) { return kind >= 0 && kind < CGM_CB_COUNT ? gCallbacks[kind] : nullptr; }
