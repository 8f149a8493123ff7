// Matrix drawing: the corner and the titles as 3D buttons, cells with their background, text and
// grid lines, dropdown arrows, the focus frame and the background around a small grid; colours
// and fonts resolved through BGCOLOR_CB, FGCOLOR_CB and the cell, line and column attributes;
// and the attributes that only redraw.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "win/zopwinservices.h"
#include "zopattrib.h"
#include "zopclass.h"
#include "zophandle.h"
#include "zopmatrixint.h"
#include "zoprecords.h"

namespace {

// Used for the shadow edges of titles and for the text of inactive cells.
constexpr unsigned char kDarkGrey = 102;

typedef int (*ColorCb)(Zhandle* element, int lin, int col, int* red, int* green, int* blue);
// The callback gets its y values already turned for the canvas, with the upper edge first, so y1
// is the larger one.
typedef int (*DrawCb)(Zhandle* element, int lin, int col, int x1, int x2, int y1, int y2);
typedef int (*CellCb)(Zhandle* element, int lin, int col);

struct Rgb {
  unsigned char r, g, b;
};

// The drawing state of one matrix while it draws: its canvas active, y turned bottom-up.
// Keeps no reference to the record: a callback may destroy the matrix while it draws.
struct Pen {
  vekCanvas* canvas;
  int bottom;
  vekCanvas* previous = nullptr;
  // Pens nest, because drawing functions call each other. An inner one finds its canvas already
  // active and leaves it so; the outermost remembers the foreign canvas and brings it back on
  // every way out, early returns included.
  explicit Pen(MATRIX_DATA* d) : canvas(d->canvas), bottom(d->bottom) {
    previous = vekActiveCanvas();
    if (previous != canvas) vekActivate(canvas);
  }
  ~Pen() {
    if (previous && previous != canvas) vekActivate(previous);
  }
  Pen(const Pen&) = delete;
  Pen& operator=(const Pen&) = delete;
  // Matrix coordinates run from the top down, those of the canvas from the bottom up: with bottom
  // 199, y 0 becomes 199 and 199 becomes 0.
  int Y(int y) const { return bottom - y; }
  // The two y values change places, because turning them makes the lower edge the smaller number.
  void box(int x1, int x2, int y1, int y2) const { vekBox(x1, x2, Y(y2), Y(y1)); }
  void rect(int x1, int x2, int y1, int y2) const { vekRect(x1, x2, Y(y2), Y(y1)); }
  void line(int x1, int y1, int x2, int y2) const { vekLine(x1, Y(y1), x2, Y(y2)); }
  // The clipping stays on until vekClip(VEK_CLIPOFF) lifts it.
  void clip(int x1, int x2, int y1, int y2) const {
    vekClipArea(x1, x2, Y(y2), Y(y1));
    vekClip(VEK_CLIPAREA);
  }
};

vekColor encode(Rgb c) { return vekEncodeColor(c.r, c.g, c.b); }

// Every callback may destroy the matrix: after one, a caller holding `d` looks it up again and
// stops when the record is not the same.
bool gone(Zhandle* element, const MATRIX_DATA* d) { return zopMatrixGetData(element) != d; }

// What every cell of one drawing reads alike: the mark factor, the matrix's ACTIVE and the
// drawing callbacks, read once per drawn block.
enum { kBgCb, kFgCb, kDrawCb, kDropCb, kCallbacks };
// Indexed by the enum above, so the order of both has to agree.
constexpr const char* kCallbackNames[kCallbacks] = {"BGCOLOR_CB", "FGCOLOR_CB", "DRAW_CB",
                                                    "DROPCHECK_CB"};
struct BlockState {
  Zhandle* element = nullptr;
  float factor = 1.0f;
  bool inactive = false;
  Zcallback callbacks[kCallbacks] = {};
};
// Holds values for one matrix at a time. Its element says which one, and readers asking for a
// different matrix look the value up directly.
BlockState block;

class BlockScope {
 public:
  // A nested scope for the same matrix keeps what was read; one for another matrix, drawn from
  // within a callback for instance, replaces it until it ends. A change to ACTIVE or to a callback
  // during a block is therefore noticed with the next block.
  explicit BlockScope(Zhandle* element) : saved_(block) {
    if (block.element == element) return;
    // While the fields are being filled they belong to no matrix, so nothing can take a mixture of
    // old and new values.
    block.element = nullptr;  // read anew below
    block.factor = zopMatrixMarkFactor(element);
    block.inactive = zopAttribGetBoolean(element, "ACTIVE") == 0;
    for (int i = 0; i < kCallbacks; ++i)
      block.callbacks[i] = zopwinCallbackOf(element, kCallbackNames[i]);
    block.element = element;
  }
  ~BlockScope() { block = saved_; }
  BlockScope(const BlockScope&) = delete;
  BlockScope& operator=(const BlockScope&) = delete;

