// Matrix geometry: sizes from character units, title sizes, the natural size, the visible range,
// cell rectangles and hit tests, and the size attributes WIDTH%d and HEIGHT%d.
#include <win32/user.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "win/zopwinservices.h"
#include "zopattrib.h"
#include "zopclass.h"
#include "zophandle.h"
#include "zopmatrixint.h"
#include "zoprecords.h"

namespace {

// Pixel sizes are kept well inside int.
constexpr double kMaxPixels = 1 << 24;

// Clamping comes before the cast because converting a double outside int's range is undefined
// behaviour. Fractions are cut towards zero and NaN becomes 0.
int saturate(double v) {
  if (std::isnan(v)) return 0;
  return static_cast<int>(std::clamp(std::trunc(v), -kMaxPixels, kMaxPixels));
}

// A width unit is a quarter of the average character width, and 8 pixels are added on top: 40
// units at cw 6 give 60 + 8 = 68. Dividing by 4.0 keeps fractions until saturate cuts them, so 5
// units at cw 7 give 8 + 8 = 16.
int widthUnits(double n, int cw) { return saturate(n / 4.0 * cw) + 8; }
// A height unit is an eighth of the character height, plus 6 pixels: 8 units at ch 16 give 22.
int heightUnits(double n, int ch) { return saturate(n / 8.0 * ch) + 6; }

// A number attribute read as "%d"; 0 when missing or unreadable.
int readNumber(const char* value) {
  int n = 0;
  if (!value || !zopReadInt(value, &n)) return 0;
  return n;
}

// Builds names such as WIDTH3 or HEIGHT0 and looks them up on the element itself, which lets
// callers fall back to WIDTHDEF or HEIGHTDEF when an entry has no size of its own.
const char* ownNumbered(Zhandle* element, const char* prefix, int n) {
  char name[40];
  std::snprintf(name, sizeof name, "%s%d", prefix, n);
  return zopAttribGetLocal(element, name);
}

const char* ownTitle(Zhandle* element, int lin, int col) {
  char name[32];
  std::snprintf(name, sizeof name, "%d:%d", lin, col);
  return zopAttribGetLocal(element, name);
}

}  // namespace

// Anchors the view to the end: the last entry wholly shown at the end of the view.
void zopMatrixAnchorToEnd(MATRIX_DIM& m) {
  // Needs count of at least 1, since sizes[count - 1] is read at once.
  m.last = m.count - 1;
  m.lastPart = m.sizes[m.last];
  long long sum = 0;
  int first = 0;
  // Walks back from the end until the view overflows. With four entries of 20 and 50 visible the
  // sums are 20, 40, 60, so entry 1 no longer fits and first becomes 2. If everything fits, first
  // stays 0.
  for (int i = m.count - 1; i >= 0; --i) {
    sum += m.sizes[i];
    if (sum > m.visible) {
      first = i + 1;
      break;
    }
  }
  if (first > m.count - 1) first = m.count - 1;  // an entry taller than the view
  m.first = first;
  long long shown = 0;
  for (int i = first; i < m.count; ++i) shown += m.sizes[i];
  // Same example: the total of 80 less the 40 shown gives a scroll of 40, the sum of the entries
  // before first.
  m.scroll = m.total - shown;
}

void zopMatrixCharSize(Zhandle* element, int* cw, int* ch) {
  int w = 0, h = 0;
  zopwinGetCharSize(element, &w, &h);
  *cw = std::max(w, 1);
  *ch = std::max(h, 1);
}

