// Vector text: strings drawn as open polylines of a stroke font with the canvas's polygon
// operations, scaled, turned to any baseline direction and transformed; per-canvas state,
// font loading and the pixel and world forms of every operation.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "veksim.h"
#include "vekvfont.h"

// Draws and measures text made of pen strokes, keeping one state per canvas. vekVectorTextActivate
// selects the canvas and state that the public functions work on; without them they do nothing or
// return a neutral value. Text runs from bytes through the map to glyphs, is aligned and turned
// along the baseline, passes the optional transform and ends as polyline vertices. The templates
// serve both pixel and world coordinates through overloads of move, transform and vertex. A driver
// slot may take over font loading and drawing, while the setters update the state first and then
// inform the driver.
struct vekVectorTextState {
  char font_name[256];
  // The name of the file last loaded, which lets a repeated request skip reading it; empty while
  // the built-in font is in use through loadFont.
  char font_file[1024];
  // Points at the built-in table or into loaded, so it must be reset whenever loaded is deleted.
  const vekVectorGlyph* glyphs;
  int height, top, middle, bottom;
  // Canvas units per font unit along and across the baseline.
  double scale_x, scale_y;
  // The baseline direction as a unit vector: 1, 0 is horizontal.
  double dcos, dsin;
  // Both spacings are in font units and so scale with the text.
  int char_spacing, line_spacing;
  int transform_set;
  double transform[6];
  vekVectorFontData* loaded;  // the table read from a file, owned
  vekPrivateCanvas* canvas;
};

// Byte value to glyph code: ASCII as it is, Windows-1252 to the code page 850 layout.
const unsigned char vekVectorAnsiMap[256] = {
    0,   1,   2,   3,   4,   5,   6,   7,   8,   9,   10,  11,  12,  13,  14,  15,  16,  17,  18,
    19,  20,  21,  22,  23,  24,  25,  26,  27,  28,  29,  30,  31,  32,  33,  34,  35,  36,  37,
    38,  39,  40,  41,  42,  43,  44,  45,  46,  47,  48,  49,  50,  51,  52,  53,  54,  55,  56,
    57,  58,  59,  60,  61,  62,  63,  64,  65,  66,  67,  68,  69,  70,  71,  72,  73,  74,  75,
    76,  77,  78,  79,  80,  81,  82,  83,  84,  85,  86,  87,  88,  89,  90,  91,  92,  93,  94,
    95,  96,  97,  98,  99,  100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113,
    114, 115, 116, 117, 118, 119, 120, 121, 122, 123, 124, 125, 126, 127,
    // 0x80-0x9F
    63, 63, 39, 159, 34, 46, 197, 206, 94, 37, 83, 60, 79, 63, 90, 63, 63, 39, 39, 34, 34, 7, 45,
    45, 126, 84, 115, 62, 111, 63, 122, 89,
    // 0xA0-0xFF
    255, 173, 189, 156, 207, 190, 221, 245, 249, 184, 166, 174, 170, 240, 169, 238, 248, 241, 253,
    252, 239, 230, 244, 250, 247, 251, 167, 175, 172, 171, 243, 168, 183, 181, 182, 199, 142, 143,
    146, 128, 212, 144, 210, 211, 222, 214, 215, 216, 209, 165, 227, 224, 226, 229, 153, 158, 157,
    235, 233, 234, 154, 237, 232, 225, 133, 160, 131, 198, 132, 134, 145, 135, 138, 130, 136, 137,
    141, 161, 140, 139, 208, 164, 149, 162, 147, 228, 148, 246, 155, 151, 163, 150, 129, 236, 231,
    152};

namespace {

vekVectorTextState* gState = nullptr;
vekPrivateCanvas* gCanvas = nullptr;
// Returned to callers by vekVectorTextTransform and overwritten by its next call.
double gTransformResult[6];

const vekVectorGlyph& glyphOf(const vekVectorTextState* s, unsigned char byte) {
  return s->glyphs[vekVectorAnsiMap[byte]];
}

long long widthUnits(const vekVectorTextState* s, const char* text) {
  // The spacing is also counted after the last character: advances of 20 and 15 with a spacing of
  // 1 give 37.
  long long w = 0;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; p++)
    w += static_cast<long long>(glyphOf(s, *p).advance) + s->char_spacing;
  return w;
}