 private:
  BlockState saved_;
};

float markFactor(Zhandle* element) {
  return block.element == element ? block.factor : zopMatrixMarkFactor(element);
}

bool matrixInactive(Zhandle* element) {
  return block.element == element ? block.inactive : zopAttribGetBoolean(element, "ACTIVE") == 0;
}

Zcallback callbackOf(Zhandle* element, int which) {
  return block.element == element ? block.callbacks[which]
                                  : zopwinCallbackOf(element, kCallbackNames[which]);
}

// An attribute of the matrix's own or inherited table, else its default: names the toolkit's
// own getter does not answer.
const char* ownOrDefault(Zhandle* element, const char* name) {
  if (const char* v = zopAttribGetInherited(element, name)) return v;
  return zopMethodGetDefaultAttr(element, name);
}

// An own attribute's colour; false when missing or unreadable.
bool ownColor(Zhandle* element, const char* name, Rgb* c) {
  const char* v = zopAttribGetLocal(element, name);
  return v && zopParseColor(v, &c->r, &c->g, &c->b);
}

// A colour from the full lookup; the fallback when it cannot be read.
Rgb lookupColor(Zhandle* element, const char* name, Rgb fallback) {
  Rgb c{};
  if (zopAttribGetRGB(element, name, &c.r, &c.g, &c.b)) return c;
  return fallback;
}

// True means the colour is settled, false sends the caller on to the attributes: without a
// callback, or when it answers ZOP_IGNORE. Values out of range are limited, so 300 becomes 255.
bool callColor(Zhandle* element, int lin, int col, int which, Rgb* c) {
  Zcallback cb = callbackOf(element, which);
  if (!cb) return false;
  int r = 0, g = 0, b = 0;
  const int answer = zopCallbackCast<ColorCb>(cb)(element, lin, col, &r, &g, &b);
  // True here keeps the callers from looking up attributes of an element that is gone; the colour
  // itself no longer matters.
  if (!zopHandleIsAlive(element)) return true;  // nothing more is read from a destroyed matrix
  if (answer == ZOP_IGNORE) return false;
  c->r = static_cast<unsigned char>(std::clamp(r, 0, 255));
  c->g = static_cast<unsigned char>(std::clamp(g, 0, 255));
  c->b = static_cast<unsigned char>(std::clamp(b, 0, 255));
  return true;
}

// The first own "<base><lin>:<col>", "<base><lin>:*", "<base>*:<col>" that exists, or NULL.
const char* ownCellAttr(Zhandle* element, const char* base, int lin, int col) {
  char name[64];
  std::snprintf(name, sizeof name, "%s%d:%d", base, lin, col);
  if (const char* v = zopAttribGetLocal(element, name)) return v;
  std::snprintf(name, sizeof name, "%s%d:*", base, lin);
  if (const char* v = zopAttribGetLocal(element, name)) return v;
  std::snprintf(name, sizeof name, "%s*:%d", base, col);
  return zopAttribGetLocal(element, name);
}

// Unlike ownCellAttr, this passes over a value that cannot be read as a colour: with an unreadable
// "BGCOLOR2:3", "BGCOLOR2:*" is tried next.
bool cellColor(Zhandle* element, const char* base, int lin, int col, Rgb* c) {
  char name[64];
  std::snprintf(name, sizeof name, "%s%d:%d", base, lin, col);
  if (ownColor(element, name, c)) return true;
  std::snprintf(name, sizeof name, "%s%d:*", base, lin);
  if (ownColor(element, name, c)) return true;
  std::snprintf(name, sizeof name, "%s*:%d", base, col);
  return ownColor(element, name, c);
}

// Fractions are cut off: 192 at 0.8 gives 153. Factors of at most 1 keep the result within a byte.
Rgb scaled(Rgb c, float f) {
  return {static_cast<unsigned char>(c.r * f), static_cast<unsigned char>(c.g * f),
          static_cast<unsigned char>(c.b * f)};
}

bool titleMarked(MATRIX_DATA* d, int lin, int col) {
  if (lin > 0 && lin <= d->lines.allocated && d->lines.marks[lin - 1]) return true;
  return col > 0 && col <= d->columns.allocated && d->columns.marks[col - 1];
}

// The background of titles and of the area beside a small grid: the dialog's colour, else that of
// the matrix, else white.
Rgb dialogBg(Zhandle* element) {
  Zhandle* dialog = ZopGetDialog(element);
  Rgb c{192, 192, 192};
  if (dialog && zopAttribGetRGB(dialog, "BGCOLOR", &c.r, &c.g, &c.b)) return c;
  return lookupColor(element, "BGCOLOR", Rgb{255, 255, 255});
}

// With lookup 0 the title rules apply: callback, the exact own attribute, the dialog's background,
// darkened when the title's line or column is marked; factor is not used. With lookup 1 the order
// is callback, cell, line, column, matrix, white, darkened when factor is set.
Rgb cellBg(Zhandle* element, int lin, int col, int lookup, int factor) {
  Rgb c{};
  if (lookup == 0) {
    const bool answered = callColor(element, lin, col, kBgCb, &c);
    // Looked up after the callback, because titleMarked below reads the record.
    MATRIX_DATA* d = zopMatrixGetData(element);
    if (!d) return c;
    if (!answered) {
      char name[64];
      std::snprintf(name, sizeof name, "BGCOLOR%d:%d", lin, col);
      if (!ownColor(element, name, &c)) c = dialogBg(element);
    }
    if (titleMarked(d, lin, col)) c = scaled(c, markFactor(element));
    return c;
  }
  if (!callColor(element, lin, col, kBgCb, &c) && !cellColor(element, "BGCOLOR", lin, col, &c))
    c = lookupColor(element, "BGCOLOR", Rgb{255, 255, 255});
  if (factor && zopHandleIsAlive(element)) c = scaled(c, markFactor(element));
  return c;
}

// Titles take the callback, their exact own attribute or black, and are not darkened when marked.
// Cells follow the same order as for the background, ending in black.
Rgb cellFg(Zhandle* element, int lin, int col, int lookup, int factor) {
  Rgb c{};
  if (lookup == 0) {
    if (callColor(element, lin, col, kFgCb, &c)) return c;  // also when it destroyed the matrix
    char name[64];
    std::snprintf(name, sizeof name, "FGCOLOR%d:%d", lin, col);
    if (!ownColor(element, name, &c)) c = Rgb{0, 0, 0};
    return c;
  }
  if (!callColor(element, lin, col, kFgCb, &c) && !cellColor(element, "FGCOLOR", lin, col, &c))
    c = lookupColor(element, "FGCOLOR", Rgb{0, 0, 0});
  if (factor && zopHandleIsAlive(element)) c = scaled(c, markFactor(element));
  return c;
}

// Drawing a cell changes the foreground, so this is called again before the grid lines that follow
// one.
void frameColor(Zhandle* element) {
  vekForeground(encode(lookupColor(element, "FRAMECOLOR", Rgb{100, 100, 100})));
}

bool editing(MATRIX_DATA* d, int l, int c) {
  return d->editMode && l == d->lines.focus && c == d->columns.focus;
}

// The last entry in view may be cut by the edge: a column of 60 pixels with 25 of them visible is
// drawn 25 wide.
int drawnSize(const MATRIX_DIM& m, int i) { return i == m.last ? m.lastPart : m.sizes[i]; }

// Sum of sizes from `from` to `to` - 1.
long long span(const MATRIX_DIM& m, int from, int to) {
  long long s = 0;
  for (int i = std::max(from, 0); i < to && i < m.count; ++i) s += m.sizes[i];
  return s;
}

// The sums are made in long long. Limiting them to 2^30 either way leaves room in int for the
// small offsets that the drawing adds.
int toInt(long long v) { return static_cast<int>(std::clamp<long long>(v, -(1 << 30), 1 << 30)); }

// NULL is passed on rather than turned into an empty text, so a missing attribute remains
// recognisable.
const char* copyInto(std::string& buffer, const char* v) {
  if (!v) return nullptr;
  buffer = v;
  return buffer.c_str();
}

// Asks the attributes alone, not the colour callbacks, and falls back to the attribute of the
// whole matrix. The answer lives in the caller's buffer until that is filled again.
const char* cellAttrOrMatrix(Zhandle* element, const char* base, int lin, int col,
                             std::string& buffer) {
  const char* v = ownCellAttr(element, base, lin, col);
  if (!v) v = ZopGetAttribute(element, base);
  return copyInto(buffer, v);
}

void selectFont(const char* value) {
  // A font that ZopMapFont does not know is handed to the canvas as it was written.
  if (!value) return;
  const char* mapped = ZopMapFont(value);
  vekNativeFont(mapped ? mapped : value);
}

void showFocusIfFocused(Zhandle* element) {
  MATRIX_DATA* d = zopMatrixGetData(element);
  if (d && !d->editMode && d->hasFocus && zopMatrixFocusVisible(element))
    zopMatrixDrawFocus(element, d->lines.focus, d->columns.focus, 1);
}

}  // namespace