int zopMatrixTitleWidth(Zhandle* element) {
  MATRIX_DATA* d = zopMatrixGetData(element);
  if (!d) return 0;
  int cw, ch;
  zopMatrixCharSize(element, &cw, &ch);
  // An own WIDTH0 is tested before the callback, so it gives a title column even to a matrix whose
  // values come from VALUE_CB; otherwise the widest title text decides.
  if (const char* own = zopAttribGetLocal(element, "WIDTH0"))
    return std::max(widthUnits(readNumber(own), cw), 0);
  if (d->valueCb) return 0;
  int widest = 0;
  for (int l = 1; l <= d->lines.count; ++l) {
    const char* title = ownTitle(element, l, 0);
    if (!title || !*title) continue;
    int w = 0;
    zopwinGetTextWidth(element, title, &w);
    widest = std::max(widest, w);
  }
  // No title text at all gives 0, which hides the title column; padding is added only when there
  // is something to show.
  return widest > 0 ? widest + 8 : 0;
}

int zopMatrixTitleHeight(Zhandle* element) {
  MATRIX_DATA* d = zopMatrixGetData(element);
  if (!d) return 0;
  int cw, ch;
  zopMatrixCharSize(element, &cw, &ch);
  if (const char* own = zopAttribGetLocal(element, "HEIGHT0"))
    return std::max(heightUnits(readNumber(own), ch), 0);
  if (d->valueCb) return 0;
  int tallest = 0;
  // Starts at 0 so that the text of the corner cell, "0:0", also counts towards the height.
  for (int c = 0; c <= d->columns.count; ++c) {
    int h = 0, lh, sp;
    zopMatrixTextLines(element, ownTitle(element, 0, c), &h, &lh, &sp);
    tallest = std::max(tallest, h);
  }
  return tallest > 0 ? tallest + 6 : 0;
}

// Works from attributes alone, not from the record's sizes, so it can be called before the cells
// exist. col is 0-based while the attribute number is 1-based.
int zopMatrixColWidth(Zhandle* element, int col) {
  const char* v = ownNumbered(element, "WIDTH", col + 1);
  if (!v) v = ZopGetAttribute(element, "WIDTHDEF");
  int n = readNumber(v);
  int cw, ch;
  zopMatrixCharSize(element, &cw, &ch);
  // Zero, which is also what a missing or unreadable value reads as, hides the column; a negative
  // value selects a default of ten characters.
  if (n == 0) return 0;
  if (n < 0) return cw * 10 + 8;
  return widthUnits(n, cw);
}

int zopMatrixLineHeight(Zhandle* element, int lin) {
  int cw, ch;
  zopMatrixCharSize(element, &cw, &ch);
  const char* v = ownNumbered(element, "HEIGHT", lin + 1);
  if (!v) {
    int h = 0, lh, sp;
    // Without its own HEIGHT, a line grows to fit a title of several text lines: two at ch 16 need
    // 2 * 16 + 3 = 35, plus 6 gives 41. Titles of one line or none leave the choice to HEIGHTDEF.
    if (zopMatrixTextLines(element, ownTitle(element, lin + 1, 0), &h, &lh, &sp) > 1) return h + 6;
    v = ZopGetAttribute(element, "HEIGHTDEF");
  }
  int n = readNumber(v);
  if (n == 0) return 0;
  if (n < 0) return ch + 6;
  return heightUnits(n, ch);
}

// Returns the number of text lines, a trailing newline counting as one more, and 0 with all three
// outputs zeroed for NULL or empty text.
int zopMatrixTextLines(Zhandle* element, const char* text, int* height, int* lineHeight,
                       int* spacing) {
  *height = *lineHeight = *spacing = 0;
  if (!text || !*text) return 0;
  int lines = 1;
  for (const char* p = text; *p; ++p)
    if (*p == '\n') ++lines;
  int cw, ch;
  zopMatrixCharSize(element, &cw, &ch);
  *lineHeight = ch;
  *spacing = 3;
  // The 3 pixels of spacing go between lines only, hence lines - 1. The sum is 64-bit so that a
  // very long text cannot overflow before the cap.
  long long h = static_cast<long long>(lines) * ch + 3LL * (lines - 1);
  *height = static_cast<int>(std::min<long long>(h, static_cast<long long>(kMaxPixels)));
  return lines;
}