const std::string& fontDir() {
  static const std::string dir = [] {
    const char* v = std::getenv("VEKDIR");
    return std::string(v ? v : ".");
  }();
  return dir;
}

// A pen position in the pixel or the world form.
template <typename T>
struct Pen {
  T x, y;
};

inline int truncMove(double v) { return vekTrunc(v); }

// Turns a step along (dx) and across (dy) the baseline into canvas axes. The pixel form cuts each
// step to whole pixels, so two steps of 10.7 move the pen by 20, not 21; the world form below
// keeps the fractions.
void move(const vekVectorTextState* s, Pen<int>* p, double dx, double dy) {
  p->x = vekSatInt64(static_cast<long long>(p->x) + truncMove(dx * s->dcos - dy * s->dsin));
  p->y = vekSatInt64(static_cast<long long>(p->y) + truncMove(dx * s->dsin + dy * s->dcos));
}

void move(const vekVectorTextState* s, Pen<double>* p, double dx, double dy) {
  p->x += dx * s->dcos - dy * s->dsin;
  p->y += dx * s->dsin + dy * s->dcos;
}

void transform(const vekVectorTextState* s, Pen<int>* p) {
  if (!s->transform_set) return;
  const double* m = s->transform;
  double x = p->x, y = p->y;
  p->x = vekTrunc(m[3] * x + m[4] * y + m[5]);
  p->y = vekTrunc(m[0] * x + m[1] * y + m[2]);
}

void transform(const vekVectorTextState* s, Pen<double>* p) {
  if (!s->transform_set) return;
  const double* m = s->transform;
  double x = p->x, y = p->y;
  p->x = m[3] * x + m[4] * y + m[5];
  p->y = m[0] * x + m[1] * y + m[2];
}

void vertex(const Pen<int>& p) { vekVertex(p.x, p.y); }
void vertex(const Pen<double>& p) { wdVertex(p.x, p.y); }

template <typename T>
void align(const vekVectorTextState* s, Pen<T>* p, const char* text) {
  double w = static_cast<double>(widthUnits(s, text));
  double v = 0, h = 0;
  // Finds the shift across the baseline that brings the reference point to the asked edge. With
  // top 25, bottom -7 and scale 1, the south cases raise the text by 7 and the centred ones lower
  // it by 9; base alignments leave it.
  switch (gCanvas->text_alignment) {
    case VEK_NORTH: case VEK_NORTH_EAST: case VEK_NORTH_WEST: v = -s->height * s->scale_y; break;
    case VEK_SOUTH: case VEK_SOUTH_EAST: case VEK_SOUTH_WEST: v = -static_cast<double>(s->bottom) * s->scale_y; break;
    case VEK_EAST: case VEK_WEST: case VEK_CENTER:
      v = -(static_cast<double>(s->top) + s->bottom) * 0.5 * s->scale_y;
      break;
    default: break;
  }
  switch (gCanvas->text_alignment) {
    case VEK_EAST: case VEK_NORTH_EAST: case VEK_SOUTH_EAST: case VEK_BASE_RIGHT:
      h = -w * s->scale_x;
      break;
    case VEK_NORTH: case VEK_SOUTH: case VEK_CENTER: case VEK_BASE_CENTER:
      h = -w * s->scale_x * 0.5;
      break;
    default: break;
  }
  // Both shifts go through move, so alignment follows the turned baseline rather than the canvas
  // axes.
  move(s, p, 0, v);
  move(s, p, h, 0);
}

template <typename T>
void drawChar(const vekVectorTextState* s, const Pen<T>& pen, unsigned char byte) {
  const vekVectorGlyph& g = glyphOf(s, byte);
  // A glyph without strokes draws nothing here; the caller still advances the pen for it.
  if (g.count <= 0 || !g.strokes) return;
  for (int i = 0; i < g.count; i++) {
    const signed char* st = g.strokes + 3 * i;
    // Every glyph's first stroke starts a polyline, whatever its operation.
    if (i == 0 || st[0] == 'm') {
      // The open polyline has to be finished before the next begins; the last one is closed after
      // the loop.
      if (i > 0) vekEnd();
      vekBegin(VEK_OPEN_LINES);
    }
    // Each vertex is measured from the glyph's origin and not from the vertex before, so
    // truncation does not build up within a glyph.
    Pen<T> p = pen;
    move(s, &p, st[1] * s->scale_x, st[2] * s->scale_y);
    transform(s, &p);
    vertex(p);
  }
  vekEnd();
}

