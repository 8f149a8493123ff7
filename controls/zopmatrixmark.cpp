// Matrix marks: marked cells and whole lines and columns, the click's mark operation, clearing,
// and the MARKED attribute read and written as text. Each matrix keeps its own marking state.
#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

#include "zopattrib.h"
#include "zopmatrixinput.h"

namespace {

// Keeps marks at two levels that have to agree: a flag on each cell, totalled in markedCount, and
// a counter per line and column that decides how its title is drawn and what zopMatrixLineMarked
// and zopMatrixColMarked answer. Single cells, rectangles and whole lines or columns change their
// flags through zopMatrixMarkCell, which keeps the total right. Clearing and setting MARKED write
// the flags directly and rebuild the total themselves. lastMarkedLine and lastMarkedCol hold the
// far end of the latest marking, from which the mouse code extends or shrinks a range.
bool inRange(const MATRIX_DIM& dim, int i) { return i >= 0 && i < dim.count; }

// Checks against the storage itself and not the line and column counts, so a position the counts
// allow but the storage does not hold gives null instead of a read past the end.
MATRIX_CELL* cellAt(MATRIX_DATA* d, int l, int c) {
  if (l < 0 || c < 0 || static_cast<size_t>(l) >= d->cells.size() ||
      static_cast<size_t>(c) >= d->cells[l].size())
    return nullptr;
  return &d->cells[l][c];
}

}  // namespace

// Takes the corners in either order, which lets callers pass the focus cell and a moving end
// without sorting them.
void zopMatrixDrawBlock(Zhandle* e, int l1, int c1, int l2, int c2) {
  if (zopMatrixCanDraw(e))
    zopMatrixDrawCells(e, std::min(l1, l2), std::min(c1, c2), std::max(l1, l2), std::max(c1, c2));
}

void zopMatrixMarkCell(MATRIX_DATA* d, int l, int c, bool mark) {
  MATRIX_CELL* cell = cellAt(d, l, c);
  if (!cell || (cell->mark != 0) == mark) return;
  cell->mark = mark ? 1 : 0;
  d->markedCount += mark ? 1 : -1;
}

namespace {

// Marks or unmarks every cell of line or column i and counts it on the line's or column's
// counter; with redraw the title (when its state changed) and the cells are drawn again.
void markWhole(Zhandle* e, MATRIX_DATA* d, bool line, int i, bool mark, bool redraw) {
  // dim is the side being marked and across is the number of cells along it, so the same loop
  // serves lines and columns by swapping the indices.
  MATRIX_DIM& dim = line ? d->lines : d->columns;
  const int across = line ? d->columns.count : d->lines.count;
  if (!inRange(dim, i) || static_cast<size_t>(i) >= dim.marks.size()) return;
  for (int j = 0; j < across; ++j) zopMatrixMarkCell(d, line ? i : j, line ? j : i, mark);
  // A counter, not a flag: a line marked twice stands at 2, and one unmark brings it to 1, so its
  // title still shows as marked although its cells are already unmarked. It does not go below 0.
  int& counter = dim.marks[i];
  if (mark)
    ++counter;
  else if (counter > 0)
    --counter;
  if (!redraw || !zopMatrixCanDraw(e) || across == 0) return;
  // The title needs drawing when marking took the counter from 0 to 1 or unmarking left it at 0.
  // Going from 1 to 2 changes nothing visible there.
  bool titleChanged = counter == (mark ? 1 : 0);
  if (line) {
    if (titleChanged) zopMatrixDrawLineTitles(e, i, i);
    zopMatrixDrawCells(e, i, 0, i, across - 1);
  } else {
    if (titleChanged) zopMatrixDrawColTitles(e, i, i);
    zopMatrixDrawCells(e, 0, i, across - 1, i);
  }
}

}  // namespace

void zopMatrixMarkLine(Zhandle* e, MATRIX_DATA* d, int l, bool mark, bool redraw) {
  markWhole(e, d, true, l, mark, redraw);
}

