// Matrix scrolling: the scroll-bar texts and every move of the view (steps, pages, home, end,
// positions, ORIGIN), with the scroll callbacks and the redrawing of what a move uncovers.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "zopattrib.h"
#include "zopmatrixint.h"
#include "zoprecords.h"

// Each move changes the first visible entry of one dimension, recomputes the last visible entry
// and scroll offset from it, then repaints and rewrites the scroll-bar attributes. The step, page,
// home, end and position operations share one signature and run through zopMatrixMove, which
// checks the matrix data, leaves edit mode and reports a changed view afterwards. Small moves
// shift pixels through zopMatrixScrollArea, while larger ones redraw the whole dimension. The
// shared state is the per-dimension record in MATRIX_DATA, so first, last and lastPart must be up
// to date before anything is painted.
int zopMatrixHomeCount = 0;
int zopMatrixEndCount = 0;

namespace {

// The nearest entry before i (after, step 1) whose size is not 0, or -1 (count).
int nearestShown(const MATRIX_DIM& m, int i, int step) {
  // Starting at i + step lets callers pass -1 with step 1 to find the first shown entry of the
  // whole dimension.
  for (int j = i + step; j >= 0 && j < m.count; j += step)
    if (m.sizes[j] != 0) return j;
  return -1;
}

// lastPart holds how many pixels of the last visible entry fit in the view. The view is at its end
// when the final entry is the last visible one and is not cut: with size 40, a lastPart of 30
// still leaves something to scroll.
bool lastWhollyVisible(const MATRIX_DIM& m) {
  return m.count > 0 && m.last == m.count - 1 && m.lastPart >= m.sizes[m.last];
}

void redrawDim(Zhandle* element, int dim) { zopMatrixDraw(element, dim == ZOP_MAT_LINES ? 2 : 1); }

// Only the index in the given dimension changes; the other one is taken from the current focus.
void setFocusIn(Zhandle* element, int dim, int index) {
  MATRIX_DATA* d = zopMatrixGetData(element);
  if (dim == ZOP_MAT_LINES)
    zopMatrixSetFocusCell(element, index, d->columns.focus);
  else
    zopMatrixSetFocusCell(element, d->lines.focus, index);
}

typedef int (*AppScrollCb)(Zhandle* element, int lin, int col);

// Takes the first line and column saved before the move and stays silent if neither changed, so a
// move that only shifts the focus raises no scroll callback. The callback receives 1-based
// indices.
void reportScroll(Zhandle* element, int firstLin, int firstCol) {
  MATRIX_DATA* d = zopMatrixGetData(element);
  if (!d || (d->lines.first == firstLin && d->columns.first == firstCol)) return;
  if (Zcallback cb = zopMatrixAppCallback(element, "ZOP_MATRIX_APP_SCROLL_CB"))
    zopCallbackCast<AppScrollCb>(cb)(element, d->lines.first + 1, d->columns.first + 1);
}

}  // namespace

// Publishes position and size as fractions of the total: scroll 50, visible 100 and total 200 give
// "0.25000" and "0.50000". An empty dimension gives 0 for both. Call it after the scroll offset
// has been recomputed, since it reads m.scroll as it stands.
void zopMatrixSetScrollAttrs(MATRIX_DATA* d, int dim) {
  if (!d || !d->element) return;
  MATRIX_DIM& m = zopMatrixDim(d, dim);
  double pos = 0, size = 0;
  if (m.total > 0) {
    pos = static_cast<double>(m.scroll) / static_cast<double>(m.total);
    size = static_cast<double>(m.visible) / static_cast<double>(m.total);
  }
  // Quotients beyond 0..1 (a view larger than the grid, sizes shrunk since) mean "all shown".
  float fpos = static_cast<float>(std::clamp(pos, 0.0, 1.0));
  float fsize = static_cast<float>(std::clamp(size, 0.0, 1.0));
  char* posText = dim == ZOP_MAT_LINES ? d->posy : d->posx;
  char* sizeText = dim == ZOP_MAT_LINES ? d->dy : d->dx;
  // The bounds come from posx and dx for both dimensions, so posy and dy must not be smaller than
  // those.
  std::snprintf(posText, sizeof d->posx, "%.5f", fpos);
  std::snprintf(sizeText, sizeof d->dx, "%.5f", fsize);
  ZopSetAttribute(d->element, dim == ZOP_MAT_LINES ? "DY" : "DX", sizeText);
  ZopSetAttribute(d->element, dim == ZOP_MAT_LINES ? "POSY" : "POSX", posText);
}