// Any MARK_MODE other than exactly "NO" darkens marked cells to 0.8; without a value nothing is
// darkened.
float zopMatrixMarkFactor(Zhandle* element) {
  const char* mode = ownOrDefault(element, "MARK_MODE");
  return mode && std::strcmp(mode, "NO") != 0 ? 0.8f : 1.0f;
}

// Column 0 stands for the line titles. The names must be written exactly like this; anything else,
// a missing value included, aligns to the right.
int zopMatrixGetAlignment(Zhandle* element, int col) {
  char name[32];
  std::snprintf(name, sizeof name, "ALIGNMENT%d", col);
  const char* v = ownOrDefault(element, name);
  if (v && std::strcmp(v, "ALEFT") == 0) return ZOP_MAT_ALEFT;
  if (v && std::strcmp(v, "ACENTER") == 0) return ZOP_MAT_ACENTER;
  return ZOP_MAT_ARIGHT;
}

// Colour callbacks run in here and may destroy the matrix, so callers check with gone before they
// draw on.
vekColor zopMatrixSetCellBg(Zhandle* element, int lin, int col, int lookup, int markFactor) {
  return vekForeground(encode(cellBg(element, lin, col, lookup, markFactor)));
}

vekColor zopMatrixSetCellFg(Zhandle* element, int lin, int col, int lookup, int markFactor) {
  return vekForeground(encode(cellFg(element, lin, col, lookup, markFactor)));
}

// A 1 tells the caller that the canvas font was changed and has to be set back with
// zopMatrixSetCanvasFont, or the next cells would be written in it.
int zopMatrixSetCellFont(Zhandle* element, int lin, int col) {
  const char* v = ownCellAttr(element, "FONT", lin, col);
  if (!v) return 0;
  selectFont(v);
  return 1;
}

void zopMatrixSetCanvasFont(Zhandle* element) { selectFont(ZopGetAttribute(element, "FONT")); }

void zopMatrixTextWidth(Zhandle*, const char* text, int* width) {
  *width = 0;
  if (!text) return;
  std::string line;
  // The end of the text is treated like a line break, so the last line is measured too before the
  // loop ends. The widest line counts; the font is whatever the canvas has selected.
  for (const char* p = text;; ++p) {
    if (*p == '\n' || *p == '\0') {
      int w = 0, h = 0;
      if (!line.empty()) vekTextSize(line.c_str(), &w, &h);
      *width = std::max(*width, w);
      line.clear();
      if (!*p) break;
    } else {
      line += *p;
    }
  }
}

const char* zopMatrixGetCellFgColor(Zhandle* element, int lin, int col) {
  // Each of the three getters has a buffer of its own, so a foreground and a background answer can
  // be held side by side. A second call to the same getter overwrites the first answer.
  static std::string buffer;
  return cellAttrOrMatrix(element, "FGCOLOR", lin, col, buffer);
}

const char* zopMatrixGetCellBgColor(Zhandle* element, int lin, int col) {
  static std::string buffer;
  return cellAttrOrMatrix(element, "BGCOLOR", lin, col, buffer);
}

const char* zopMatrixGetCellFont(Zhandle* element, int lin, int col) {
  static std::string buffer;
  return cellAttrOrMatrix(element, "FONT", lin, col, buffer);
}