template <typename T>
void drawLine(vekVectorTextState* s, T x, T y, const char* text) {
  Pen<T> pen = {x, y};
  align(s, &pen, text);
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; p++) {
    drawChar(s, pen, *p);
    // Advances by the same sum as widthUnits, so alignment and drawing agree. The pen itself stays
    // untransformed, as drawChar transforms copies.
    move(s, &pen, (static_cast<double>(glyphOf(s, *p).advance) + s->char_spacing) * s->scale_x, 0);
  }
}

template <typename T>
void drawLines(vekVectorTextState* s, T x, T y, const char* text) {
  size_t len = std::strlen(text);
  // Text of 500 bytes or more is not drawn at all.
  if (len >= 500) return;
  std::string copy(text, len);
  std::vector<std::string> lines;
  size_t start = 0;
  // The loop runs one step past the end to collect the last line. Text ending in a newline
  // therefore yields a final empty line, which counts in the placement below.
  for (size_t i = 0; i <= copy.size(); i++)
    if (i == copy.size() || copy[i] == '\n') {
      lines.push_back(copy.substr(start, i - start));
      start = i + 1;
    }
  // The distance between baselines: height 25, spacing 1 and bottom -7 at scale 1 give 33.
  double L = (static_cast<double>(s->height) + s->line_spacing - s->bottom) * s->scale_y;
  double n = static_cast<double>(lines.size());
  Pen<T> pen = {x, y};
  switch (gCanvas->text_alignment) {
    case VEK_NORTH: case VEK_NORTH_EAST: case VEK_NORTH_WEST: break;
    case VEK_SOUTH: case VEK_SOUTH_EAST: case VEK_SOUTH_WEST: move(s, &pen, 0, (n - 1) * L); break;
    default: move(s, &pen, 0, (n - 1) * L / 2); break;
  }
  for (const std::string& line : lines) {
    drawLine(s, pen.x, pen.y, line.c_str());
    move(s, &pen, 0, -L);
  }
}

template <typename T>
void bounds(vekVectorTextState* s, const char* text, T x, T y, T* rect, bool pixel) {
  Pen<T> start = {x, y};
  align(s, &start, text);
  // From the aligned baseline the corner goes to the bottom of the text; a negative bottom moves
  // it down.
  move(s, &start, 0, s->bottom * s->scale_y);
  double W = static_cast<double>(widthUnits(s, text)) * s->scale_x, H = s->height * s->scale_y;
  // The pixel form cuts the size to whole pixels before the corners are turned.
  if (pixel) W = std::trunc(W), H = std::trunc(H);
  // The corners run around the box from the lower left, giving eight values in rect as x, y pairs.
  const double corners[4][2] = {{0, 0}, {W, 0}, {W, H}, {0, H}};
  for (int i = 0; i < 4; i++) {
    Pen<T> p = start;
    move(s, &p, corners[i][0], corners[i][1]);
    transform(s, &p);
    rect[2 * i] = p.x, rect[2 * i + 1] = p.y;
  }
}

void setDirection(vekVectorTextState* s, double x1, double y1, double x2, double y2) {
  double dx = x2 - x1, dy = y2 - y1, len = vekHypot(dx, dy);
  // Two equal points, or a length that is not finite, give no direction, so the previous one
  // stays.
  if (len == 0 || !std::isfinite(len)) return;
  s->dcos = dx / len, s->dsin = dy / len;
}

vekVectorTextState* loadFont(vekVectorTextState* s, const char* name) {
  if (!name) {
    vekVectorTextReset(s);
    // vekVectorTextReset does not touch font_file. Left in place, the old name would make the
    // comparison below treat a later request for that file as already loaded.
    s->font_file[0] = 0;
    return s;
  }
  if (std::strcmp(name, s->font_file) == 0) return s;
  size_t len = std::strlen(name);
  FILE* f = nullptr;
  // A name that does not fit the buffer is not opened and is handled as a failed load.
  if (len < sizeof s->font_file) {
    std::memcpy(s->font_file, name, len + 1);
    f = std::fopen(name, "r");
    if (!f) f = std::fopen((fontDir() + "/" + name).c_str(), "r");
  }
  vekVectorFontData* font = f ? vekVectorFontRead(f) : nullptr;
  if (f) std::fclose(f);
  // A failed load falls back to the built-in font, which also resets scale, direction and spacing.
  if (!font) {
    vekVectorTextReset(s);
    s->font_file[0] = 0;
    return nullptr;
  }
  // The old table is deleted once the new one has been read, and glyphs is pointed at the new
  // table right after.
  delete s->loaded;
  s->loaded = font;
  s->glyphs = font->glyphs;
  std::memcpy(s->font_name, font->name, sizeof s->font_name);
  s->height = font->metrics.height, s->top = font->metrics.top;
  s->middle = font->metrics.middle, s->bottom = font->metrics.bottom;
  return s;
}