// The common entry for the move operations, which use the matrix data without a null check and so
// rely on the test made here. The result tells whether the focus changed; a move that only scrolls
// returns 0.
int zopMatrixMove(ZopMatrixMoveOp op, Zhandle* element, int flag, float argument, int dim) {
  MATRIX_DATA* d = zopMatrixGetData(element);
  if (!d || !d->cellsReady || !op) return 0;
  // Saved before edit mode ends, so a scroll or focus change caused by leaving it is also noticed.
  int firstLin = d->lines.first, firstCol = d->columns.first;
  int focusLin = d->lines.focus, focusCol = d->columns.focus;
  zopMatrixEditMode(element, 0);
  op(element, flag, argument, dim);
  // If the element no longer has the same data after the operation, d must not be read again.
  if (zopMatrixGetData(element) != d) return 0;
  bool moved = focusLin != d->lines.focus || focusCol != d->columns.focus;
  reportScroll(element, firstLin, firstCol);
  return moved;
}

// With flag set the focus steps back, and the view follows only when the new focus would lie
// before the first visible entry. With first 3 and focus 5 the focus goes to 4 and nothing
// scrolls; with focus 3 both go to 2. Without flag only the view moves.
void zopMatrixStepBack(Zhandle* element, int flag, float, int dim) {
  MATRIX_DATA* d = zopMatrixGetData(element);
  MATRIX_DIM& m = zopMatrixDim(d, dim);
  if (m.count == 0) return;
  int a = m.first;
  int b = nearestShown(m, a, -1);
  int i = nearestShown(m, m.focus, -1);
  if (flag && i >= a) {
    zopMatrixHideFocus(element);
    setFocusIn(element, dim, i);
    zopMatrixShowFocus(element);
    return;
  }
  if (b < 0) return;
  zopMatrixHideFocus(element);
  // Entries of size 0 are stepped over but still counted: going from first 3 to first 1 across a
  // hidden 2 passes a count of 2, and the hidden one adds no pixels. The new first must be set
  // before last and the scroll offset are recomputed, and all of them before the area is painted.
  m.first = b;
  zopMatrixUpdateLast(element, dim);
  zopMatrixUpdateScrollPos(element, dim);
  zopMatrixScrollArea(element,
                      dim == ZOP_MAT_LINES ? ZOP_MAT_SCROLL_LINES_BACK : ZOP_MAT_SCROLL_COLS_BACK,
                      a, a - b);
  if (flag) setFocusIn(element, dim, b);
  zopMatrixShowFocus(element);
  zopMatrixSetScrollAttrs(d, dim);
}

// Brings a cut last entry fully into view by dropping entries at the start, and returns how many
// were dropped. With a view of 100 and sizes of 40, entry 2 shows 20 pixels; dropping entry 0
// leaves 80 pixels for entries 1 and 2. It returns 0 when the last entry is already whole. Callers
// refresh the scroll attributes themselves.
int zopMatrixScrollForward(Zhandle* element, int dim) {
  MATRIX_DATA* d = zopMatrixGetData(element);
  MATRIX_DIM& m = zopMatrixDim(d, dim);
  if (m.count == 0 || m.visible <= 0) return 0;
  int target = m.last;
  int advanced = 0;
  // The loop also ends when a later entry becomes the last one, as the target is then whole, and
  // when the target is itself first, because an entry larger than the view can never fit.
  while (m.last == target && m.lastPart < m.sizes[target] && m.first < target) {
    ++m.first;
    ++advanced;
    zopMatrixUpdateLast(element, dim);
  }
  zopMatrixUpdateScrollPos(element, dim);
  if (advanced > 0)
    zopMatrixScrollArea(
        element, dim == ZOP_MAT_LINES ? ZOP_MAT_SCROLL_LINES_FORWARD : ZOP_MAT_SCROLL_COLS_FORWARD,
        target, advanced);
  return advanced;
}