void zopMatrixSetEditorColors(Zhandle* element) {
  MATRIX_DATA* d = zopMatrixGetData(element);
  if (!d || !d->activeEditor) return;
  int lin = d->lines.focus + 1, col = d->columns.focus + 1;
  ZopStoreAttribute(d->activeEditor, "BGCOLOR", zopMatrixGetCellBgColor(element, lin, col));
  ZopStoreAttribute(d->activeEditor, "FGCOLOR", zopMatrixGetCellFgColor(element, lin, col));
}

bool zopMatrixHasDropArrow(Zhandle* element, int lin, int col) {
  // The arrow appears when DROPCHECK_CB answers ZOP_DEFAULT; any other answer, or no callback,
  // means none.
  Zcallback cb = callbackOf(element, kDropCb);
  return cb && zopCallbackCast<CellCb>(cb)(element, lin, col) == ZOP_DEFAULT;
}

void zopMatrixFillEmpty(Zhandle* element, int x1, int x2, int y1, int y2) {
  MATRIX_DATA* d = zopMatrixGetData(element);
  if (!d || !d->canvas) return;
  Pen pen(d);
  vekForeground(encode(dialogBg(element)));
  pen.box(x1, x2, y1, y2);
}

namespace {
// A title frame: the right and bottom edges in one colour, then the left and top in the other,
// the inside in the title's background.
void drawFrame(Zhandle* element, int x, int y, int w, int y2, int lin, int col, vekColor first,
               vekColor second) {
  MATRIX_DATA* d = zopMatrixGetData(element);
  Pen pen(d);
  int x2 = x + w - 1;
  vekForeground(first);
  pen.line(x2, y, x2, y2);
  pen.line(x, y2, x2, y2);
  // Drawn second, so this colour wins at the two corners that both pairs of edges share.
  vekForeground(second);
  pen.line(x, y, x, y2);
  pen.line(x, y, x2, y);
  // A frame just two pixels wide or high has no inside to fill.
  if (x + 1 <= x2 - 1 && y + 1 <= y2 - 1) {
    zopMatrixSetCellBg(element, lin, col, 0, 1);
    if (gone(element, d)) return;
    pen.box(x + 1, x2 - 1, y + 1, y2 - 1);
  }
}
}  // namespace

void zopMatrixDrawRaised(Zhandle* element, int x, int y, int w, int h, int lin, int col) {
  MATRIX_DATA* d = zopMatrixGetData(element);
  if (!d || !d->canvas || w < 2 || h < 2) return;
  drawFrame(element, x, y, w, y + h - 1, lin, col, vekEncodeColor(kDarkGrey, kDarkGrey, kDarkGrey),
            vekEncodeColor(255, 255, 255));
}

// The colours of the raised frame swapped, with the lower edge one pixel higher: at y 0 and height
// 20 it lies at 18 instead of 19.
void zopMatrixDrawSunken(Zhandle* element, int x, int y, int w, int h, int lin, int col) {
  MATRIX_DATA* d = zopMatrixGetData(element);
  if (!d || !d->canvas || w < 2 || h < 2) return;
  drawFrame(element, x, y, w, y + h - 2, lin, col, vekEncodeColor(255, 255, 255),
            vekEncodeColor(kDarkGrey, kDarkGrey, kDarkGrey));
}