// A size that changed without RESIZE_CB (scroll bars shown after mapping) moves the visible
// range too.
void zopMatrixUpdateCanvasSize(Zhandle* element) {
  MATRIX_DATA* d = zopMatrixGetData(element);
  if (!d) return;
  bool changed = false;
  zopMatrixWithCanvas(d, [&] {
    int w = 0, h = 0;
    vekGetCanvasSize(&w, &h, nullptr, nullptr);
    // The comparison has to come before right and bottom are overwritten below.
    changed = w - 1 != d->right || h - 1 != d->bottom;
    d->columns.visible = w - d->columns.titleSize;
    d->lines.visible = h - d->lines.titleSize;
    d->right = w - 1;
    d->bottom = h - 1;
  });
  // The visible range is computed from the entry sizes, so it waits until the cells are ready.
  // Without a canvas the lambda does not run and changed stays false.
  if (changed && d->cellsReady) {
    zopMatrixUpdateLast(element, ZOP_MAT_COLS);
    zopMatrixUpdateLast(element, ZOP_MAT_LINES);
  }
}

int zopMatrixResizeCb(Zhandle* element, int width, int height) {
  MATRIX_DATA* d = zopMatrixGetData(element);
  // The record is also found from the matrix's editors, so the element comparison keeps their
  // resizes from being taken for the matrix's own.
  if (!d || d->element != element || !d->canvas || !d->cellsReady) return ZOP_DEFAULT;
  d->columns.visible = width - d->columns.titleSize;
  d->lines.visible = height - d->lines.titleSize;
  d->right = width - 1;
  d->bottom = height - 1;
  zopMatrixUpdateLast(element, ZOP_MAT_COLS);
  zopMatrixUpdateLast(element, ZOP_MAT_LINES);
  return ZOP_DEFAULT;
}

int zopMatrixSetNaturalSize(Zhandle* element) {
  MATRIX_DATA* d = zopMatrixGetData(element);
  if (!d) return zopClassDefaultSetNaturalSize(element);
  const char* sb = ZopGetAttribute(element, "SCROLLBAR");
  if (!sb) sb = "YES";
  bool both = zopStrCaseCompare(sb, "YES") == 0 || zopStrCaseCompare(sb, "ON") == 0;
  bool vertical = both || zopStrCaseCompare(sb, "VERTICAL") == 0;
  bool horizontal = both || zopStrCaseCompare(sb, "HORIZONTAL") == 0;
  int thickness = vertical || horizontal
                      ? std::max(GetSystemMetrics(SM_CXVSCROLL), GetSystemMetrics(SM_CYHSCROLL))
                      : 0;
  // The title measurements below read the counts and valueCb from the record, so before mapping
  // these are filled from the attributes first.
  if (!d->canvas) {
    d->lines.count = zopMatrixGetCount(element, "NUMLIN");
    d->columns.count = zopMatrixGetCount(element, "NUMCOL");
    Zcallback cb = zopwinCallbackOf(element, "VALUE_CB");
    d->valueCb = cb ? zopCallbackCast<ZopMatrixValueCb>(cb) : nullptr;
  }
  int width = 0, height = 0;
  zopGetSizeAttribute(element, &width, &height);
  // Beyond any window: the sums stop there.
  constexpr long long kLimit = 1 << 20;
  // A size given by the application is kept as it is; only a missing dimension is summed up.
  // Titles of 38, five columns of 68 and a bar of 17 give 38 + 340 + 17 = 395.
  if (width <= 0) {
    long long w = zopMatrixTitleWidth(element);
    int n = zopMatrixGetCount(element, "NUMCOL_VISIBLE");
    for (int c = 0; c < n && w < kLimit; ++c) w += zopMatrixColWidth(element, c);
    // The vertical bar takes up width, and the horizontal one takes up height further down.
    if (vertical) w += thickness;
    width = static_cast<int>(std::min(w, kLimit));
  }
  if (height <= 0) {
    long long h = zopMatrixTitleHeight(element);
    int n = zopMatrixGetCount(element, "NUMLIN_VISIBLE");
    for (int l = 0; l < n && h < kLimit; ++l) h += zopMatrixLineHeight(element, l);
    if (horizontal) h += thickness;
    height = static_cast<int>(std::min(h, kLimit));
  }
  zopSetNaturalWidth(element, width);
  zopSetNaturalHeight(element, height);
  return 0;
}