// With flag set the focus moves to the next shown entry, scrolling only if that entry is outside
// the view or cut. Without flag the view advances by one shown entry, unless its end is already
// visible.
void zopMatrixStepForward(Zhandle* element, int flag, float, int dim) {
  MATRIX_DATA* d = zopMatrixGetData(element);
  MATRIX_DIM& m = zopMatrixDim(d, dim);
  if (m.count == 0) return;
  if (flag) {
    int target = m.focus;
    // A focused entry that is cut at the edge becomes its own target: this step reveals the rest
    // of it and the focus moves on with the next one.
    bool partlyLast = m.focus == m.last && m.lastPart < m.sizes[m.last];
    if (!partlyLast) {
      target = nearestShown(m, m.focus, 1);
      if (target < 0) return;
      bool mustScroll = target > m.last || (target == m.last && m.lastPart < m.sizes[target]);
      if (!mustScroll) {
        zopMatrixHideFocus(element);
        setFocusIn(element, dim, target);
        zopMatrixShowFocus(element);
        return;
      }
    }
    zopMatrixHideFocus(element);
    // Scroll until the target is wholly visible, never past it.
    int guard = m.count;
    while (guard-- > 0 && m.first < target &&
           (target > m.last || (target == m.last && m.lastPart < m.sizes[target]))) {
      int oldLast = m.last;
      int before = m.first;
      // A result of 0 here usually means the last entry is whole and the target lies beyond it, so
      // the view is pushed on by one shown entry. With a view of 100, sizes of 50 and first 0,
      // target 2 is reached by making 1 the first.
      if (zopMatrixScrollForward(element, dim) == 0) {
        int next = nearestShown(m, m.first, 1);
        if (next < 0 || next > target) break;
        m.first = next;
        zopMatrixUpdateLast(element, dim);
        zopMatrixUpdateScrollPos(element, dim);
        zopMatrixScrollArea(
            element,
            dim == ZOP_MAT_LINES ? ZOP_MAT_SCROLL_LINES_FORWARD : ZOP_MAT_SCROLL_COLS_FORWARD,
            oldLast, m.first - before);
      }
      // Stops when recomputing the last entry left first where it was, since further rounds would
      // bring no progress.
      if (m.first == before) break;
    }
    setFocusIn(element, dim, target);
    zopMatrixShowFocus(element);
    zopMatrixSetScrollAttrs(d, dim);
    return;
  }
  if (lastWhollyVisible(m)) return;
  int next = nearestShown(m, m.first, 1);
  if (next < 0) return;
  // The old last entry tells the repaint where fresh drawing starts, as it may have been cut
  // before the move.
  int oldLast = m.last, oldFirst = m.first;
  m.first = next;
  zopMatrixUpdateLast(element, dim);
  zopMatrixUpdateScrollPos(element, dim);
  zopMatrixHideFocus(element);
  zopMatrixScrollArea(
      element, dim == ZOP_MAT_LINES ? ZOP_MAT_SCROLL_LINES_FORWARD : ZOP_MAT_SCROLL_COLS_FORWARD,
      oldLast, m.first - oldFirst);
  zopMatrixShowFocus(element);
  zopMatrixSetScrollAttrs(d, dim);
}