void zopMatrixMarkCol(Zhandle* e, MATRIX_DATA* d, int c, bool mark, bool redraw) {
  markWhole(e, d, false, c, mark, redraw);
}

// Corners may come in any order and may lie outside the matrix; they are cut to it. With no lines
// the upper limit is -1 and the loops do not run. Nothing is drawn, so the caller has to do that.
void zopMatrixMarkRect(MATRIX_DATA* d, int l1, int c1, int l2, int c2, bool mark) {
  int lmin = std::max(0, std::min(l1, l2)), lmax = std::min(d->lines.count - 1, std::max(l1, l2));
  int cmin = std::max(0, std::min(c1, c2)), cmax = std::min(d->columns.count - 1, std::max(c1, c2));
  for (int l = lmin; l <= lmax; ++l)
    for (int c = cmin; c <= cmax; ++c) zopMatrixMarkCell(d, l, c, mark);
}

// Brings the remembered end back inside a matrix that may have shrunk: with 5 lines, 9 becomes 4.
// The inner std::max keeps the upper bound at 0 for an empty matrix, since std::clamp requires the
// upper bound not to be below the lower.
void zopMatrixClampMarked(MATRIX_DATA* d) {
  d->lastMarkedLine = std::clamp(d->lastMarkedLine, 0, std::max(0, d->lines.count - 1));
  d->lastMarkedCol = std::clamp(d->lastMarkedCol, 0, std::max(0, d->columns.count - 1));
}

// The comparison is exact and case-sensitive; a missing or unknown value means no marking.
int zopMatrixGetMarkMode(Zhandle* e) {
  const char* mode = e ? ZopGetAttribute(e, "MARK_MODE") : nullptr;
  if (!mode) return ZOP_MAT_MARK_NO;
  if (std::strcmp(mode, "CELL") == 0) return ZOP_MAT_MARK_CELL;
  if (std::strcmp(mode, "LIN") == 0) return ZOP_MAT_MARK_LIN;
  if (std::strcmp(mode, "COL") == 0) return ZOP_MAT_MARK_COL;
  if (std::strcmp(mode, "LINCOL") == 0) return ZOP_MAT_MARK_LINCOL;
  return ZOP_MAT_MARK_NO;
}

void zopMatrixClearMarks(Zhandle* e) {
  MATRIX_DATA* d = zopMatrixGetData(e);
  if (!d || !d->cellsReady) return;
  int lmin = INT_MAX, lmax = -1, cmin = INT_MAX, cmax = -1;
  if (d->markedCount != 0) {
    for (int l = 0; l < d->lines.count && static_cast<size_t>(l) < d->cells.size(); ++l) {
      std::vector<MATRIX_CELL>& line = d->cells[l];
      for (int c = 0; c < d->columns.count && static_cast<size_t>(c) < line.size(); ++c) {
        if (!line[c].mark) continue;
        line[c].mark = 0;
        lmin = std::min(lmin, l), lmax = std::max(lmax, l);
        cmin = std::min(cmin, c), cmax = std::max(cmax, c);
      }
    }
  }
  bool draw = zopMatrixCanDraw(e);
  // Runs even when markedCount is 0, because a line's counter can be above 0 after its cells were
  // unmarked one by one.
  for (int l = 0; l < d->lines.count && static_cast<size_t>(l) < d->lines.marks.size(); ++l) {
    if (!d->lines.marks[l]) continue;
    d->lines.marks[l] = 0;
    if (draw) zopMatrixDrawLineTitles(e, l, l);
  }
  d->markedCount = 0;
  for (int c = 0; c < d->columns.count && static_cast<size_t>(c) < d->columns.marks.size(); ++c) {
    if (!d->columns.marks[c]) continue;
    d->columns.marks[c] = 0;
    if (draw) zopMatrixDrawColTitles(e, c, c);
  }
  if (lmax >= 0) zopMatrixDrawBlock(e, lmin, cmin, lmax, cmax);
}