// Derives last and lastPart from first, visible and sizes. It may also move first, so callers that
// need scroll to match run zopMatrixUpdateScrollPos afterwards.
void zopMatrixUpdateLast(Zhandle* element, int dim) {
  MATRIX_DATA* d = zopMatrixGetData(element);
  if (!d) return;
  MATRIX_DIM& m = zopMatrixDim(d, dim);
  if (m.count <= 0) {
    m.first = m.last = m.lastPart = 0;
    return;
  }
  if (m.first > m.count - 1) m.first = m.count - 1;
  if (m.first < 0) m.first = 0;
  if (m.visible <= 0) {
    m.last = 0;
    m.lastPart = 0;
    return;
  }
  long long sum = 0;
  for (int j = m.first; j < m.count; ++j) {
    // With entries of 20, first 0 and 50 visible, entry 2 reaches the edge: last is 2 and lastPart
    // is 50 - 40 = 10. On an exact fit lastPart is the whole entry.
    if (sum + m.sizes[j] >= m.visible) {
      m.last = j;
      m.lastPart = static_cast<int>(m.visible - sum);
      return;
    }
    sum += m.sizes[j];
  }
  // Reached when the entries from first on do not fill the view; first then moves back so that no
  // more space than necessary stays empty.
  zopMatrixAnchorToEnd(m);
}

void zopMatrixUpdateScrollPos(Zhandle* element, int dim) {
  MATRIX_DATA* d = zopMatrixGetData(element);
  if (!d) return;
  MATRIX_DIM& m = zopMatrixDim(d, dim);
  long long sum = 0;
  for (int i = 0; i < m.first && i < m.count; ++i) sum += m.sizes[i];
  m.scroll = sum;
}

int zopMatrixCellVisible(Zhandle* element, int lin, int col) {
  MATRIX_DATA* d = zopMatrixGetData(element);
  // An empty dimension has first and last both 0, so without the count tests cell (0, 0) would
  // pass as visible.
  if (!d || d->lines.count == 0 || d->columns.count == 0) return 0;
  return lin >= d->lines.first && lin <= d->lines.last && col >= d->columns.first &&
         col <= d->columns.last;
}

// The outputs are set only when 1 is returned. The size is that of the whole cell, even if the
// last visible one is cut off by the canvas edge.
int zopMatrixCellRect(Zhandle* element, int lin, int col, int* x, int* y, int* w, int* h) {
  MATRIX_DATA* d = zopMatrixGetData(element);
  if (!d || !zopMatrixCellVisible(element, lin, col)) return 0;
  long long px = d->columns.titleSize, py = d->lines.titleSize;
  for (int c = d->columns.first; c < col; ++c) px += d->columns.sizes[c];
  for (int l = d->lines.first; l < lin; ++l) py += d->lines.sizes[l];
  *x = static_cast<int>(px);
  *y = static_cast<int>(py);
  *w = d->columns.sizes[col];
  *h = d->lines.sizes[lin];
  return 1;
}

namespace {
// The entry under a pixel offset of one dimension: -1 in the title, -2 beyond the last.
int hitIn(const MATRIX_DIM& m, int p) {
  if (p < m.titleSize) return -1;
  if (m.count == 0) return -2;
  long long edge = m.titleSize;
  for (int j = m.first; j <= m.last && j < m.count; ++j) {
    // The last visible entry reaches only as far as its part inside the canvas.
    edge += j == m.last ? m.lastPart : m.sizes[j];
    if (edge >= p) return j;
  }
  return -2;
}
}  // namespace