// Walks back over as many whole entries as fit in one view height or width. With visible 100,
// sizes of 40 and first 5, two entries fit and first becomes 3.
void zopMatrixPageBack(Zhandle* element, int flag, float, int dim) {
  MATRIX_DATA* d = zopMatrixGetData(element);
  MATRIX_DIM& m = zopMatrixDim(d, dim);
  if (m.count == 0) return;
  int b = m.first;
  if (b > 0) {
    long long remaining = m.visible;
    while (remaining > 0 && m.first > 0) {
      remaining -= m.sizes[m.first - 1];
      if (remaining < 0) break;
      --m.first;
    }
    if (m.first == b) --m.first;  // an entry taller than the view: one step at least
    zopMatrixUpdateLast(element, dim);
    zopMatrixUpdateScrollPos(element, dim);
    zopMatrixHideFocus(element);
    redrawDim(element, dim);
    // The focus moves by the same number of entries as the view, so it keeps its place in it, but
    // not below 0. When the view already starts at 0, the branch below sends the focus to entry 0
    // instead.
    if (flag) setFocusIn(element, dim, std::max(m.focus - (b - m.first), 0));
    zopMatrixShowFocus(element);
    zopMatrixSetScrollAttrs(d, dim);
  } else if (flag) {
    zopMatrixMoveFocus(element, dim == ZOP_MAT_LINES ? 0 : d->lines.focus,
                       dim == ZOP_MAT_LINES ? d->columns.focus : 0);
  }
}

void zopMatrixPageForward(Zhandle* element, int flag, float, int dim) {
  MATRIX_DATA* d = zopMatrixGetData(element);
  MATRIX_DIM& m = zopMatrixDim(d, dim);
  if (m.count == 0) return;
  if (lastWhollyVisible(m)) {
    if (flag)
      zopMatrixMoveFocus(element, dim == ZOP_MAT_LINES ? m.count - 1 : d->lines.focus,
                         dim == ZOP_MAT_LINES ? d->columns.focus : m.count - 1);
    return;
  }
  zopMatrixHideFocus(element);
  int b = m.first;
  // A last entry that was cut becomes the first of the new page, so its hidden part is not
  // skipped; a whole one is left behind. With last 4 this gives first 4 if it was cut and 5 if
  // not.
  m.first = m.lastPart >= m.sizes[m.last] && m.last < m.count - 1 ? m.last + 1 : m.last;
  if (m.first == b && m.first < m.count - 1) ++m.first;  // always some progress
  zopMatrixUpdateLast(element, dim);
  zopMatrixUpdateScrollPos(element, dim);
  redrawDim(element, dim);
  // Uses first as it stands after the recomputation, so the focus follows the distance really
  // moved, and is held at the final entry.
  if (flag) setFocusIn(element, dim, std::min(m.focus + (m.first - b), m.count - 1));
  zopMatrixShowFocus(element);
  zopMatrixSetScrollAttrs(d, dim);
}

void zopMatrixHome(Zhandle* element, int, float, int) {
  MATRIX_DATA* d = zopMatrixGetData(element);
  MATRIX_DIM& L = d->lines;
  MATRIX_DIM& C = d->columns;
  if (L.count == 0 || C.count == 0) return;
  // The count selects how far home goes: 0 to the first column of the current line, 1 to the first
  // visible line, 2 to the top of the grid. It is only read here, and other values do nothing.
  switch (zopMatrixHomeCount) {
    case 0:
      if (C.focus != 0) {
        zopMatrixHideFocus(element);
        // A view that already starts at column 0 needs no redraw, only the focus moves.
        if (C.first != 0) {
          int f = nearestShown(C, -1, 1);
          C.first = f < 0 ? 0 : f;
          zopMatrixUpdateLast(element, ZOP_MAT_COLS);
          zopMatrixUpdateScrollPos(element, ZOP_MAT_COLS);
          redrawDim(element, ZOP_MAT_COLS);
          zopMatrixSetScrollAttrs(d, ZOP_MAT_COLS);
        }
        zopMatrixPlaceFocus(element, L.focus, C.first);
      }
      break;
    case 1:
      if (L.focus != L.first) zopMatrixMoveFocus(element, L.first, C.first);
      break;
    case 2:
      if (L.focus != 0) {
        zopMatrixHideFocus(element);
        int f = nearestShown(L, -1, 1);
        L.first = f < 0 ? 0 : f;
        zopMatrixUpdateLast(element, ZOP_MAT_LINES);
        zopMatrixUpdateScrollPos(element, ZOP_MAT_LINES);
        redrawDim(element, ZOP_MAT_LINES);
        zopMatrixPlaceFocus(element, 0, C.first);
        zopMatrixSetScrollAttrs(d, ZOP_MAT_LINES);
      }
      break;
    default:
      break;
  }
}