vekVectorTextState* state() { return gCanvas ? gState : nullptr; }

}  // namespace

// ---- State ----

vekVectorTextState* vekVectorTextNew(vekPrivateCanvas* canvas) {
  // The zeroed memory matters: vekVectorTextReset deletes loaded, which must be null at first, and
  // no transform is set.
  auto* s = static_cast<vekVectorTextState*>(std::calloc(1, sizeof(vekVectorTextState)));
  if (!s) return nullptr;
  s->canvas = canvas;
  vekVectorTextReset(s);
  return s;
}

// Returns to the built-in font with scale 1, a horizontal baseline and spacings of 1. The
// transform is kept.
void vekVectorTextReset(vekVectorTextState* s) {
  if (!s) return;
  delete s->loaded;
  s->loaded = nullptr;
  std::strcpy(s->font_name, "Simplex II");
  s->glyphs = vekSimplexFont;
  s->height = vekSimplexMetrics.height, s->top = vekSimplexMetrics.top;
  s->middle = vekSimplexMetrics.middle, s->bottom = vekSimplexMetrics.bottom;
  s->scale_x = s->scale_y = 1.0;
  s->dcos = 1.0, s->dsin = 0.0;
  s->char_spacing = s->line_spacing = 1;
}

void vekVectorTextKill(vekVectorTextState* s) {
  if (!s) return;
  // Killing the active state clears both globals, so later calls find no state instead of freed
  // memory.
  if (s == gState) gState = nullptr, gCanvas = nullptr;
  delete s->loaded;
  std::free(s);
}

void vekVectorTextActivate(vekPrivateCanvas* canvas) {
  // The state pointer is read from the canvas here once, so a canvas given a new vector_text has
  // to be activated again.
  gCanvas = canvas;
  gState = canvas ? canvas->vector_text : nullptr;
}

// ---- Fonts ----

vekVectorTextState* vekVectorFont(const char* name) {
  vekVectorTextState* s = state();
  if (!s) return nullptr;
  // A driver with its own font slot replaces the loader entirely, and its result is returned as it
  // is.
  if (gCanvas->slots.vfont) return gCanvas->slots.vfont(name);
  return loadFont(s, name);
}

vekVectorTextState* wdVectorFont(const char* name) { return vekVectorFont(name); }

// ---- Direction, size and transform ----

void vekVectorTextDirection(int x1, int y1, int x2, int y2) {
  vekVectorTextState* s = state();
  if (!s) return;
  setDirection(s, x1, y1, x2, y2);
  if (gCanvas->slots.vdirection) gCanvas->slots.vdirection(x1, y1, x2, y2);
}

void wdVectorTextDirection(double x1, double y1, double x2, double y2) {
  vekVectorTextState* s = state();
  if (!s) return;
  setDirection(s, x1, y1, x2, y2);
  if (gCanvas->slots.wvdirection) gCanvas->slots.wvdirection(x1, y1, x2, y2);
}

int vekVectorCharSize(int size) {
  vekVectorTextState* s = state();
  if (!s) return 0;
  // The old size is computed before the scale changes; -1 just asks for it.
  int previous = vekTrunc(s->height * s->scale_y);
  if (size == -1) return previous;
  // One factor serves both axes: size 50 with a font height of 25 gives 2.
  s->scale_x = s->scale_y = static_cast<double>(size) / s->height;
  if (gCanvas->slots.vcharsize) gCanvas->slots.vcharsize(size);
  return previous;
}

double wdVectorCharSize(double size) {
  vekVectorTextState* s = state();
  if (!s) return 0;
  double previous = s->height * s->scale_y;
  if (size == -1.0) return previous;
  s->scale_x = s->scale_y = size / s->height;
  if (gCanvas->slots.wvcharsize) gCanvas->slots.wvcharsize(size);
  return previous;
}

