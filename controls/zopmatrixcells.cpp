// Matrix cell storage: the cell table and its growth, reading and storing values (or asking the
// application through VALUE_CB and VALUE_EDIT_CB), and the count changes, insertions and
// deletions of lines and columns with the attributes that move along with them.
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "zopattrib.h"
#include "zophandle.h"
#include "zopmatrixint.h"

namespace {


// Lines and columns are each at least 5 at creation.
constexpr int kMinAllocated = 5;

// Takes long long so that a sum such as old + n can be tested before it is narrowed to int.
bool fits(long long lines, long long cols) { return zopMatrixCountsFit(lines, cols); }

// Keeps the buffer and its capacity, so the cell can take a new text without allocating. A
// capacity of 0 means there is no buffer yet, hence the test before writing.
void emptyCell(MATRIX_CELL& cell) {
  if (cell.capacity > 0) cell.text[0] = '\0';
  cell.mark = 0;
}

// New entries start as 0: no size, not marked, not inactive. The field allocated is set last, so a
// bad_alloc in one of the resizes leaves the old limit in force.
void resizeDim(MATRIX_DIM& m, int allocated) {
  m.sizes.resize(allocated, 0);
  m.marks.resize(allocated, 0);
  m.inactive.resize(allocated, 0);
  m.allocated = allocated;
}

// "<a><n><b>" exactly as printf writes it: true with n when name has that form.
bool formed(const char* name, const char* a, const char* b, int* n) {
  size_t la = std::strlen(a);
  if (std::strncmp(name, a, la) != 0) return false;
  int v = 0;
  const char* rest = zopReadIntAt(name + la, 10, &v);
  if (!rest || std::strcmp(rest, b) != 0) return false;
  // The number is printed back and the whole name compared, so that only the canonical spelling
  // counts. "BGCOLOR03:*" would come back as "BGCOLOR3:*" and is refused; otherwise moving it
  // would store it under a different name than the one it was removed from.
  char again[64];
  int len = std::snprintf(again, sizeof again, "%s%d%s", a, v, b);
  if (len < 0 || static_cast<size_t>(len) >= sizeof again || std::strcmp(again, name) != 0)
    return false;
  *n = v;
  return true;
}

// An attribute that moves with its line or column: name = head + index + tail.
struct Moving {
  // The value is a copy, because the table entry it came from is removed before the value is
  // stored under its new name.
  std::string head, tail, value;
  // The line or column number, 1-based. A 0 can be read from names such as "0:0", but the ranges
  // that shiftEntries passes begin at 1, so the corner title stays where it is.
  int index;
};

// None of these is a prefix of another, so the first one that matches the start of a name settles
// which form it is.
constexpr const char* kCellForms[] = {"BGCOLOR", "FGCOLOR", "FONT"};

// Whether name is a per-line (dim lines) or per-column attribute; head, index and tail.
bool movingName(const char* name, int dim, int otherCount, Moving* out) {
  int n = 0;
  char tail[32];
  if (dim == ZOP_MAT_LINES) {
    if (formed(name, "", ":0", &n)) {
      *out = {"", ":0", "", n};
      return true;
    }
    for (const char* f : kCellForms) {
      size_t lf = std::strlen(f);
      if (std::strncmp(name, f, lf) != 0) continue;
      if (formed(name, f, ":*", &n)) {
        *out = {f, ":*", "", n};
        return true;
      }
      // A single cell's attribute: the line is the moving index and the column becomes part of the
      // tail. "BGCOLOR3:2" with 4 columns gives head "BGCOLOR", index 3, tail ":2". Column 0 is
      // accepted too, so the colours and font of a line title travel with the line.
      const char* p = name + lf;
      int col = 0;
      const char* colon = zopReadIntAt(p, 10, &n);
      if (!colon || *colon != ':' || !zopReadIntAt(colon + 1, 10, &col)) return false;
      if (col < 0 || col > otherCount) return false;
      std::snprintf(tail, sizeof tail, ":%d", col);
      if (!formed(name, f, tail, &n)) return false;
      *out = {f, tail, "", n};
      return true;
    }
    return false;
  }
  if (formed(name, "0:", "", &n)) {
    *out = {"0:", "", "", n};
    return true;
  }
  // Alignment exists per column alone, so this form has no counterpart among the lines.
  if (formed(name, "ALIGNMENT", "", &n)) {
    *out = {"ALIGNMENT", "", "", n};
    return true;
  }
  for (const char* f : kCellForms) {
    size_t lf = std::strlen(f);
    if (std::strncmp(name, f, lf) != 0) continue;
    // In the column forms the index comes last and the tail stays empty: "FONT*:4" is split into
    // head "FONT*:" and index 4.
    std::string star = std::string(f) + "*:";
    if (formed(name, star.c_str(), "", &n)) {
      *out = {star, "", "", n};
      return true;
    }
    int lin = 0;
    const char* colon = zopReadIntAt(name + lf, 10, &lin);
    if (!colon || *colon != ':' || lin < 0 || lin > otherCount) return false;
    char head[32];
    std::snprintf(head, sizeof head, "%s%d:", f, lin);
    if (!formed(name, head, "", &n)) return false;
    *out = {head, "", "", n};
    return true;
  }
  return false;
}

// The element's own moving attributes of one dimension whose index lies in lo..hi.
std::vector<Moving> collect(Zhandle* element, int dim, int otherCount, int lo, int hi) {
  // The matches are copied out before anything changes, so the caller can remove and store
  // attributes without disturbing this walk through the table.
  std::vector<Moving> found;
  Ztable* table = element->attributes;
  for (void* key = zopTableFirst(table); key; key = zopTableNext(table)) {
    Moving m;
    if (!movingName(static_cast<const char*>(key), dim, otherCount, &m)) continue;
    if (m.index < lo || m.index > hi) continue;
    const char* value = static_cast<const char*>(zopTableGetCurrent(table));
    m.value = value ? value : "";
    found.push_back(std::move(m));
  }
  return found;
}

std::string nameOf(const Moving& m, int index) { return m.head + std::to_string(index) + m.tail; }

// Moves the attributes of entries lo..hi (1-based) by delta; entries lo..clearTo lose what they
// had first. With a negative delta the entries lo..lo - delta - 1 are the deleted ones: theirs go.
void moveAttributes(Zhandle* element, int dim, int otherCount, int lo, int hi, int delta,
                    int clearTo) {
  // An insertion of 2 entries after entry 1 of 5 calls this with lo 2, hi 5, delta 2, clearTo 7:
  // 2..5 go to 4..7, and 2 and 3 are left bare. Deleting entries 2 and 3 of 5 uses lo 2, hi 5,
  // delta -2: 2 and 3 are dropped, 4 and 5 become 2 and 3.
  std::vector<Moving> sources = collect(element, dim, otherCount, lo, std::max(hi, clearTo));
  // Everything is removed before anything is stored, because sources and targets overlap. Done one
  // by one, moving 2 to 4 would overwrite entry 4 before it had moved itself.
  for (const Moving& m : sources) zopAttribSet(element, nameOf(m, m.index).c_str(), nullptr);
  for (const Moving& m : sources) {
    if (m.index > hi) continue;  // a target that was only cleared
    int to = m.index + delta;
    if (delta < 0 && m.index < lo - delta) continue;  // a deleted entry
    zopAttribStore(element, nameOf(m, to).c_str(), m.value.c_str());
  }
}

// The title column width again; the columns' view follows when it changed.
void refreshTitleWidth(Zhandle* element, MATRIX_DATA* d) {
  // The columns get what the title leaves of the canvas: with right 199 and a title of 40 pixels,
  // 160 are visible. The last visible column depends on that, so it is worked out after both
  // fields are set.
  int w = zopMatrixTitleWidth(element);
  if (w == d->columns.titleSize) return;
  d->columns.visible = d->right - w + 1;
  d->columns.titleSize = w;
  zopMatrixUpdateLast(element, ZOP_MAT_COLS);
}

// Hides a shown matrix while its grid changes; true when it was shown.
bool hideWhileChanging(Zhandle* element) {
  // The answer has to be passed on to showAgain; a matrix that could not be drawn before the
  // change is then not made visible by it.
  if (!zopMatrixCanDraw(element)) return false;
  ZopSetAttribute(element, "VISIBLE", "NO");
  return true;
}

// Looks the record up for itself, since the matrix may have gone in the meantime. The scroll
// attributes of both dimensions are brought up to date while the matrix is still hidden.
void showAgain(Zhandle* element, bool wasShown) {
  MATRIX_DATA* d = zopMatrixGetData(element);
  if (!wasShown || !d) return;
  zopMatrixSetScrollAttrs(d, ZOP_MAT_LINES);
  zopMatrixSetScrollAttrs(d, ZOP_MAT_COLS);
  ZopSetAttribute(element, "VISIBLE", "YES");
}

// "%d-%d" or "%d": the first number (0 when unreadable, as a failed read leaves it) and the
// count (1 without one). False when the first number is missing and required.
bool readRange(const char* value, int* first, int* count, bool firstRequired) {
  // "3-2" gives first 3 and count 2, "3" gives 3 and 1. Neither number is checked against the grid
  // here; addEntries and deleteEntries do that.
  int v[2] = {0, 1};
  int n = zopReadInts(value, "-", v);
  if (n == 0 && firstRequired) return false;
  *first = v[0];
  *count = n == 2 ? v[1] : 1;
  return true;
}

// Keeps the values of the lines (columns) from count on as "%d:%d" attributes, where a later
// growth loads them again; an empty cell clears any value kept there before.
void keepCutValues(Zhandle* element, MATRIX_DATA* d, int dim, int count) {
  // With VALUE_CB the application holds the values and there is nothing to keep. Otherwise 5 lines
  // of 3 columns cut to 3 lines leave "4:1" to "5:3" behind as attributes.
  if (d->valueCb) return;
  const bool lines = dim == ZOP_MAT_LINES;
  const int lastLin = d->lines.count, lastCol = d->columns.count;
  char name[32];
  for (int l = lines ? std::max(count, 0) : 0; l < lastLin; ++l)
    for (int c = lines ? 0 : std::max(count, 0); c < lastCol; ++c) {
      const MATRIX_CELL& cell = d->cells[l][c];
      const char* text = cell.capacity > 0 && cell.text[0] ? cell.text.get() : nullptr;
      std::snprintf(name, sizeof name, "%d:%d", l + 1, c + 1);
      if (text)
        zopAttribStore(element, name, text);
      else
        zopAttribSet(element, name, nullptr);
    }
}

void changeCount(Zhandle* element, int dim, const char* value) {
  MATRIX_DATA* d = zopMatrixGetData(element);
  if (!d) return;
  // A missing or unreadable number counts as 0, which takes all lines or columns away.
  int n = 0;
  if (!value || !zopReadInt(value, &n)) n = 0;
  // This refers into the record itself, so it may be used only as long as the lookups below still
  // answer d.
  MATRIX_DIM& m = zopMatrixDim(d, dim);
  int old = m.count;
  // Has to run before the count changes, since it takes the range to keep from the old count.
  // Deletions do not come through here, so their values are not kept.
  if (n < old) keepCutValues(element, d, dim, n);
  bool shown = hideWhileChanging(element);  // hiding runs KILLFOCUS_CB, which may destroy it
  if (zopMatrixGetData(element) != d) return;
  if (dim == ZOP_MAT_LINES)
    zopMatrixSetLinCount(element, n);
  else
    zopMatrixSetColCount(element, n);
  if (zopMatrixGetData(element) != d) return;
  // Growth can fail and leave the count as it was, so the count actually reached is compared, not
  // the one asked for. Going from 3 to 5 lines loads lines from index 3 on, in every column.
  if (m.count > old) {
    if (dim == ZOP_MAT_LINES)
      zopMatrixLoadValues(element, old, 0);
    else
      zopMatrixLoadValues(element, 0, old);
  }
  showAgain(element, shown);
}

void addEntries(Zhandle* element, int dim, const char* value) {
  MATRIX_DATA* d = zopMatrixGetData(element);
  int at = 0, n = 1;
  if (!d || !value || !readRange(value, &at, &n, false)) return;
  MATRIX_DIM& m = zopMatrixDim(d, dim);
  int old = m.count;
  // Position 0 inserts before the first entry and position old appends. The last test keeps old +
  // n within int.
  if (at < 0 || at > old || n < 1 || n > INT_MAX - old) return;
  // The other dimension counts with its allocated size, because each new line is as long as the
  // allocated columns, and the reverse. Testing here refuses the request before editing ends or
  // the matrix is hidden.
  if (dim == ZOP_MAT_LINES ? !fits(static_cast<long long>(old) + n, d->columns.allocated)
                           : !fits(d->lines.allocated, static_cast<long long>(old) + n))
    return;
  // The edited cell is known by the focus alone, and the insertion may change the focus index, so
  // editing ends first.
  zopMatrixEditMode(element, 0);
  bool shown = hideWhileChanging(element);
  if (zopMatrixGetData(element) != d) return;
  if (dim == ZOP_MAT_LINES)
    zopMatrixSetLinCount(element, old + n);
  else
    zopMatrixSetColCount(element, old + n);
  if (zopMatrixGetData(element) != d) return;
  if (m.count == old + n) {
    // Appended entries already sit in their place and pick up values kept as attributes, as after
    // a count change. An insertion further up has its new entries at the end so far, and the shift
    // brings them to their position.
    if (at == old) {
      if (dim == ZOP_MAT_LINES)
        zopMatrixLoadValues(element, old, 0);
      else
        zopMatrixLoadValues(element, 0, old);
    } else if (dim == ZOP_MAT_LINES) {
      zopMatrixShiftLines(element, at, n, 0);
    } else {
      zopMatrixShiftCols(element, at, n, 0);
    }
  }
  showAgain(element, shown);
}

void deleteEntries(Zhandle* element, int dim, const char* value) {
  MATRIX_DATA* d = zopMatrixGetData(element);
  int first = 0, n = 1;
  if (!d || !value || !readRange(value, &first, &n, true)) return;
  MATRIX_DIM& m = zopMatrixDim(d, dim);
  int old = m.count;
  if (first < 1 || first > old || n < 1) return;
  // A block reaching past the end is cut: from entry 4 of 5, a count of 9 becomes 2.
  if (n > old - first + 1) n = old - first + 1;
  zopMatrixEditMode(element, 0);
  int focus = m.focus;
  // The focus is 0-based, the block 1-based: entries 3 and 4 are indexes 2 and 3.
  if (focus >= first - 1 && focus <= first + n - 2) {
    bool left = true;  // a line (column) remains to take the focus
    // The focus goes to the entry before the block, or behind it when the block starts at the
    // first. Deleting 1 and 2 puts it on index 2, which the shift turns into 0; deleting 3 and 4
    // puts it on index 1, which stays.
    if (first == 1) {
      focus = first + n - 1;  // the first one after the block
      if (focus >= old) {
        focus = 0;
        left = false;
      }
    } else {
      focus = first - 2;
    }
    int oldLin = d->lines.focus, oldCol = d->columns.focus;
    m.focus = focus;
    if (left && zopMatrixGetMarkMode(element) != 0)
      zopMatrixToggleMark(element, 0, d->lines.focus, d->columns.focus, oldLin, oldCol);
  }
  if (zopMatrixGetData(element) != d) return;
  focus = m.focus;
  bool shown = hideWhileChanging(element);
  if (zopMatrixGetData(element) != d) return;
  if (dim == ZOP_MAT_LINES)
    zopMatrixSetLinCount(element, old - n);
  else
    zopMatrixSetColCount(element, old - n);
  if (zopMatrixGetData(element) != d) return;
  m.focus = focus;  // the shift below moves it with its line (column)
  if (dim == ZOP_MAT_LINES) {
    zopMatrixShiftLines(element, first, n, 1);
  } else {
    zopMatrixShiftCols(element, first, n, 1);
  }
  showAgain(element, shown);
}

}  // namespace