namespace {
// Makes the last shown entry the last visible one, anchored to the end.
void anchorLast(Zhandle* element, int dim) {
  MATRIX_DATA* d = zopMatrixGetData(element);
  MATRIX_DIM& m = zopMatrixDim(d, dim);
  if (m.count == 0) return;
  zopMatrixAnchorToEnd(m);
  zopMatrixUpdateLast(element, dim);
}
}  // namespace

void zopMatrixEnd(Zhandle* element, int, float, int) {
  MATRIX_DATA* d = zopMatrixGetData(element);
  MATRIX_DIM& L = d->lines;
  MATRIX_DIM& C = d->columns;
  if (L.count == 0 || C.count == 0) return;
  // Mirrors the home stages: 0 goes to the last column, 1 to the last visible line, 2 to the last
  // line of the grid.
  switch (zopMatrixEndCount) {
    case 0:
      if (C.focus != C.count - 1) {
        zopMatrixHideFocus(element);
        if (!lastWhollyVisible(C)) {
          anchorLast(element, ZOP_MAT_COLS);
          redrawDim(element, ZOP_MAT_COLS);
          zopMatrixSetScrollAttrs(d, ZOP_MAT_COLS);
        }
        zopMatrixPlaceFocus(element, L.focus, C.last);
      }
      break;
    case 1:
      if (!(L.focus == L.last && L.lastPart >= L.sizes[L.last])) {
        zopMatrixHideFocus(element);
        int target = L.last;
        if (L.lastPart < L.sizes[L.last]) zopMatrixScrollForward(element, ZOP_MAT_LINES);
        zopMatrixPlaceFocus(element, target, C.focus);
        zopMatrixSetScrollAttrs(d, ZOP_MAT_LINES);
      }
      break;
    case 2:
      if (L.focus != L.count - 1) {
        zopMatrixHideFocus(element);
        anchorLast(element, ZOP_MAT_LINES);
        redrawDim(element, ZOP_MAT_LINES);
        zopMatrixPlaceFocus(element, L.count - 1, C.focus);
        zopMatrixSetScrollAttrs(d, ZOP_MAT_LINES);
      }
      break;
    default:
      break;
  }
}

// Turns a pixel offset into a first entry by rounding to the nearer boundary, with ties going
// forward. With sizes of 40, target 50 gives first 1 and scroll 40, while 65 gives first 2 and
// scroll 80. The result can equal m.count, so zopMatrixUpdateLast must run before first is used as
// an index.
void zopMatrixSetFirstByPos(Zhandle* element, long long target, int dim) {
  MATRIX_DATA* d = zopMatrixGetData(element);
  MATRIX_DIM& m = zopMatrixDim(d, dim);
  long long e = 0;
  for (int i = 0; i < m.count; ++i) {
    e += m.sizes[i];
    if (e > target) {
      long long start = e - m.sizes[i];
      if (target - start < e - target) {
        m.scroll = start;
        m.first = i;
      } else {
        m.scroll = e;
        m.first = i + 1;
      }
      return;
    }
  }
  m.first = m.count;  // at or beyond the end: the recomputation anchors the view
}