void vekVectorTextSize(int w, int h, const char* text) {
  vekVectorTextState* s = state();
  if (!s || !text) return;
  long long units = widthUnits(s, text);
  // Fits the text to the asked width: 37 units in a width of 74 give a scale of 2. Text without
  // width keeps the old horizontal scale, which avoids a division by zero.
  if (*text && units != 0) s->scale_x = w / static_cast<double>(units);
  s->scale_y = h / static_cast<double>(s->height);
  if (gCanvas->slots.vtextsize) gCanvas->slots.vtextsize(w, h, text);
}

void wdVectorTextSize(double w, double h, const char* text) {
  vekVectorTextState* s = state();
  if (!s || !text) return;
  long long units = widthUnits(s, text);
  if (*text && units != 0) s->scale_x = w / static_cast<double>(units);
  s->scale_y = h / s->height;
  if (gCanvas->slots.wvtextsize) gCanvas->slots.wvtextsize(w, h, text);
}

double* vekVectorTextTransform(const double* matrix) {
  vekVectorTextState* s = state();
  static const double kNone[6] = {1, 0, 0, 0, 1, 0};
  if (!s) {
    std::memcpy(gTransformResult, kNone, sizeof kNone);
    return gTransformResult;
  }
  // The previous setting is copied out before the new matrix replaces it.
  std::memcpy(gTransformResult, s->transform_set ? s->transform : kNone, sizeof kNone);
  if (matrix) {
    std::memcpy(s->transform, matrix, sizeof s->transform);
    s->transform_set = 1;
  } else {
    s->transform_set = 0;
  }
  if (gCanvas->slots.vtransform) gCanvas->slots.vtransform(matrix);
  return gTransformResult;
}

double* wdVectorTextTransform(const double* matrix) { return vekVectorTextTransform(matrix); }

// ---- Measuring ----

void vekGetVectorTextSize(const char* text, int* w, int* h) {
  vekVectorTextState* s = state();
  if (!s || !text) return;
  // The size is taken along the baseline: direction and transform do not enter here, unlike in the
  // bounds functions.
  if (w) *w = vekTrunc(static_cast<double>(widthUnits(s, text)) * s->scale_x);
  if (h) *h = vekTrunc(s->height * s->scale_y);
}

void wdGetVectorTextSize(const char* text, double* w, double* h) {
  vekVectorTextState* s = state();
  if (!s || !text) return;
  if (w) *w = static_cast<double>(widthUnits(s, text)) * s->scale_x;
  if (h) *h = s->height * s->scale_y;
}

void vekGetVectorTextBounds(const char* text, int x, int y, int* rect) {
  vekVectorTextState* s = state();
  if (!s || !text || !rect) return;
  bounds(s, text, x, y, rect, true);
}

void wdGetVectorTextBounds(const char* text, double x, double y, double* rect) {
  vekVectorTextState* s = state();
  if (!s || !text || !rect) return;
  bounds(s, text, x, y, rect, false);
}

// ---- Drawing ----

void vekVectorText(int x, int y, const char* text) {
  vekVectorTextState* s = state();
  if (!s || !text) return;
  // A driver slot draws the text in place of the strokes, so the alignment and transform in
  // drawLine are not applied on this path.
  if (gCanvas->slots.vtext) return gCanvas->slots.vtext(x, y, text);
  drawLine(s, x, y, text);
}

void wdVectorText(double x, double y, const char* text) {
  vekVectorTextState* s = state();
  if (!s || !text) return;
  if (gCanvas->slots.wvtext) return gCanvas->slots.wvtext(x, y, text);
  drawLine(s, x, y, text);
}

void vekMultiLineVectorText(int x, int y, const char* text) {
  vekVectorTextState* s = state();
  if (!s || !text) return;
  if (gCanvas->slots.vtextlines) return gCanvas->slots.vtextlines(x, y, text);
  drawLines(s, x, y, text);
}

void wdMultiLineVectorText(double x, double y, const char* text) {
  vekVectorTextState* s = state();
  if (!s || !text) return;
  if (gCanvas->slots.wvtextlines) return gCanvas->slots.wvtextlines(x, y, text);
  drawLines(s, x, y, text);
}