// Marks according to the gesture in progress. A line or column gesture marks the whole of it and
// does not toggle, while a plain cell is flipped. Positions outside the matrix are ignored, which
// covers an empty one.
void zopMatrixToggleMark(Zhandle* e, int redrawOld, int lin, int col, int oldLin, int oldCol) {
  MATRIX_DATA* d = zopMatrixGetData(e);
  if (!d || !d->cellsReady || !inRange(d->lines, lin) || !inRange(d->columns, col)) return;
  if (d->lineGesture) {
    zopMatrixMarkLine(e, d, lin, true, true);
    // The far end of a marked line is its last column: with 4 columns, lastMarkedCol becomes 3.
    // The column case does the same with the last line.
    col = d->columns.count - 1;
  } else if (d->colGesture) {
    zopMatrixMarkCol(e, d, col, true, true);
    lin = d->lines.count - 1;
  } else {
    MATRIX_CELL* cell = cellAt(d, lin, col);
    if (cell) zopMatrixMarkCell(d, lin, col, !cell->mark);
  }
  if (redrawOld && inRange(d->lines, oldLin) && inRange(d->columns, oldCol))
    zopMatrixDrawBlock(e, oldLin, oldCol, oldLin, oldCol);
  zopMatrixDrawBlock(e, lin, col, lin, col);
  d->lastMarkedLine = lin;
  d->lastMarkedCol = col;
}

// Takes a line number counted from 1 and reads the line's counter, not its cells, so a line whose
// cells were marked one at a time answers 0.
int zopMatrixLineMarked(Zhandle* e, int lin) {
  MATRIX_DATA* d = zopMatrixGetData(e);
  if (!d || lin < 1 || lin > d->lines.count || static_cast<size_t>(lin) > d->lines.marks.size())
    return 0;
  return d->lines.marks[lin - 1] != 0;
}

int zopMatrixColMarked(Zhandle* e, int col) {
  MATRIX_DATA* d = zopMatrixGetData(e);
  if (!d || col < 1 || col > d->columns.count ||
      static_cast<size_t>(col) > d->columns.marks.size())
    return 0;
  return d->columns.marks[col - 1] != 0;
}

// Accepts two forms. A text starting with L or C has one digit per line or column after the
// letter: "L010" marks the second of three lines whole. Any other text has one digit per cell,
// line by line: "010001" on 2 lines of 3 columns marks (0,1) and (1,2). A null value clears the
// marks.
void zopMatrixSetMarked(Zhandle* e, const char* value) {
  MATRIX_DATA* d = zopMatrixGetData(e);
  if (!d || !d->cellsReady) return;
  if (!value) {
    zopMatrixClearMarks(e);
    return;
  }
  const size_t length = std::strlen(value);
  // The character at position i of the text, "0" past its end.
  auto at = [&](size_t i) { return i < length ? value[i] : '0'; };
  bool draw = zopMatrixCanDraw(e);
  MATRIX_DIM& lines = d->lines;
  MATRIX_DIM& cols = d->columns;
  if (value[0] == 'C' || value[0] == 'c' || value[0] == 'L' || value[0] == 'l') {
    bool byColumn = value[0] == 'C' || value[0] == 'c';
    MATRIX_DIM& dim = byColumn ? cols : lines;
    MATRIX_DIM& other = byColumn ? lines : cols;
    // The loop writes the flags directly, without zopMatrixMarkCell, so the total is counted again
    // from 0.
    d->markedCount = 0;
    for (int i = 0; i < dim.count && static_cast<size_t>(i) < dim.marks.size(); ++i) {
      bool mark = at(static_cast<size_t>(i) + 1) == '1';
      // The old state is needed after the counter is overwritten: a title is drawn again if it is
      // marked now or was before.
      bool was = dim.marks[i] != 0;
      for (int j = 0; j < other.count; ++j) {
        MATRIX_CELL* cell = byColumn ? cellAt(d, j, i) : cellAt(d, i, j);
        if (!cell) continue;
        cell->mark = mark ? 1 : 0;
        if (mark) ++d->markedCount;
      }
      dim.marks[i] = mark ? 1 : 0;
      if (draw && (mark || was)) {
        if (byColumn)
          zopMatrixDrawColTitles(e, i, i);
        else
          zopMatrixDrawLineTitles(e, i, i);
      }
    }
  } else {
    d->markedCount = 0;
    // Advances with the column even where a cell has no storage, so the remaining characters still
    // match their cells.
    size_t i = 0;
    for (int l = 0; l < lines.count; ++l)
      for (int c = 0; c < cols.count; ++c, ++i) {
        MATRIX_CELL* cell = cellAt(d, l, c);
        if (!cell) continue;
        cell->mark = at(i) == '1' ? 1 : 0;
        if (cell->mark) ++d->markedCount;
      }
    // Marks given cell by cell do not make whole lines or columns, so the counters go back to 0
    // and the titles that showed a mark are drawn again.
    for (int l = 0; l < lines.count && static_cast<size_t>(l) < lines.marks.size(); ++l)
      if (lines.marks[l]) {
        lines.marks[l] = 0;
        if (draw) zopMatrixDrawLineTitles(e, l, l);
      }
    for (int c = 0; c < cols.count && static_cast<size_t>(c) < cols.marks.size(); ++c)
      if (cols.marks[c]) {
        cols.marks[c] = 0;
        if (draw) zopMatrixDrawColTitles(e, c, c);
      }
  }
  if (draw && lines.count > 0 && cols.count > 0)
    zopMatrixDrawCells(e, lines.first, cols.first, lines.last, cols.last);
  // The marks now answer MARKED; the text set stays no longer in the element's table, where a
  // read finding no mark would find it.
  zopAttribSet(e, "MARKED", nullptr);
}