void zopMatrixScrollTo(Zhandle* element, int, float position, int dim) {
  MATRIX_DATA* d = zopMatrixGetData(element);
  MATRIX_DIM& m = zopMatrixDim(d, dim);
  if (m.count == 0) return;
  float p = std::isnan(position) ? 0.0f : std::clamp(position, 0.0f, 1.0f);
  float size = ZopGetFloat(element, dim == ZOP_MAT_LINES ? "DY" : "DX");
  if (std::isnan(size)) size = 0;
  // Adding 0.5 before truncating rounds to the nearest pixel; the product is taken in double to
  // keep precision for large totals.
  long long target = static_cast<long long>(std::trunc(static_cast<double>(m.total) * p + 0.5));
  zopMatrixHideFocus(element);
  zopMatrixSetFirstByPos(element, target, dim);
  zopMatrixUpdateLast(element, dim);
  // When position plus size reaches the end, rounding to an entry boundary may still leave the
  // final entry cut, so the view advances until it is whole. The tolerance absorbs rounding in the
  // attribute texts: 0.66666 plus 0.33333 is 0.99999, not 1.
  if (p + size >= 0.9995f && m.visible > 0) {
    while (!lastWhollyVisible(m) && m.first < m.count - 1) {
      ++m.first;
      zopMatrixUpdateLast(element, dim);
    }
  }
  zopMatrixUpdateScrollPos(element, dim);
  redrawDim(element, dim);
  zopMatrixShowFocus(element);
  zopMatrixSetScrollAttrs(d, dim);
}

// Maps the scroll-bar operation to a move and a dimension. The position comes from POSX or POSY,
// not from the float arguments, and matters only to zopMatrixScrollTo. Unknown operations are
// ignored.
int zopMatrixScrollCb(Zhandle* element, int operation, float, float) {
  MATRIX_DATA* d = zopMatrixGetData(element);
  if (!d || d->element != element || !d->canvas || !d->cellsReady) return ZOP_DEFAULT;
  float posx = ZopGetFloat(element, "POSX"), posy = ZopGetFloat(element, "POSY");
  struct Op {
    ZopMatrixMoveOp op;
    int dim;
  };
  Op op{nullptr, 0};
  float argument = 0;
  switch (operation) {
    case 1:
      op = {zopMatrixStepBack, ZOP_MAT_LINES};
      break;
    case 2:
      op = {zopMatrixStepForward, ZOP_MAT_LINES};
      break;
    case 3:
      op = {zopMatrixPageBack, ZOP_MAT_LINES};
      break;
    case 4:
      op = {zopMatrixPageForward, ZOP_MAT_LINES};
      break;
    case 5:
    case 12:
      op = {zopMatrixScrollTo, ZOP_MAT_LINES};
      argument = posy;
      break;
    case 6:
      op = {zopMatrixPageBack, ZOP_MAT_COLS};
      break;
    case 7:
      op = {zopMatrixPageForward, ZOP_MAT_COLS};
      break;
    case 8:
      op = {zopMatrixStepBack, ZOP_MAT_COLS};
      break;
    case 9:
      op = {zopMatrixStepForward, ZOP_MAT_COLS};
      break;
    case 10:
    case 11:
      op = {zopMatrixScrollTo, ZOP_MAT_COLS};
      argument = posx;
      break;
    default:
      return ZOP_DEFAULT;
  }
  // Flag 0 means scroll-bar moves scroll the view and leave the focus on its cell, even if that
  // cell goes out of sight.
  zopMatrixMove(op.op, element, 0, argument, op.dim);
  return ZOP_DEFAULT;
}