// The text is placed within the full width x1..x2 but clipped at e, the end of the visible part.
// In a column 100 wide with 30 in view, centred text keeps its middle at 50 and is cut at 26, so
// it does not shift while the column scrolls in. lin and col are 1-based, 0 for titles.
void zopMatrixDrawCell(Zhandle* element, int x1, int x2, int y1, int y2, const char* text,
                       int alignment, int e, int kind, int lin, int col) {
  MATRIX_DATA* d = zopMatrixGetData(element);
  if (!d || !d->canvas) return;
  Pen pen(d);
  if (kind == ZOP_MAT_TITLE) {
    zopMatrixSetCellBg(element, lin, col, 0, 1);
    if (gone(element, d)) return;
    // Leaves the outer two pixels to the frame that was drawn before; a title too small for that
    // is not filled.
    if (x1 + 2 <= e - 2 && y1 + 2 <= y2 - 2) pen.box(x1 + 2, e - 2, y1 + 2, y2 - 2);
  } else {
    zopMatrixSetCellBg(element, lin, col, 1, kind == ZOP_MAT_MARKED);
    if (gone(element, d)) return;
    pen.box(x1, x2 - 1, y1, y2);
    // Makes the darkened text colour the current one for DRAW_CB; the text drawing below sets its
    // own colour again.
    if (kind == ZOP_MAT_MARKED) zopMatrixSetCellFg(element, lin, col, 1, 1);
    if (gone(element, d)) return;
  }
  if (Zcallback cb = callbackOf(element, kDrawCb)) {
    // For a title the callback's area stops short of the frame, for a cell it covers the whole
    // background. In both cases it is clipped to that area.
    int bx1 = kind == ZOP_MAT_TITLE ? x1 + 1 : x1, bx2 = kind == ZOP_MAT_TITLE ? e - 1 : x2 - 1;
    int by1 = kind == ZOP_MAT_TITLE ? y1 + 1 : y1, by2 = kind == ZOP_MAT_TITLE ? y2 - 1 : y2;
    pen.clip(bx1, bx2, by1, by2);
    int rc = zopCallbackCast<DrawCb>(cb)(element, lin, col, bx1, bx2, pen.Y(by1), pen.Y(by2));
    if (gone(element, d)) return;
    vekClip(VEK_CLIPOFF);
    // ZOP_DEFAULT means the callback has drawn the content itself; after any other answer the text
    // is drawn as usual.
    if (rc == ZOP_DEFAULT) return;
  }
  if (text && *text) {
    pen.clip(x1 + 4, e - 4, y1, y2);
    // Grey takes precedence over all text colours, FGCOLOR_CB included, when the line, the column
    // or the whole matrix is inactive.
    bool grey = (lin > 0 && lin <= d->lines.allocated && d->lines.inactive[lin - 1]) ||
                (col > 0 && col <= d->columns.allocated && d->columns.inactive[col - 1]) ||
                matrixInactive(element);
    if (grey)
      vekForeground(vekEncodeColor(kDarkGrey, kDarkGrey, kDarkGrey));
    else if (kind == ZOP_MAT_CELL)
      zopMatrixSetCellFg(element, lin, col, 1, 0);
    else if (kind == ZOP_MAT_MARKED)
      zopMatrixSetCellFg(element, lin, col, 1, 1);
    else
      zopMatrixSetCellFg(element, lin, col, 0, 0);
    if (gone(element, d)) return;
    int height, lineHeight, spacing;
    int lines = zopMatrixTextLines(element, text, &height, &lineHeight, &spacing);
    int font = zopMatrixSetCellFont(element, lin, col);
    // The vertical middle, with halves rounded up: y1 0 and y2 19 give 10, y2 18 gives 9.
    int yc = static_cast<int>(std::trunc((y1 + 3 + y2 - 3) / 2.0 + 0.5));
    int x;
    if (alignment == ZOP_MAT_ACENTER) {
      vekTextAlignment(VEK_CENTER);
      x = (x1 + 4 + x2 - 4) / 2;
    } else if (alignment == ZOP_MAT_ALEFT) {
      vekTextAlignment(VEK_WEST);
      x = x1 + 4;
    } else {
      vekTextAlignment(VEK_EAST);
      x = x2 - 4;
    }
    vekBackOpacity(VEK_TRANSPARENT);
    if (lines <= 1) {
      vekText(x, pen.Y(yc), text);
    } else {
      // The middle of the first line. With yc 50, height 44, line height 20 and spacing 4, the
      // lines sit at 38 and 62, evenly around 50. An empty line draws nothing but still takes its
      // space.
      int y = yc - height / 2 + lineHeight / 2;
      std::string line;
      for (const char* p = text;; ++p) {
        if (*p == '\n' || *p == '\0') {
          if (!line.empty()) vekText(x, pen.Y(y), line.c_str());
          line.clear();
          y += lineHeight + spacing;
          if (!*p) break;
        } else {
          line += *p;
        }
      }
    }
    if (font) zopMatrixSetCanvasFont(element);
    vekClip(VEK_CLIPOFF);
  }
  vekFlush();
}

void zopMatrixDrawCorner(Zhandle* element) {
  MATRIX_DATA* d = zopMatrixGetData(element);
  if (!d || !d->canvas) return;
  int tw = d->columns.titleSize, th = d->lines.titleSize;
  if ((d->lines.count == 0 && d->columns.count == 0) || tw <= 0 || th <= 0) return;
  zopMatrixDrawRaised(element, 0, 0, tw, th, 0, 0);
  if (gone(element, d)) return;
  // Asks for the corner title, which is attribute "0:0", or VALUE_CB with line and column 0.
  const char* title = zopMatrixGetCellValue(element, -1, -1);
  if (gone(element, d)) return;
  zopMatrixDrawCell(element, 0, tw, 0, th - 1, title, ZOP_MAT_ACENTER, tw, ZOP_MAT_TITLE, 0, 0);
}

// Answers the y just below the last title drawn, or the start of the range when nothing in it is
// visible. A 0 means there is no canvas or a callback destroyed the matrix.
int zopMatrixDrawLineTitles(Zhandle* element, int l1, int l2) {
  MATRIX_DATA* d = zopMatrixGetData(element);
  if (!d || !d->canvas) return 0;
  const MATRIX_DIM& L = d->lines;
  int tw = d->columns.titleSize;
  l1 = std::max(l1, L.first);
  l2 = std::min(l2, L.last);
  long long y = L.titleSize + span(L, L.first, l1);
  if (l1 > l2 || L.count == 0) return toInt(y);
  Pen pen(d);
  int align = zopMatrixGetAlignment(element, 0);
  for (int l = l1; l <= l2; ++l) {
    // The full height is used even for a line cut off at the bottom, whereas column titles go by
    // the visible part. A height of 0 or less hides the line and its title.
    int h = L.sizes[l];
    if (h <= 0) continue;
    int yy = toInt(y);
    if (tw > 0) {
      if (L.marks[l])
        zopMatrixDrawSunken(element, 0, yy, tw, h, l + 1, 0);
      else
        zopMatrixDrawRaised(element, 0, yy, tw, h, l + 1, 0);
      if (gone(element, d)) return 0;
      const char* title = zopMatrixGetCellValue(element, l, -1);
      if (gone(element, d)) return 0;
      zopMatrixDrawCell(element, 0, tw, yy, yy + h - 1, title, align, tw, ZOP_MAT_TITLE, l + 1, 0);
      if (gone(element, d)) return 0;
      frameColor(element);
      // Goes over the right edge of the title's frame, so the title column is closed off in the
      // frame colour.
      pen.line(tw - 1, yy, tw - 1, yy + h - 1);
    }
    y += h;
  }
  return toInt(y);
}