// A count of 0 weighs as 1, so an empty dimension does not let the other one grow past the limit.
bool zopMatrixCountsFit(long long lines, long long cols) {
  return lines >= 0 && cols >= 0 &&
         std::max<long long>(lines, 1) * std::max<long long>(cols, 1) <= zopMatrixMaxCells;
}

bool zopMatrixAllocCells(MATRIX_DATA* d) {
  // The minimum applies to a dimension without entries; a count of 3 allocates exactly 3.
  int lines = d->lines.count > 0 ? d->lines.count : kMinAllocated;
  int cols = d->columns.count > 0 ? d->columns.count : kMinAllocated;
  if (!fits(lines, cols)) return false;
  try {
    // The table is built aside and moved in when complete, so running out of memory here leaves
    // the present cells untouched.
    std::vector<std::vector<MATRIX_CELL>> cells(lines);
    for (auto& line : cells) line.resize(cols);
    d->cells = std::move(cells);
    resizeDim(d->lines, lines);
    resizeDim(d->columns, cols);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

// Makes room for a text of this length but does not preserve the old text: when the buffer is
// replaced, the cell reads empty until the caller fills it. Throws bad_alloc, which the callers
// catch.
void zopMatrixCellReserve(MATRIX_DATA* d, int lin, int col, size_t length) {
  MATRIX_CELL& cell = d->cells[lin][col];
  if (length < static_cast<size_t>(cell.capacity)) return;
  if (length > static_cast<size_t>(INT_MAX - 26)) throw std::bad_alloc();
  // The next multiple of 25 above the length: 24 gives 25, 25 gives 50. The terminating zero has
  // its own byte on top, and the limit tested before keeps this sum within int.
  int capacity = static_cast<int>(length / 25 * 25 + 25);
  cell.text.reset(new char[static_cast<size_t>(capacity) + 1]);
  cell.text[0] = '\0';
  cell.capacity = capacity;
}

// The bounds are those of the storage, not the count. The mark is left alone, and when memory runs
// out the cell keeps its old text.
void zopMatrixStoreCellText(MATRIX_DATA* d, int lin, int col, const char* text) {
  if (lin < 0 || col < 0 || lin >= d->lines.allocated || col >= d->columns.allocated) return;
  MATRIX_CELL& cell = d->cells[lin][col];
  if (!text || !*text) {
    if (cell.capacity > 0) cell.text[0] = '\0';
    return;
  }
  size_t length = std::strlen(text);
  try {
    if (length < static_cast<size_t>(cell.capacity)) {
      std::memmove(cell.text.get(), text, length + 1);  // text may be the cell's own
      return;
    }
    // Reserving frees the old buffer, which text may point into, so the text is copied first.
    std::string copy(text, length);
    zopMatrixCellReserve(d, lin, col, length);
    std::memcpy(cell.text.get(), copy.c_str(), length + 1);
  } catch (const std::bad_alloc&) {
  }
}

bool zopMatrixGrowLines(MATRIX_DATA* d, int n, int i) {
  if (n <= 0) return true;
  int end = i + n;
  try {
    int reuse = std::min(end, d->lines.allocated);
    if (d->lines.allocated < end) {
      if (!fits(end, d->columns.allocated)) return false;
      d->cells.resize(end);
      // New lines get the allocated width rather than the column count, which keeps the table
      // rectangular.
      for (int l = d->lines.allocated; l < end; ++l) d->cells[l].resize(d->columns.allocated);
      resizeDim(d->lines, end);
    }
    for (int l = i; l < reuse; ++l)
      for (MATRIX_CELL& cell : d->cells[l]) emptyCell(cell);
    for (int l = i; l < end; ++l) {
      d->lines.marks[l] = 0;
      d->lines.inactive[l] = 0;
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

bool zopMatrixGrowCols(MATRIX_DATA* d, int n, int i) {
  if (n <= 0) return true;
  int end = i + n;
  try {
    int reuse = std::min(end, d->columns.allocated);
    if (d->columns.allocated < end) {
      if (!fits(d->lines.allocated, end)) return false;
      // Spare lines beyond the line count are widened as well; a later growth in lines reuses them
      // without checking their length.
      for (auto& line : d->cells) line.resize(end);
      resizeDim(d->columns, end);
    }
    for (auto& line : d->cells)
      for (int c = i; c < reuse; ++c) emptyCell(line[c]);
    for (int c = i; c < end; ++c) {
      d->columns.marks[c] = 0;
      d->columns.inactive[c] = 0;
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

// Takes 0-based indexes, with -1 for a title. VALUE_CB gets them 1-based, so it is asked for
// titles with line or column 0. Without it a title is read from its attribute: line -1, column 2
// is "0:3". A cell that never held text answers NULL.
const char* zopMatrixGetCellValue(Zhandle* element, int lin, int col) {
  MATRIX_DATA* d = zopMatrixGetData(element);
  if (!d) return nullptr;
  if (d->valueCb) return d->valueCb(element, lin + 1, col + 1);
  char name[32];
  if (lin < 0 || col < 0) {
    std::snprintf(name, sizeof name, "%d:%d", lin < 0 ? 0 : lin + 1, col < 0 ? 0 : col + 1);
    return zopAttribGetLocal(element, name);
  }
  if (lin >= d->lines.allocated || col >= d->columns.allocated) return nullptr;
  const MATRIX_CELL& cell = d->cells[lin][col];
  return cell.capacity > 0 ? cell.text.get() : nullptr;
}

const char* zopMatrixSetCell(Zhandle* element, int lin, int col, const char* text) {
  MATRIX_DATA* d = zopMatrixGetData(element);
  if (!d || !d->cellsReady) return nullptr;
  if (lin < 1 || lin > d->lines.count || col < 1 || col > d->columns.count) return nullptr;
  if (!text) text = "";
  int l = lin - 1, c = col - 1;
  bool focusCell = l == d->lines.focus && c == d->columns.focus;
  // The value lives in the cell, the editor or the application now: the element's own "%d:%d"
  // would answer again once the cell reads empty. text may be that entry: it goes last.
  char name[32];
  std::snprintf(name, sizeof name, "%d:%d", lin, col);
  std::string kept;
  // Compares pointers, not contents: if text is the very entry about to be removed, it has to be
  // copied to outlive the removal.
  if (zopAttribGetLocal(element, name) == text) {
    kept = text;
    text = kept.c_str();
  }
  zopAttribSet(element, name, nullptr);
  // While the focus cell is edited its value lives in the editor. The cell itself is not written,
  // and the answer is read back from the editor.
  if (focusCell && d->editMode) {
    if (d->activeEditor) ZopStoreAttribute(d->activeEditor, "VALUE", text);
    return zopMatrixGetCell(element, lin, col);
  }
  bool visible = zopMatrixCellVisible(element, l, c);
  if (d->valueEditCb) {
    d->valueEditCb(element, lin, col, text);
    if (zopMatrixGetData(element) != d) return nullptr;  // the callback destroyed the matrix
  } else {
    MATRIX_CELL& cell = d->cells[l][c];
    size_t length = std::strlen(text);
    try {
      if (length < static_cast<size_t>(cell.capacity)) {
        std::memmove(cell.text.get(), text, length + 1);
      } else {
        std::string copy(text, length);
        zopMatrixCellReserve(d, l, c, length);
        std::memcpy(cell.text.get(), copy.c_str(), length + 1);
      }
    } catch (const std::bad_alloc&) {
      return nullptr;
    }
    // Answers the cell's own buffer, which outlives the local copies made here.
    text = cell.text.get();
  }
  // Drawing the cell paints over the focus frame, so the frame follows when this is the focus
  // cell.
  if (visible && zopMatrixCanDraw(element)) {
    zopMatrixDrawCells(element, l, c, l, c);
    if (zopMatrixGetData(element) != d) return nullptr;  // a drawing callback destroyed it
    if (focusCell && d->hasFocus) zopMatrixDrawFocus(element, l, c, 1);
  }
  return text;
}

const char* zopMatrixGetCell(Zhandle* element, int lin, int col) {
  MATRIX_DATA* d = zopMatrixGetData(element);
  if (!d || !d->cellsReady) return nullptr;
  if (lin < 1 || lin > d->lines.count || col < 1 || col > d->columns.count) return nullptr;
  if (d->editMode && lin - 1 == d->lines.focus && col - 1 == d->columns.focus && d->activeEditor) {
    // The dropdown's VALUE names the chosen item, and the item's text is the attribute of that
    // name: VALUE "2" leads to attribute "2".
    if (d->activeEditor == d->dropEditor) {
      const char* item = ZopGetAttribute(d->dropEditor, "VALUE");
      return item ? ZopGetAttribute(d->dropEditor, item) : nullptr;
    }
    return ZopGetAttribute(d->activeEditor, "VALUE");
  }
  return zopMatrixGetCellValue(element, lin - 1, col - 1);
}

// Call it after the count has grown, as the loops end at the current counts. Each attribute found
// is removed once read, so the cell is the one place that holds the value.
void zopMatrixLoadValues(Zhandle* element, int firstLin, int firstCol) {
  MATRIX_DATA* d = zopMatrixGetData(element);
  if (!d || d->valueCb) return;
  char name[32];
  for (int l = std::max(firstLin, 0); l < d->lines.count; ++l)
    for (int c = std::max(firstCol, 0); c < d->columns.count; ++c) {
      std::snprintf(name, sizeof name, "%d:%d", l + 1, c + 1);
      const char* value = zopAttribGetLocal(element, name);
      if (!value) continue;
      if (*value) zopMatrixStoreCellText(d, l, c, value);
      zopAttribSet(element, name, nullptr);
    }
}

// Storage comes first: if it cannot grow, count, sizes and total all stay as they were, and
// callers notice it by the unchanged count.
void zopMatrixSetLinCount(Zhandle* element, int count) {
  MATRIX_DATA* d = zopMatrixGetData(element);
  if (!d) return;
  if (count < 0) count = 0;
  MATRIX_DIM& m = d->lines;
  int old = m.count;
  if (count > old && !zopMatrixGrowLines(d, count - old, old)) return;
  m.count = count;
  refreshTitleWidth(element, d);
  if (count > old) {
    for (int l = old; l < count; ++l) {
      int h = zopMatrixLineHeight(element, l);
      // A new line is never taller than the view: 150 pixels in a view of 100 become 100, and a
      // negative view gives 0.
      if (h > m.visible) h = std::max(m.visible, 0);
      m.sizes[l] = h;
      m.total += h;
    }
  } else {
    // A first or focused line that no longer exists falls back to 0, also when no line is left.
    // The heights cut off are then taken from the total, on which the scroll position is based.
    if (m.first > count - 1) m.first = 0;
    if (m.focus > count - 1) m.focus = 0;
    for (int l = count; l < old; ++l) m.total -= m.sizes[l];
    zopMatrixUpdateScrollPos(element, ZOP_MAT_LINES);
  }
  zopMatrixUpdateLast(element, ZOP_MAT_LINES);
}

void zopMatrixSetColCount(Zhandle* element, int count) {
  MATRIX_DATA* d = zopMatrixGetData(element);
  if (!d) return;
  if (count < 0) count = 0;
  MATRIX_DIM& m = d->columns;
  int old = m.count;
  if (count > old && !zopMatrixGrowCols(d, count - old, old)) return;
  m.count = count;
  if (count > old) {
    for (int c = old; c < count; ++c) {
      int w = zopMatrixColWidth(element, c);
      if (w > m.visible) w = std::max(m.visible, 0);
      m.sizes[c] = w;
      m.total += w;
    }
  } else {
    if (m.first > count - 1) m.first = 0;
    if (m.focus > count - 1) m.focus = 0;
    m.total = 0;
    for (int c = 0; c < count; ++c) m.total += m.sizes[c];
    zopMatrixUpdateScrollPos(element, ZOP_MAT_COLS);
  }
  zopMatrixUpdateLast(element, ZOP_MAT_COLS);
}

namespace {

// Insertion (del 0: the n new entries sit at the end of the count and go after entry k) or
// deletion (del 1: entries k .. k + n - 1, 1-based, went; the count is the new one, their
// storage goes behind it as spare). Cells, marks and inactive flags move with their entries,
// and so do column widths (line heights belong to positions), titles and per-entry attributes.
void shiftEntries(Zhandle* element, int dim, int k, int n, int del) {
  MATRIX_DATA* d = zopMatrixGetData(element);
  if (!d || n <= 0) return;
  bool lines = dim == ZOP_MAT_LINES;
  MATRIX_DIM& m = zopMatrixDim(d, dim);
  int count = m.count;
  // Inserting 2 after entry 1 with a new count of 7 gives a 1, mid 5, b 7: the new entries at 5
  // and 6 land on 1 and 2. Deleting 2 and 3 with a new count of 3 gives a 1, mid 3, b 5: the
  // deleted ones end up at 3 and 4.
  int a, mid, b;  // [a, b) rotated so that mid comes first
  if (!del) {
    if (k < 0 || k > count - n) return;
    a = k, mid = count - n, b = count;
  } else {
    if (k < 1 || count + n > m.allocated) return;
    a = k - 1, mid = k - 1 + n, b = count + n;
  }
  auto rotate = [&](auto& v) { std::rotate(v.begin() + a, v.begin() + mid, v.begin() + b); };
  if (lines) {
    rotate(d->cells);
  } else {
    // Spare lines are left unrotated, since they are emptied before they are used again.
    for (int l = 0; l < std::min(d->lines.count, d->lines.allocated); ++l) rotate(d->cells[l]);
    rotate(m.sizes);
  }
  rotate(m.marks);
  rotate(m.inactive);
  int other = lines ? d->columns.count : d->lines.count;
  int cleared = del ? count : k, clearedEnd = del ? count + n : k + n;
  for (int i = cleared; i < clearedEnd; ++i) {
    m.marks[i] = 0;
    m.inactive[i] = 0;
  }
  if (!del) {
    if (lines) {
      for (int i = k; i < k + n; ++i)
        for (MATRIX_CELL& cell : d->cells[i]) emptyCell(cell);
    } else {
      for (int l = 0; l < std::min(d->lines.count, d->lines.allocated); ++l)
        for (int i = k; i < k + n; ++i) emptyCell(d->cells[l][i]);
    }
    // count - n is the old count, the last entry that can have something to move; clearing up to
    // count also frees the targets behind it.
    moveAttributes(element, dim, other, k + 1, count - n, n, count);
    char name[32];
    for (int i = k + 1; i <= k + n; ++i) {
      std::snprintf(name, sizeof name, lines ? "%d:0" : "0:%d", i);
      zopAttribSet(element, name, "");
    }
    if (m.focus >= k) m.focus += n;
  } else {
    moveAttributes(element, dim, other, k, count + n, -n, count + n);
    // Relies on deleteEntries having moved the focus out of the block, so a focus at k or above
    // lies behind the deleted entries.
    if (m.focus >= k) m.focus -= n;
  }
  if (m.focus < 0 || m.focus >= std::max(count, 1)) m.focus = 0;
  if (lines) {
    // Heights stay with their positions, so the total from the count change still holds and just
    // the title width may differ.
    refreshTitleWidth(element, d);
    return;
  }
  // The count change summed the widths before they moved. With widths 50, 10, 20 and column 1
  // deleted it got 60; after the rotation 10 and 20 remain, which is 30.
  m.total = 0;
  for (int c = 0; c < count; ++c) m.total += m.sizes[c];
  if (m.first > count - 1) m.first = 0;
  zopMatrixUpdateScrollPos(element, ZOP_MAT_COLS);
  zopMatrixUpdateLast(element, ZOP_MAT_COLS);
}

}  // namespace

void zopMatrixShiftLines(Zhandle* element, int k, int n, int del) {
  shiftEntries(element, ZOP_MAT_LINES, k, n, del);
}

void zopMatrixShiftCols(Zhandle* element, int k, int n, int del) {
  shiftEntries(element, ZOP_MAT_COLS, k, n, del);
}

// Lowering the count keeps the values cut off, and raising it again brings them back; a deletion
// through zopMatrixDelLin does not keep them.
void zopMatrixSetNumLin(Zhandle* element, const char* value) {
  changeCount(element, ZOP_MAT_LINES, value);
}
void zopMatrixSetNumCol(Zhandle* element, const char* value) {
  changeCount(element, ZOP_MAT_COLS, value);
}
void zopMatrixAddLin(Zhandle* element, const char* value) {
  addEntries(element, ZOP_MAT_LINES, value);
}
void zopMatrixDelLin(Zhandle* element, const char* value) {
  deleteEntries(element, ZOP_MAT_LINES, value);
}
// "2-3" puts three columns behind column 2, "0" puts one before the first.
void zopMatrixAddCol(Zhandle* element, const char* value) {
  addEntries(element, ZOP_MAT_COLS, value);
}
void zopMatrixDelCol(Zhandle* element, const char* value) {
  deleteEntries(element, ZOP_MAT_COLS, value);
}