// Scrolls when the given cell lies in the last visible column or line and that one is cut; other
// cells cause no move. It does not pass through zopMatrixMove, so it reports the scroll itself,
// once for both dimensions.
void zopMatrixRevealFocus(Zhandle* element, int lin, int col) {
  MATRIX_DATA* d = zopMatrixGetData(element);
  if (!d) return;
  int firstLin = d->lines.first, firstCol = d->columns.first;
  MATRIX_DIM& C = d->columns;
  if (col == C.last && C.count > 0 && C.lastPart < C.sizes[col]) {
    zopMatrixScrollForward(element, ZOP_MAT_COLS);
    zopMatrixSetScrollAttrs(d, ZOP_MAT_COLS);
  }
  MATRIX_DIM& L = d->lines;
  if (lin == L.last && L.count > 0 && L.lastPart < L.sizes[lin]) {
    zopMatrixScrollForward(element, ZOP_MAT_LINES);
    zopMatrixSetScrollAttrs(d, ZOP_MAT_LINES);
  }
  reportScroll(element, firstLin, firstCol);
}

// The pixels of the entries that stay are moved; the entries exposed, and the new last visible
// one (cut by the canvas edge), are drawn again. Coordinates here are top-down; the drawing
// library's y is bottom - y.
void zopMatrixScrollArea(Zhandle* element, int kind, int index, int count) {
  MATRIX_DATA* d = zopMatrixGetData(element);
  if (!d || !d->canvas || !zopMatrixCanDraw(element)) return;
  MATRIX_DIM& L = d->lines;
  MATRIX_DIM& C = d->columns;
  if (L.count == 0 || C.count == 0 || count <= 0) return;
  int tw = C.titleSize, th = L.titleSize;
  zopMatrixWithCanvas(d, [&] {
    switch (kind) {
      case ZOP_MAT_SCROLL_COLS_BACK: {
        long long w = 0;
        int shownEnd = std::min(C.first + count, C.last + 1);
        for (int c = C.first; c < C.first + count && c < C.count; ++c) w += C.sizes[c];
        // Pixels can be reused only if the exposed columns leave room for old ones. With title
        // width 30, right edge 299 and w 50, the strip 30 to 249 moves to 80 to 299. The line
        // titles left of tw stay in place.
        if (tw < d->right - w) {
          vekScrollArea(tw, static_cast<int>(d->right - w), 0, d->bottom, static_cast<int>(w), 0);
          zopMatrixDrawCells(element, L.first, C.first, L.last, shownEnd - 1);
          zopMatrixDrawCells(element, L.first, C.last, L.last, C.last);
        } else {
          zopMatrixDraw(element, 1);
        }
        break;
      }
      case ZOP_MAT_SCROLL_COLS_FORWARD: {
        long long gone = 0;
        for (int c = std::max(C.first - count, 0); c < C.first; ++c) gone += C.sizes[c];
        if (tw + gone < d->right) {
          vekScrollArea(static_cast<int>(tw + gone), d->right, 0, d->bottom,
                        -static_cast<int>(gone), 0);
          // Starts at the former last column because it may have been cut, and its moved pixels
          // are then incomplete. With first 2, index 4 and last 6, columns 4 to 6 are drawn.
          zopMatrixDrawCells(element, L.first, std::max(index, C.first), L.last, C.last);
        } else {
          zopMatrixDraw(element, 1);
        }
        break;
      }
      case ZOP_MAT_SCROLL_LINES_BACK: {
        long long h = 0;
        int shownEnd = std::min(L.first + count, L.last + 1);
        for (int l = L.first; l < L.first + count && l < L.count; ++l) h += L.sizes[l];
        if (h < d->bottom - th) {
          int hh = static_cast<int>(h);
          // The y axis points up here, so a negative shift moves lines down the screen. With
          // bottom 299, title height 20 and h 40, the rows 40 to 279 move to 0 to 239, freeing the
          // band just below the titles.
          vekScrollArea(0, d->right, hh, d->bottom - th, 0, -hh);
          zopMatrixDrawCells(element, L.first, C.first, shownEnd - 1, C.last);
          zopMatrixDrawCells(element, L.last, C.first, L.last, C.last);
        } else {
          zopMatrixDraw(element, 2);
        }
        break;
      }
      case ZOP_MAT_SCROLL_LINES_FORWARD: {
        long long gone = 0;
        for (int l = std::max(L.first - count, 0); l < L.first; ++l) gone += L.sizes[l];
        if (th + gone < d->bottom) {
          int g = static_cast<int>(gone);
          // The opposite shift: with the same sizes and g 40, the rows 0 to 239 move to 40 to 279,
          // and the freed band is at the bottom.
          vekScrollArea(0, d->right, 0, d->bottom - th - g, 0, g);
          zopMatrixDrawCells(element, std::max(index, L.first), C.first, L.last, C.last);
        } else {
          zopMatrixDraw(element, 2);
        }
        break;
      }
      default:
        zopMatrixDraw(element, 0);
        break;
    }
    vekFlush();
  });
}