int zopMatrixDrawColTitles(Zhandle* element, int c1, int c2) {
  MATRIX_DATA* d = zopMatrixGetData(element);
  if (!d || !d->canvas) return 0;
  const MATRIX_DIM& C = d->columns;
  int th = d->lines.titleSize;
  c1 = std::max(c1, C.first);
  c2 = std::min(c2, C.last);
  long long x = C.titleSize + span(C, C.first, c1);
  if (c1 > c2 || C.count == 0) return toInt(x);
  Pen pen(d);
  for (int c = c1; c <= c2; ++c) {
    int w = C.sizes[c];
    if (w <= 0) continue;
    int dw = drawnSize(C, c);
    int xx = toInt(x);
    if (th > 0) {
      const char* title = zopMatrixGetCellValue(element, -1, c);
      if (gone(element, d)) return 0;
      int textWidth = 0;
      zopMatrixTextWidth(element, title, &textWidth);
      if (C.marks[c])
        zopMatrixDrawSunken(element, xx, 0, dw, th, 0, c + 1);
      else
        zopMatrixDrawRaised(element, xx, 0, dw, th, 0, c + 1);
      if (gone(element, d)) return 0;
      // A title that does not fit the visible width less 7 pixels is aligned left, so that its
      // beginning can be read. With 60 pixels in view, a width of 53 is centred and 54 goes left.
      zopMatrixDrawCell(element, xx, xx + w, 0, th - 1, title,
                        textWidth > dw - 7 ? ZOP_MAT_ALEFT : ZOP_MAT_ACENTER, xx + dw,
                        ZOP_MAT_TITLE, 0, c + 1);
      if (gone(element, d)) return 0;
      frameColor(element);
      pen.line(xx, th - 1, xx + dw - 1, th - 1);
    }
    x += dw;
  }
  return toInt(x);
}

// r is the right edge of the cell, t and b its top and bottom. The button takes the pixels r - 20
// to r - 2 and has the background of the corner title.
void zopMatrixDrawDropArrow(Zhandle* element, int r, int t, int b) {
  MATRIX_DATA* d = zopMatrixGetData(element);
  if (!d || !d->canvas) return;
  Pen pen(d);
  zopMatrixSetCellBg(element, 0, 0, 0, 1);
  if (gone(element, d)) return;
  pen.box(r - 20, r - 2, t + 2, b - 2);
  frameColor(element);
  pen.rect(r - 20, r - 2, t + 2, b - 2);
  // With t 0 and b 20 the middle is 10; the tip of the triangle lies at 13 and its upper corners
  // at 9, so it points down. It is filled in the frame colour that is still set.
  int m = (b - 2) - ((b - 2) - (t + 2)) / 2;
  vekBegin(VEK_FILL);
  vekVertex(r - 11, pen.Y(m + 3));
  vekVertex(r - 7, pen.Y(m - 1));
  vekVertex(r - 15, pen.Y(m - 1));
  vekEnd();
}

// Draws the visible part of a block given by 0-based inclusive bounds, so callers may pass lines
// or columns that are partly or wholly out of view. The titles beside the block are drawn first,
// then the empty area, then the cells column by column, with a check for a destroyed matrix after
// each callback.
void zopMatrixDrawCells(Zhandle* element, int l1, int c1, int l2, int c2) {
  MATRIX_DATA* d = zopMatrixGetData(element);
  if (!d || !d->canvas) return;
  const MATRIX_DIM& L = d->lines;
  const MATRIX_DIM& C = d->columns;
  if (L.count == 0 || C.count == 0) return;
  l1 = std::max(l1, L.first);
  c1 = std::max(c1, C.first);
  l2 = std::min(l2, L.last);
  c2 = std::min(c2, C.last);
  if (l1 > l2 || c1 > c2) return;
  Pen pen(d);
  BlockScope scope(element);
  zopMatrixDrawLineTitles(element, l1, l2);
  if (gone(element, d)) return;
  zopMatrixDrawColTitles(element, c1, c2);
  if (gone(element, d)) return;
  int x0 = toInt(C.titleSize + span(C, C.first, c1));
  int y0 = toInt(L.titleSize + span(L, L.first, l1));
  int gridRight = toInt(C.titleSize + span(C, C.first, c2) + drawnSize(C, c2));
  int gridBottom = toInt(L.titleSize + span(L, L.first, l2) + drawnSize(L, l2));
  // When the last column is in the block and ends before the canvas does, the rest is filled,
  // starting at y 0 so that the title row is covered too. The lines below do the same at the
  // bottom.
  if (c2 == C.count - 1 && gridRight <= d->right)
    zopMatrixFillEmpty(element, gridRight, d->right, 0, d->bottom);
  if (l2 == L.count - 1 && gridBottom <= d->bottom)
    zopMatrixFillEmpty(element, 0, d->right, gridBottom, d->bottom);
  frameColor(element);
  // This pixel column holds the right grid line of the column or title before the block, so the
  // block's left border is complete too.
  pen.line(x0 - 1, y0, x0 - 1, gridBottom - 1);
  int x = x0;
  for (int c = c1; c <= c2; ++c) {
    int w = C.sizes[c];
    if (w <= 0) continue;
    // u is the first pixel after the visible part of the column, v the last one inside it, which
    // carries the vertical grid line.
    int u = x + drawnSize(C, c), v = u - 1;
    frameColor(element);
    pen.line(x, y0 - 1, v, y0 - 1);
    int align = zopMatrixGetAlignment(element, c + 1);
    int y = y0;
    for (int l = l1; l <= l2; ++l) {
      int h = L.sizes[l];
      if (h <= 0) continue;
      // The last pixel row of a line belongs to its grid line, so the cell itself is drawn just to
      // B - 1.
      int B = y + h - 1;
      // The cell being edited is left to its editor; its grid lines are still drawn.
      if (!editing(d, l, c)) {
        int kind = d->cells[l][c].mark ? ZOP_MAT_MARKED : ZOP_MAT_CELL;
        const char* text = zopMatrixGetCellValue(element, l, c);
        if (gone(element, d)) return;
        zopMatrixDrawCell(element, x, x + w - 1, y, B - 1, text, align, u, kind, l + 1, c + 1);
        if (gone(element, d)) return;
        // DROPCHECK_CB may destroy the matrix, so its answer is kept and the record checked before
        // the arrow is drawn.
        const bool arrow = zopMatrixHasDropArrow(element, l + 1, c + 1);
        if (gone(element, d)) return;
        if (arrow) zopMatrixDrawDropArrow(element, x + w - 1, y, B);
        if (gone(element, d)) return;
      }
      frameColor(element);
      pen.line(x, B, v, B);
      y += h;
    }
    frameColor(element);
    pen.line(v, y0, v, gridBottom - 1);
    x = u;
  }
  vekFlush();
}

