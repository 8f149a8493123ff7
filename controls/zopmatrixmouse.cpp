// Matrix mouse: clicks and double clicks move the focus, mark cells, lines or columns by
// MARK_MODE, MULTIPLE and AREA, shift-clicks and drags extend the marked range from the focus
// cell; in the title line a column's right edge is dragged to resize it, with an XOR line while
// dragging and the resize cursor over the edges.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "zopattrib.h"
#include "zopclass.h"
#include "zopmatrixinput.h"
#include "zoprecords.h"

// Follows the left button through press, motion and release, and reports clicks and moves to the
// application. A press first tries to take hold of a column edge; failing that, markDecision
// settles which gesture and modifiers apply, and the press becomes a click or an extension of the
// range. Motion then drags the range while buttonDown is set, moves the resize line while resizing
// is set, or else updates the cursor. The focus cell is the fixed end of a range, with
// lastMarkedLine and lastMarkedCol as its moving end. Release ends the gesture and applies a new
// column width.
typedef int (*ClickCb)(Zhandle* element, int lin, int col, const char* status);
typedef int (*MouseMoveCb)(Zhandle* element, int lin, int col);

namespace {

bool multipleMarks(Zhandle* e) {
  const char* value = ZopGetAttribute(e, "MULTIPLE");
  return value && zopBooleanText(value) != 0;
}

// A missing attribute means no resizing, while any value other than exactly "NO" allows it.
bool resizable(Zhandle* e) {
  const char* value = ZopGetAttribute(e, "RESIZEMATRIX");
  return value && std::strcmp(value, "NO") != 0;
}

// The line and column under (x, y), 1-based for the callbacks: -1 for a point beyond both the
// last line and the last column.
void callbackCell(Zhandle* e, int x, int y, int* lin, int* col) {
  *lin = *col = -2;
  // The hit test counts from 0 with -1 for a title and -2 for beyond the end, so adding 1 gives 0
  // for a title and 1 for the first cell. The starting -2 also covers a point for which it writes
  // nothing.
  zopMatrixHitTest(e, x, y, lin, col);
  *lin += 1;
  *col += 1;
}

// The gesture just ended is kept as the previous one, because a later shift press on a title may
// extend it just when it is of the same kind.
void finishGesture(MATRIX_DATA* d) {
  d->prevLineGesture = d->lineGesture;
  d->prevColGesture = d->colGesture;
  d->lineGesture = d->colGesture = 0;
}

// Which marking a press does; may move a title press onto the first visible cell and clear the
// modifier flags. Answers the mark mode in effect (0 none).
int markDecision(Zhandle* e, MATRIX_DATA* d, int* lin, int* col, bool* shift, bool* ctrl,
                 bool* dbl) {
  int m = zopMatrixGetMarkMode(e);
  bool multiple = multipleMarks(e);
  const char* area = ZopGetAttribute(e, "AREA");
  bool continuous = area && std::strcmp(area, "CONTINUOUS") == 0;
  // A press on a title has no cell of its own, so the first visible line stands in for it and a
  // double click there counts as a single one. It selects a whole column if the mode marks
  // columns, or marks cells with MULTIPLE on.
  if (*lin == -1) {
    *lin = d->lines.first;
    *dbl = false;
    if (m == ZOP_MAT_MARK_COL || m == ZOP_MAT_MARK_LINCOL || (m == ZOP_MAT_MARK_CELL && multiple))
      d->colGesture = 1;
  } else if (*col == -1) {
    *col = d->columns.first;
    *dbl = false;
    if (m == ZOP_MAT_MARK_LIN || m == ZOP_MAT_MARK_LINCOL || (m == ZOP_MAT_MARK_CELL && multiple))
      d->lineGesture = 1;
  }
  // Shift extends an earlier selection. If the last gesture was not of the same kind there is
  // nothing of that kind to extend, so the whole-line or whole-column gesture is dropped.
  if (*shift) {
    if (d->lineGesture && !d->prevLineGesture) d->lineGesture = 0;
    if (d->colGesture && !d->prevColGesture) d->colGesture = 0;
  }
  // In the line and column modes marking starts from a title. A press on an ordinary cell then
  // just moves the focus.
  if ((m == ZOP_MAT_MARK_LIN && !d->lineGesture) || (m == ZOP_MAT_MARK_COL && !d->colGesture) ||
      (m == ZOP_MAT_MARK_LINCOL && !d->lineGesture && !d->colGesture))
    m = ZOP_MAT_MARK_NO;
  if (m == ZOP_MAT_MARK_LINCOL) {
    // Changing from lines to columns or back starts afresh: without the modifiers the press
    // becomes a plain click, which clears the old marks first.
    if ((d->colGesture && d->lastSelectionKind == 2) || (d->lineGesture && d->lastSelectionKind == 3))
      *ctrl = *shift = false;
    // zopMatrixGetMarked reads this to choose between the "L" and "C" forms.
    d->lastSelectionKind = d->colGesture ? 3 : 2;
  }
  if (!multiple || m == ZOP_MAT_MARK_NO) *ctrl = *shift = false;
  // Ctrl would leave gaps between marks, so a continuous area ignores it but still lets shift
  // extend the range.
  if (continuous) *ctrl = false;
  return m;
}

// Lines i..j (either order), clamped to the counts.
template <typename F>
void eachBetween(int i, int j, int count, F f) {
  int lo = std::max(0, std::min(i, j)), hi = std::min(count - 1, std::max(i, j));
  for (int k = lo; k <= hi; ++k) f(k);
}

// Takes back the range from the focus cell to the last marked end, so the next one can be put in
// its place. The end is clamped first, as the matrix may have shrunk since. Nothing is drawn
// because shiftClick draws it all afterwards.
void unmarkPreviousRange(Zhandle* e, MATRIX_DATA* d) {
  if (d->markedCount == 0) return;
  zopMatrixClampMarked(d);
  int fl = d->lines.focus, fc = d->columns.focus;
  if (d->lineGesture)
    eachBetween(fl, d->lastMarkedLine, d->lines.count,
                [&](int l) { zopMatrixMarkLine(e, d, l, false, false); });
  else if (d->colGesture)
    eachBetween(fc, d->lastMarkedCol, d->columns.count,
                [&](int c) { zopMatrixMarkCol(e, d, c, false, false); });
  else
    zopMatrixMarkRect(d, fl, fc, d->lastMarkedLine, d->lastMarkedCol, false);
}

void markFromFocus(Zhandle* e, MATRIX_DATA* d, int lin, int col) {
  int fl = d->lines.focus, fc = d->columns.focus;
  if (d->lineGesture) {
    eachBetween(fl, lin, d->lines.count, [&](int l) { zopMatrixMarkLine(e, d, l, true, false); });
    d->lastMarkedLine = lin;
  } else if (d->colGesture) {
    eachBetween(fc, col, d->columns.count, [&](int c) { zopMatrixMarkCol(e, d, c, true, false); });
    d->lastMarkedCol = col;
  } else {
    zopMatrixMarkRect(d, fl, fc, lin, col, true);
    d->lastMarkedLine = lin;
    d->lastMarkedCol = col;
  }
}

void shiftClick(Zhandle* e, MATRIX_DATA* d, int lin, int col) {
  unmarkPreviousRange(e, d);
  markFromFocus(e, d, lin, col);
  if (!zopMatrixCanDraw(e)) return;
  zopMatrixDraw(e, 0);
  zopMatrixDrawFocus(e, d->lines.focus, d->columns.focus, 1);
}

// Stops editing and leaves the focus cell before a click moves it; false when refused.
bool leaveForClick(Zhandle* e, MATRIX_DATA* d) {
  if (d->editMode && (zopMatrixEditMode(e, 0) != ZOP_DEFAULT || !zopMatrixStillThere(e, d)))
    return false;
  // Without the focus there is no leave call, since zopMatrixKillFocusCb has already made it when
  // the focus went away.
  if (d->hasFocus && (zopMatrixCallLeaveItem(e) == ZOP_IGNORE || !zopMatrixStillThere(e, d)))
    return false;
  return true;
}

void click(Zhandle* e, MATRIX_DATA* d, int lin, int col, bool ctrl, bool dbl, int mode) {
  if (dbl) {
    // On the focus cell the edit opens directly, with no leave or enter, and a drop-down editor is
    // also unfolded. On another cell the focus has to move there first. Neither way touches the
    // marks.
    if (lin == d->lines.focus && col == d->columns.focus) {
      zopMatrixEditMode(e, 1);
      if (zopMatrixStillThere(e, d) && d->editMode && d->activeEditor == d->dropEditor)
        ZopSetAttribute(d->dropEditor, "SHOWDROPDOWN", "YES");
    } else if (leaveForClick(e, d)) {
      zopMatrixHideFocus(e);
      zopMatrixSetFocusCell(e, lin, col);
      zopMatrixCallEnterItem(e);
      if (zopMatrixStillThere(e, d)) zopMatrixEditMode(e, 1);
    }
    if (zopMatrixStillThere(e, d)) finishGesture(d);
    return;
  }
  int oldLin = d->lines.focus, oldCol = d->columns.focus;
  if (!leaveForClick(e, d)) return;
  zopMatrixHideFocus(e);
  // Clearing comes before toggling, so a plain click always ends with its cell marked if the mode
  // allows, even if it was marked before. With ctrl the other marks stay and the cell is flipped.
  if (!ctrl) zopMatrixClearMarks(e);
  zopMatrixSetFocusCell(e, lin, col);
  if (mode != ZOP_MAT_MARK_NO) zopMatrixToggleMark(e, ctrl ? 1 : 0, lin, col, oldLin, oldCol);
  zopMatrixCallEnterItem(e);
  if (zopMatrixStillThere(e, d)) zopMatrixShowFocus(e);
}

// A press on a column's right edge in the title line starts a resize.
bool resizeStart(Zhandle* e, MATRIX_DATA* d, int x, int y) {
  int th = d->lines.titleSize;
  if (!resizable(e) || th <= 0 || y >= th) return false;
  int tw = d->columns.titleSize;
  int col = -2, left = 0;
  // The edge of the line titles is tried first. It is column -1 and starts at 0, so its new width
  // is measured from the canvas's left side.
  if (std::abs(x - tw) <= 2) {
    col = -1;
  } else if (d->columns.count > 0) {
    // Adds up the visible widths to find each right edge. With titles 40 wide and columns of 60
    // and 80 the edges are 100 and 180, so x = 101 catches the first column with its left at 40.
    // The wide type keeps large sums from overflowing.
    long long edge = tw;
    for (int c = d->columns.first; c <= d->columns.last && c < d->columns.count; ++c) {
      long long start = edge;
      edge += d->columns.sizes[c];
      if (std::llabs(edge - x) < 3) {
        col = c;
        left = static_cast<int>(start);
        break;
      }
    }
  }
  if (col == -2) return false;
  d->resizing = 1;
  // -1 means that no resize line is on the screen yet.
  d->resizeLine = -1;
  d->resizeCol = col;
  d->resizeLeft = left;
  return true;
}

// The XOR line of a resize at x, from the title line down to the canvas's bottom.
void resizeLine(MATRIX_DATA* d, int x) {
  vekLine(x, d->bottom - d->lines.titleSize, x, 0);
}

// Runs f with XOR drawing on the matrix's canvas, then puts back the write mode and the canvas
// that was active. With XOR, drawing the same line a second time removes it, so the colour set
// here has to be the same for both.
template <typename F>
void onCanvas(MATRIX_DATA* d, F f) {
  if (!d->canvas) return;
  vekCanvas* previous = vekActiveCanvas();
  vekActivate(d->canvas);
  int mode = vekWriteMode(1);
  vekForeground(vekEncodeColor(102, 102, 102));
  f();
  vekWriteMode(mode);
  vekFlush();
  if (previous && previous != d->canvas) vekActivate(previous);
}

void resizeMove(Zhandle* e, MATRIX_DATA* d, int x) {
  int cw, ch;
  zopMatrixCharSize(e, &cw, &ch);
  // Keeps the column at least one character plus 8 pixels wide. With its left at 40 and characters
  // 7 wide, x below 55 is ignored and the line stays where it was.
  if (x < d->resizeLeft + cw + 8) return;
  onCanvas(d, [&] {
    // The old line is drawn again to remove it before the new one appears; skipping this would
    // leave a trail of lines.
    if (d->resizeLine >= 0) resizeLine(d, d->resizeLine);
    resizeLine(d, x);
  });
  d->resizeLine = x;
}

void resizeEnd(Zhandle* e, MATRIX_DATA* d, int x) {
  int cw, ch;
  zopMatrixCharSize(e, &cw, &ch);
  // Applies the same minimum as the drag, as the button may be released further left. With left 40
  // and characters 7 wide, x = 45 gives 15 and x = 140 gives 100.
  int width = std::max(x - d->resizeLeft - 8, cw) + 8;
  if (d->resizeLine >= 0) onCanvas(d, [&] { resizeLine(d, d->resizeLine); });
  d->resizeLine = -1;
  d->resizing = 0;
  zopMatrixSetSize(e, d->resizeCol, width, ZOP_MAT_COLS);
}

// Uses the same 2 pixels of tolerance as resizeStart, so the resize cursor appears where a press
// would take hold.
bool overColumnEdge(Zhandle* e, MATRIX_DATA* d, int x, int y) {
  int th = d->lines.titleSize;
  if (!resizable(e) || th <= 0 || y < 0 || y >= th) return false;
  long long edge = d->columns.titleSize;
  if (std::llabs(edge - x) <= 2) return true;
  for (int c = d->columns.first; c <= d->columns.last && c < d->columns.count; ++c) {
    edge += d->columns.sizes[c];
    if (std::llabs(edge - x) <= 2) return true;
  }
  return false;
}

void resizeCursor(Zhandle* e, MATRIX_DATA* d, int x, int y) {
  if (overColumnEdge(e, d, x, y)) {
    zopClassDefaultSetAttr(e, "CURSOR", "RESIZE_W");
  } else if (const char* cursor = zopAttribGetLocal(e, "Zop_matrix_cursor")) {
    // Copied first, so the text handed over does not depend on the element's own storage while
    // CURSOR is being stored.
    std::string kept(cursor);
    ZopStoreAttribute(e, "CURSOR", kept.c_str());
  }
}

// True when v lies from a up to but not including b, in either direction. dragWalk asks it about
// the next step, the focus and the present end: true means the range is shrinking. With a equal to
// b it is false, so the first step away from the focus marks.
bool between(int v, int a, int b) { return (a <= v && v < b) || (b < v && v <= a); }
int towards(int from, int to) { return from < to ? from + 1 : from > to ? from - 1 : from; }

// Drags the marked range from the focus cell towards (lin, col), one line and one column at a
// time.
void dragWalk(Zhandle* e, MATRIX_DATA* d, int lin, int col) {
  zopMatrixClampMarked(d);
  const int fl = d->lines.focus, fc = d->columns.focus;
  int& ml = d->lastMarkedLine;
  int& mc = d->lastMarkedCol;
  if (d->colGesture) {
    // With the focus on column 2 and the end on 5, a drag to 3 unmarks 5 and then 4, while a drag
    // to 7 marks 6 and then 7. Going past the focus first shrinks the range to it and then grows
    // on the other side.
    while (mc != col) {
      int next = towards(mc, col);
      if (between(next, fc, mc))
        zopMatrixMarkCol(e, d, mc, false, true);
      else
        zopMatrixMarkCol(e, d, next, true, true);
      mc = next;
    }
    // A whole column reaches to the last line, the same end that zopMatrixToggleMark records.
    ml = d->lines.count - 1;
    return;
  }
  if (d->lineGesture) {
    while (ml != lin) {
      int next = towards(ml, lin);
      if (between(next, fl, ml))
        zopMatrixMarkLine(e, d, ml, false, true);
      else
        zopMatrixMarkLine(e, d, next, true, true);
      ml = next;
    }
    mc = d->columns.count - 1;
    return;
  }
  while (ml != lin || mc != col) {
    int nl = towards(ml, lin), nc = towards(mc, col);
    if (nl != ml) {
      int changed = between(nl, fl, ml) ? ml : nl;
      zopMatrixMarkRect(d, changed, fc, changed, mc, changed == nl);
      zopMatrixDrawBlock(e, changed, fc, changed, mc);
      ml = nl;
    }
    if (nc != mc) {
      int changed = between(nc, fc, mc) ? mc : nc;
      zopMatrixMarkRect(d, fl, changed, ml, changed, changed == nc);
      zopMatrixDrawBlock(e, fl, changed, ml, changed);
      mc = nc;
    }
  }
}

void dragMark(Zhandle* e, MATRIX_DATA* d, int x, int y) {
  int mode = zopMatrixGetMarkMode(e);
  int lin = -2, col = -2;
  if (mode == ZOP_MAT_MARK_NO || !zopMatrixHitTest(e, x, y, &lin, &col)) return;
  if (lin == d->lines.focus && col == d->columns.focus) return;
  bool focusLine = zopMatrixLineMarked(e, d->lines.focus + 1) != 0;
  bool focusCol = zopMatrixColMarked(e, d->columns.focus + 1) != 0;
  // Lines and columns are extended along their titles, and just when the focus line or column is
  // itself marked, meaning that the drag continues a selection already begun.
  switch (mode) {
    case ZOP_MAT_MARK_LIN:
      if (col != -1 || !focusLine) return;
      break;
    case ZOP_MAT_MARK_COL:
      if (lin != -1 || !focusCol) return;
      break;
    case ZOP_MAT_MARK_LINCOL:
      if (lin == -1 && col == -1) {
        if (!focusLine && !focusCol) return;
      } else if (lin == -1) {
        if (!focusCol) return;
      } else if (col == -1) {
        if (!focusLine) return;
      } else {
        return;
      }
      break;
    default:
      break;
  }
  // Beyond the last column or over the titles, each motion scrolls one step and the range goes to
  // the visible edge. A line gesture does not scroll sideways, as its lines are marked whole
  // anyway.
  if (col == -2) {
    if (!d->lineGesture) zopMatrixMove(zopMatrixStepForward, e, 0, 0, ZOP_MAT_COLS);
    if (!zopMatrixStillThere(e, d)) return;
    col = d->columns.last;
  } else if (col == -1) {
    if (!d->lineGesture) zopMatrixMove(zopMatrixStepBack, e, 0, 0, ZOP_MAT_COLS);
    if (!zopMatrixStillThere(e, d)) return;
    col = d->columns.first;
  }
  if (lin == -2) {
    if (!d->colGesture) zopMatrixMove(zopMatrixStepForward, e, 0, 0, ZOP_MAT_LINES);
    if (!zopMatrixStillThere(e, d)) return;
    lin = d->lines.last;
  } else if (lin == -1) {
    if (!d->colGesture) zopMatrixMove(zopMatrixStepBack, e, 0, 0, ZOP_MAT_LINES);
    if (!zopMatrixStillThere(e, d)) return;
    lin = d->lines.first;
  }
  if (lin < 0 || col < 0 || lin >= d->lines.count || col >= d->columns.count) return;
  dragWalk(e, d, lin, col);
}

void press(Zhandle* e, MATRIX_DATA* d, int x, int y, const char* status) {
  // The modifiers are read at fixed places in the status text: S first, C second, D sixth. The
  // length checks make a null or short text mean no modifier.
  size_t n = status ? std::strlen(status) : 0;
  bool shift = n > 0 && status[0] == 'S', ctrl = n > 1 && status[1] == 'C';
  bool dbl = n > 5 && status[5] == 'D';
  zopMatrixHomeCount = zopMatrixEndCount = 0;
  // Returns before buttonDown is set, so a resize drag is not also taken for a marking drag.
  if (resizeStart(e, d, x, y)) return;
  int lin = -2, col = -2;
  if (!zopMatrixHitTest(e, x, y, &lin, &col)) return;
  // Nothing is marked for a press beyond the last line or column or on the corner where both
  // titles meet.
  if (lin == -2 || col == -2 || (lin == -1 && col == -1)) return;
  int mode = markDecision(e, d, &lin, &col, &shift, &ctrl, &dbl);
  if (lin < 0 || col < 0 || lin >= d->lines.count || col >= d->columns.count) return;
  d->buttonDown = 1;
  if (shift)
    shiftClick(e, d, lin, col);
  else
    click(e, d, lin, col, ctrl, dbl, mode);
}

}  // namespace