// Accepts "line:column" with 1-based numbers, where a star on one side keeps that dimension: "5:*"
// changes only the line. Text that fails to parse, including "*:*", and indices out of range are
// dropped before any state changes. No scroll callback is raised from here.
void zopMatrixSetOrigin(Zhandle* element, const char* value) {
  MATRIX_DATA* d = zopMatrixGetData(element);
  if (!d || !value) return;
  MATRIX_DIM& L = d->lines;
  MATRIX_DIM& C = d->columns;
  int lin = L.first + 1, col = C.first + 1;
  int v[2] = {0, 0};
  if (value[0] == '*' && value[1] == ':') {
    if (!zopReadIntAt(value + 2, 10, &col)) return;
  } else {
    const char* rest = zopReadIntAt(value, 10, &v[0]);
    if (!rest || *rest != ':') return;
    lin = v[0];
    if (rest[1] != '*' && !zopReadIntAt(rest + 1, 10, &col)) return;
  }
  if (lin < 1 || lin > L.count || col < 1 || col > C.count) return;
  int oldLin = L.first, oldCol = C.first, oldLastLin = L.last, oldLastCol = C.last;
  L.first = lin - 1;
  C.first = col - 1;
  zopMatrixUpdateLast(element, ZOP_MAT_LINES);
  zopMatrixUpdateLast(element, ZOP_MAT_COLS);
  zopMatrixUpdateScrollPos(element, ZOP_MAT_LINES);
  zopMatrixUpdateScrollPos(element, ZOP_MAT_COLS);
  // Measured after the recomputation, which may settle on another first entry than the one
  // requested.
  int dl = L.first - oldLin, dc = C.first - oldCol;
  if (dl == 0 && dc == 0) return;
  if (zopMatrixCanDraw(element)) {
    zopMatrixHideFocus(element);
    // Moving pixels is used only for a single step in one dimension; a longer or diagonal move
    // redraws everything.
    if (dl == 0 && (dc == 1 || dc == -1))
      zopMatrixScrollArea(element, dc > 0 ? ZOP_MAT_SCROLL_COLS_FORWARD : ZOP_MAT_SCROLL_COLS_BACK,
                          dc > 0 ? oldLastCol : oldCol, 1);
    else if (dc == 0 && (dl == 1 || dl == -1))
      zopMatrixScrollArea(element,
                          dl > 0 ? ZOP_MAT_SCROLL_LINES_FORWARD : ZOP_MAT_SCROLL_LINES_BACK,
                          dl > 0 ? oldLastLin : oldLin, 1);
    else
      zopMatrixDraw(element, 0);
    zopMatrixShowFocus(element);
  }
  zopMatrixSetScrollAttrs(d, ZOP_MAT_LINES);
  zopMatrixSetScrollAttrs(d, ZOP_MAT_COLS);
}

// Returns the same 1-based form that zopMatrixSetOrigin reads, "1:1" for an unscrolled view. The
// buffer is static: the next call for any element overwrites it, and the caller must not free it.
char* zopMatrixGetOrigin(Zhandle* element) {
  static char buffer[32];
  MATRIX_DATA* d = zopMatrixGetData(element);
  if (!d) return nullptr;
  std::snprintf(buffer, sizeof buffer, "%d:%d", d->lines.first + 1, d->columns.first + 1);
  return buffer;
}