// Part 1 draws the column titles, part 2 the line titles, part 0 both. The corner and the cells
// come with each of them, and zopMatrixDrawCells draws the titles of the visible range once more.
void zopMatrixDraw(Zhandle* element, int part) {
  MATRIX_DATA* d = zopMatrixGetData(element);
  if (!d || !d->canvas || !d->cellsReady) return;
  Pen pen(d);
  BlockScope scope(element);
  const MATRIX_DIM& L = d->lines;
  const MATRIX_DIM& C = d->columns;
  // Without lines or without columns there are no cells to cover the canvas, so it is cleared
  // first, in the background of the parent or, failing that, of the dialog.
  if (L.count == 0 || C.count == 0) {
    Rgb c{};
    Zhandle* parent = ZopGetParent(element);
    const char* bg = parent ? zopAttribGetInherited(parent, "BGCOLOR") : nullptr;
    if (!bg || !zopParseColor(bg, &c.r, &c.g, &c.b)) c = dialogBg(element);
    vekBackground(encode(c));
    vekClear();
  }
  zopMatrixDrawCorner(element);
  if (gone(element, d)) return;
  if (C.count > 0 && L.titleSize > 0 && (part == 0 || part == 1))
    zopMatrixDrawColTitles(element, C.first, C.last);
  if (gone(element, d)) return;
  if (L.count > 0 && C.titleSize > 0 && (part == 0 || part == 2))
    zopMatrixDrawLineTitles(element, L.first, L.last);
  if (gone(element, d)) return;
  if (L.count > 0 && C.count > 0) zopMatrixDrawCells(element, L.first, C.first, L.last, C.last);
  vekFlush();
}

// With draw 0 the frame is erased by drawing it in the cell's background. lin and col are 0-based,
// and a cell without a visible rectangle is skipped.
void zopMatrixDrawFocus(Zhandle* element, int lin, int col, int draw) {
  MATRIX_DATA* d = zopMatrixGetData(element);
  if (!d || !d->canvas || !d->cellsReady) return;
  int x, y, W, H;
  if (!zopMatrixCellRect(element, lin, col, &x, &y, &W, &H)) return;
  // Erasing goes through the place of the dropdown arrow, so the arrow is asked for here and drawn
  // again at the end. It is also drawn again when HIDEFOCUS suppresses the frame.
  bool arrow = !draw && zopMatrixHasDropArrow(element, lin + 1, col + 1);
  if (gone(element, d)) return;
  Pen pen(d);
  const char* hide = ZopGetAttribute(element, "HIDEFOCUS");
  if (zopBooleanText(hide) != 1) {
    bool marked = d->cells[lin][col].mark != 0;
    if (draw)
      zopMatrixSetCellFg(element, lin + 1, col + 1, 1, marked);
    else
      zopMatrixSetCellBg(element, lin + 1, col + 1, 1, 0);
    if (gone(element, d)) return;
    // Two rectangles in the text colour with one in the background colour between them: for x 0
    // and W 50 they span 0 to 48, 1 to 47 and 2 to 46.
    pen.rect(x, x + W - 2, y, y + H - 2);
    pen.rect(x + 2, x + W - 4, y + 2, y + H - 4);
    if (draw) {
      zopMatrixSetCellBg(element, lin + 1, col + 1, 1, marked);
      if (gone(element, d)) return;
      pen.rect(x + 1, x + W - 3, y + 1, y + H - 3);
    }
  }
  if (arrow) zopMatrixDrawDropArrow(element, x + W - 1, y, y + H - 1);
  vekFlush();
}

int zopMatrixRepaint(Zhandle* element, double, double) {
  MATRIX_DATA* d = zopMatrixGetData(element);
  if (!d || d->element != element || !d->canvas || !d->cellsReady) return ZOP_DEFAULT;
  // Comes first because the scroll attributes and the visible range drawn below depend on the
  // canvas size.
  zopMatrixUpdateCanvasSize(element);
  if (gone(element, d)) return ZOP_DEFAULT;
  {
    Pen pen(d);
    // An own attribute serves as a flag: the first repaint removes it and selects the matrix's
    // font on the canvas. Later repaints count on the font still being set, which is why a cell
    // with its own font puts it back.
    if (zopAttribGetLocal(element, "_MATRIX_FIRST_TIME_")) {
      zopAttribSet(element, "_MATRIX_FIRST_TIME_", nullptr);
      zopMatrixSetCanvasFont(element);
    }
    zopMatrixSetScrollAttrs(d, ZOP_MAT_LINES);
    zopMatrixSetScrollAttrs(d, ZOP_MAT_COLS);
    zopMatrixDraw(element, 0);
  }
  if (gone(element, d)) return ZOP_DEFAULT;
  // During editing there is no focus frame; the editor takes on the colours of its cell instead,
  // in case the attributes have changed.
  if (!d->editMode)
    showFocusIfFocused(element);
  else
    zopMatrixSetEditorColors(element);
  return ZOP_DEFAULT;
}