// Answers null when no mark is found, so a caller cannot tell that from marking being off. The
// text lives in the matrix's markedText and is overwritten by the next call, so it must be copied
// to be kept.
char* zopMatrixGetMarked(Zhandle* e) {
  MATRIX_DATA* d = zopMatrixGetData(e);
  if (!d || !d->cellsReady) return nullptr;
  int mode = zopMatrixGetMarkMode(e);
  // LINCOL marks either lines or columns at a time. lastSelectionKind, set by the mouse code, says
  // which form to write: 2 for lines, 3 for columns.
  if (mode == ZOP_MAT_MARK_LINCOL) {
    if (d->lastSelectionKind == 2)
      mode = ZOP_MAT_MARK_LIN;
    else if (d->lastSelectionKind == 3)
      mode = ZOP_MAT_MARK_COL;
    else
      return nullptr;
  }
  if (mode == ZOP_MAT_MARK_NO) return nullptr;
  std::string& text = d->markedText;
  auto mark = [&](int l, int c) {
    const MATRIX_CELL* cell = cellAt(d, l, c);
    return cell && cell->mark ? '1' : '0';
  };
  const int nl = d->lines.count, nc = d->columns.count;
  try {
    text.clear();
    if (mode == ZOP_MAT_MARK_CELL) {
      text.reserve(static_cast<size_t>(nl) * static_cast<size_t>(nc) + 1);
      for (int l = 0; l < nl; ++l)
        for (int c = 0; c < nc; ++c) text.push_back(mark(l, c));
    } else if (mode == ZOP_MAT_MARK_LIN) {
      text.push_back('L');
      // The first cell stands for the whole line, as the column form below uses the first line.
      // With the second of three lines marked the text is "L010".
      for (int l = 0; l < nl; ++l) text.push_back(nc > 0 ? mark(l, 0) : '0');
    } else {
      text.push_back('C');
      for (int c = 0; c < nc; ++c) text.push_back(nl > 0 ? mark(0, c) : '0');
    }
  } catch (const std::bad_alloc&) {
    text.clear();
    return nullptr;
  }
  // The leading letter cannot match, so this finds real marks alone.
  if (text.find('1') == std::string::npos) return nullptr;
  return text.data();
}