int zopMatrixHitTest(Zhandle* element, int x, int y, int* lin, int* col) {
  MATRIX_DATA* d = zopMatrixGetData(element);
  if (!d) return 0;
  int c = hitIn(d->columns, x);
  int l = hitIn(d->lines, y);
  if (c == -2 && l == -2) return 0;
  *lin = l;
  *col = c;
  return 1;
}

void zopMatrixSetSize(Zhandle* element, int index, int pixels, int dim) {
  MATRIX_DATA* d = zopMatrixGetData(element);
  if (!d) return;
  MATRIX_DIM& m = zopMatrixDim(d, dim);
  int part = dim == ZOP_MAT_LINES ? 2 : 1;
  if (pixels < 0) pixels = 0;
  // A negative index means the title. Its size and visible share the canvas, so growing it from 40
  // to 50 takes 10 from visible, and everything has to be redrawn (part 0). A hidden title cannot
  // be resized here.
  if (index < 0) {
    if (m.titleSize <= 0) return;
    pixels = std::min(pixels, std::max(d->right, 0));
    m.visible += m.titleSize - pixels;
    m.titleSize = pixels;
    part = 0;
  } else {
    if (index >= m.count) return;
    pixels = std::min(pixels, std::max(m.visible, 0));
    // The total is adjusted by the difference, so this must run while sizes still holds the old
    // value.
    m.total += pixels - m.sizes[index];
    m.sizes[index] = pixels;
  }
  // The range comes first because it can change first, which the scroll position is then summed up
  // to; the inView test also relies on the new range.
  zopMatrixUpdateLast(element, dim);
  zopMatrixUpdateScrollPos(element, dim);
  bool inView = index < 0 || (index >= m.first && index <= m.last);
  if (!inView || !zopMatrixCanDraw(element)) {
    zopMatrixSetScrollAttrs(d, dim);
    return;
  }
  if (d->editMode) zopMatrixCommitEdit(element);
  zopMatrixHideFocus(element);
  zopMatrixDraw(element, part);
  zopMatrixSetScrollAttrs(d, dim);
  zopMatrixShowFocus(element);
}

void zopMatrixSetSizeAttr(Zhandle* element, int number, int dim) {
  MATRIX_DATA* d = zopMatrixGetData(element);
  if (!d) return;
  MATRIX_DIM& m = zopMatrixDim(d, dim);
  if (number < 0 || number > m.count) return;
  // Number 0 is the title, which becomes index -1 in zopMatrixSetSize. A missing or zero value
  // gives 0 pixels and so hides the entry.
  int n = readNumber(ownNumbered(element, dim == ZOP_MAT_LINES ? "HEIGHT" : "WIDTH", number));
  int cw, ch;
  zopMatrixCharSize(element, &cw, &ch);
  int pixels = 0;
  if (n != 0) pixels = dim == ZOP_MAT_LINES ? heightUnits(n, ch) : widthUnits(n, cw);
  zopMatrixSetSize(element, number - 1, std::max(pixels, 0), dim);
}

char* zopMatrixGetSizeAttr(Zhandle* element, int number, int dim) {
  // The buffer is shared by all matrices, and the next successful call overwrites the text
  // returned.
  static char buffer[16];
  MATRIX_DATA* d = zopMatrixGetData(element);
  if (!d) return nullptr;
  MATRIX_DIM& m = zopMatrixDim(d, dim);
  if (number < 0 || number > m.count) return nullptr;
  int s = number == 0 ? m.titleSize : m.sizes[number - 1];
  int cw, ch;
  zopMatrixCharSize(element, &cw, &ch);
  int units = 0;
  // Inverts widthUnits and heightUnits in integers: 68 pixels at cw 6 give (272 - 32) / 6 = 40. A
  // hidden entry answers 0 without going through the formula.
  if (s != 0) units = dim == ZOP_MAT_LINES ? (8 * s - 48) / ch : (4 * s - 32) / cw;
  std::snprintf(buffer, sizeof buffer, "%d", units);
  return buffer;
}