// Here 0 means the title row or column and other numbers are 1-based, while the drawing functions
// count from 0. Positions that are not titles are ignored.
void zopMatrixRedrawTitle(Zhandle* element, int lin, int col) {
  MATRIX_DATA* d = zopMatrixGetData(element);
  if (!d || !zopMatrixCanDraw(element)) return;
  if (col == 0) {
    if (lin == 0)
      zopMatrixDrawCorner(element);
    else if (lin >= 1 && lin <= d->lines.count)
      zopMatrixDrawLineTitles(element, lin - 1, lin - 1);
  } else if (lin == 0 && col >= 1 && col <= d->columns.count) {
    zopMatrixDrawColTitles(element, col - 1, col - 1);
  }
}

void zopMatrixRedrawLine(Zhandle* element, int lin) {
  MATRIX_DATA* d = zopMatrixGetData(element);
  if (!d || !zopMatrixCanDraw(element)) return;
  // The frame may lie in this line, so it is taken away before the cells are drawn and put back
  // afterwards. Either step can run callbacks, hence the checks in between.
  zopMatrixHideFocus(element);
  if (gone(element, d)) return;
  zopMatrixDrawCells(element, lin, d->columns.first, lin, d->columns.last);
  if (gone(element, d)) return;
  zopMatrixShowFocus(element);
}

void zopMatrixRedrawCol(Zhandle* element, int col) {
  MATRIX_DATA* d = zopMatrixGetData(element);
  if (!d || !zopMatrixCanDraw(element)) return;
  zopMatrixHideFocus(element);
  if (gone(element, d)) return;
  zopMatrixDrawCells(element, d->lines.first, col, d->lines.last, col);
  if (gone(element, d)) return;
  zopMatrixShowFocus(element);
}

void zopMatrixSetAlignmentAttr(Zhandle* element, int col) {
  MATRIX_DATA* d = zopMatrixGetData(element);
  if (!d || col < 0 || col > d->columns.count || !zopMatrixCanDraw(element)) return;
  // ALIGNMENT0 concerns the line titles. For the other columns a redraw is needed just when the
  // column is in view.
  if (col == 0)
    zopMatrixDrawLineTitles(element, d->lines.first, d->lines.last);
  else if (col - 1 >= d->columns.first && col - 1 <= d->columns.last)
    zopMatrixRedrawCol(element, col - 1);
}

// A negative lin stands for all lines, so column col is redrawn; a negative col stands for all
// columns, so line lin is. Nothing is drawn while a cell is edited.
void zopMatrixRedrawColorAttr(Zhandle* element, int lin, int col) {
  MATRIX_DATA* d = zopMatrixGetData(element);
  if (!d || d->editMode || !zopMatrixCanDraw(element)) return;
  if (lin < 0) {
    if (col >= 1 && col <= d->columns.count) zopMatrixRedrawCol(element, col - 1);
    return;
  }
  if (col < 0) {
    if (lin >= 1 && lin <= d->lines.count) zopMatrixRedrawLine(element, lin - 1);
    return;
  }
  if (lin > d->lines.count || col > d->columns.count) return;
  if (lin == 0 || col == 0) {
    zopMatrixRedrawTitle(element, lin, col);
    return;
  }
  if (!zopMatrixCellVisible(element, lin - 1, col - 1)) return;
  zopMatrixDrawCells(element, lin - 1, col - 1, lin - 1, col - 1);
  if (gone(element, d)) return;
  // Drawing the cell has painted over the focus frame, so it is drawn again.
  if (d->hasFocus && lin - 1 == d->lines.focus && col - 1 == d->columns.focus)
    zopMatrixDrawFocus(element, lin - 1, col - 1, 1);
}

void zopMatrixSetActiveAttr(Zhandle* element, int number, int dim, const char* value) {
  MATRIX_DATA* d = zopMatrixGetData(element);
  if (!d || !value) return;
  MATRIX_DIM& m = zopMatrixDim(d, dim);
  if (number < 1 || number > m.count || number > m.allocated) return;
  // YES and ON in any case make the entry active, any other text makes it inactive. The flag is
  // stored even when nothing can be drawn yet.
  m.inactive[number - 1] =
      zopStrCaseCompare(value, "YES") == 0 || zopStrCaseCompare(value, "ON") == 0 ? 0 : 1;
  if (!zopMatrixCanDraw(element)) return;
  if (dim == ZOP_MAT_LINES) {
    // zopMatrixDrawCells returns at once when the other dimension is empty, so the title is drawn
    // on its own first.
    zopMatrixDrawLineTitles(element, number - 1, number - 1);
    if (gone(element, d)) return;
    zopMatrixDrawCells(element, number - 1, d->columns.first, number - 1, d->columns.last);
  } else {
    zopMatrixDrawColTitles(element, number - 1, number - 1);
    if (gone(element, d)) return;
    zopMatrixDrawCells(element, d->lines.first, number - 1, d->lines.last, number - 1);
  }
}

void zopMatrixSetRedraw(Zhandle* element, const char* value) {
  MATRIX_DATA* d = zopMatrixGetData(element);
  if (!d || !zopMatrixCanDraw(element)) return;
  char kind = value ? value[0] : '\0';
  int v[2] = {0, 0};
  int n = (kind == 'L' || kind == 'l' || kind == 'C' || kind == 'c')
              ? zopReadInts(value + 1, ":", v)
              : 0;
  if (n == 1) v[1] = v[0];
  if ((kind == 'L' || kind == 'l') && n > 0) {
    zopMatrixDrawCells(element, v[0] - 1, d->columns.first, v[1] - 1, d->columns.last);
  } else if ((kind == 'C' || kind == 'c') && n > 0) {
    zopMatrixDrawCells(element, d->lines.first, v[0] - 1, d->lines.last, v[1] - 1);
  } else {
    zopMatrixDraw(element, 0);
  }
  showFocusIfFocused(element);
}