int zopMatrixButtonCb(Zhandle* e, int button, int pressed, int x, int y, const char* status) {
  MATRIX_DATA* d = zopMatrixGetData(e);
  if (!d || d->element != e || !d->cellsReady) return ZOP_DEFAULT;
  if (button == '1') {
    if (pressed) {
      press(e, d, x, y, status);
      if (!zopMatrixStillThere(e, d)) return ZOP_DEFAULT;
    } else {
      d->buttonDown = 0;
      // Done on release and not on press, since motion in between needs the gesture to know
      // whether it drags lines, columns or cells.
      finishGesture(d);
      if (d->resizing) resizeEnd(e, d, x);
      if (!zopMatrixStillThere(e, d)) return ZOP_DEFAULT;
    }
  }
  if (!pressed) return ZOP_DEFAULT;
  // CLICK_CB is called for a press of any button, after the matrix has dealt with the left one, so
  // it sees the new focus and marks.
  Zcallback f = zopMatrixCallbackOf(e, "CLICK_CB");
  if (!f) return ZOP_DEFAULT;
  int lin, col;
  callbackCell(e, x, y, &lin, &col);
  return zopCallbackCast<ClickCb>(f)(e, lin, col, status);
}

int zopMatrixMotionCb(Zhandle* e, int x, int y, const char*) {
  MATRIX_DATA* d = zopMatrixGetData(e);
  if (!d || d->element != e || !d->cellsReady || d->editMode) return ZOP_DEFAULT;
  // Dragging marks needs MULTIPLE. Without it a held button falls through to the cursor update,
  // unless a resize is going on.
  if (d->buttonDown && multipleMarks(e))
    dragMark(e, d, x, y);
  else if (d->resizing)
    resizeMove(e, d, x);
  else
    resizeCursor(e, d, x, y);
  if (!zopMatrixStillThere(e, d)) return ZOP_DEFAULT;
  if (Zcallback f = zopMatrixCallbackOf(e, "MOUSEMOVE_CB")) {
    int lin, col;
    callbackCell(e, x, y, &lin, &col);
    zopCallbackCast<MouseMoveCb>(f)(e, lin, col);
  }
  return ZOP_DEFAULT;
}
