// What the matrix's files share: the record of one matrix, its dimensions and cells, and the
// internal operations of the class, cell storage, geometry, scrolling, drawing, editing and
// marking.
//
// Numbering: inside the record lines and columns count from 0, -1 stands for a title and -2 for
// a position beyond the last one; attribute names, values and callback arguments count from 1,
// 0 being the titles. Pixel coordinates count from the canvas's top-left corner, y downwards;
// the drawing turns them into the drawing library's bottom-up y.
#ifndef ZOPMATRIXINT_H
#define ZOPMATRIXINT_H

#include <memory>
#include <string>
#include <vector>

#include "vek.h"
#include "zop.h"
#include "zopmatrix.h"

// Dimensions as the move operations name them.
enum { ZOP_MAT_COLS = 1, ZOP_MAT_LINES = 2 };

// Kinds of zopMatrixScrollArea.
enum {
  ZOP_MAT_SCROLL_COLS_BACK = 0,
  ZOP_MAT_SCROLL_COLS_FORWARD = 1,
  ZOP_MAT_SCROLL_LINES_BACK = 2,
  ZOP_MAT_SCROLL_LINES_FORWARD = 3
};

// Kinds of zopMatrixDrawCell.
enum { ZOP_MAT_TITLE = 0, ZOP_MAT_CELL = 1, ZOP_MAT_MARKED = 2 };

// Mark modes (zopMatrixGetMarkMode).
enum { ZOP_MAT_MARK_NO = 0, ZOP_MAT_MARK_CELL = 1, ZOP_MAT_MARK_LIN = 2, ZOP_MAT_MARK_COL = 3,
       ZOP_MAT_MARK_LINCOL = 4 };

// Alignments (zopMatrixGetAlignment).
enum { ZOP_MAT_ALEFT = 0, ZOP_MAT_ACENTER = 1, ZOP_MAT_ARIGHT = 2 };

// One data cell. The text buffer holds capacity + 1 characters; capacity is a multiple of 25 and
// larger than the length of the text held.
struct MATRIX_CELL {
  std::unique_ptr<char[]> text;  // NULL until a value is stored
  int capacity = 0;
  unsigned char mark = 0;        // 1 when the cell is marked
};

// One dimension: the lines or the columns. The per-entry vectors have `allocated` entries.
struct MATRIX_DIM {
  std::vector<int> sizes;      // pixels; 0 hides the entry
  int lastPart = 0;            // pixels of the last visible entry inside the canvas
  int titleSize = 0;           // height of the title line / width of the title column; 0 hides it
  std::vector<int> marks;      // how many times the whole line or column is marked
  std::vector<char> inactive;  // 1 when ACTIVELIN%d / ACTIVECOL%d made it inactive
  int count = 0;               // NUMLIN or NUMCOL
  int allocated = 0;           // entries with storage (at least count; at least 5 at creation)
  int first = 0;               // first entry shown after the titles
  int last = 0;                // last entry at least partly shown
  long long total = 0;         // sum of sizes[0..count-1]
  long long scroll = 0;        // sum of sizes[0..first-1]
  int visible = 0;             // canvas height (width) minus the title size
  int focus = 0;               // focus line (column)
};

typedef const char* (*ZopMatrixValueCb)(Zhandle* element, int lin, int col);
typedef int (*ZopMatrixValueEditCb)(Zhandle* element, int lin, int col, const char* text);

// The record of one matrix, kept under "MATRIX_DATA" on the element.
struct MATRIX_DATA {
  // cells[l][c]; empty until the drawing canvas exists (cellsReady).
  std::vector<std::vector<MATRIX_CELL>> cells;
  bool cellsReady = false;
  ZopMatrixValueCb valueCb = nullptr;          // VALUE_CB, or NULL
  ZopMatrixValueEditCb valueEditCb = nullptr;  // VALUE_EDIT_CB (only with VALUE_CB), or NULL
  Zhandle* element = nullptr;
  Zhandle* textEditor = nullptr;
  Zhandle* dropEditor = nullptr;
  Zhandle* activeEditor = nullptr;  // text, dropdown or an element from FIELD_CB
  vekCanvas* canvas = nullptr;      // NULL until MAP_CB
  MATRIX_DIM lines;
  MATRIX_DIM columns;
  int editMode = 0;            // 1 while the focus cell is edited
  int hasFocus = 0;            // 1 while the matrix or its editor holds the keyboard focus
  int lastSelectionKind = -1;  // LINCOL marking: 2 lines, 3 columns, -1 none yet
  // Scroll-bar texts set without copy as POSX, DX, POSY and DY; always "0.00000".."1.00000".
  char posx[16] = "0.00000";
  char dx[16] = "0.00000";
  char posy[16] = "0.00000";
  char dy[16] = "0.00000";
  int bottom = 0;  // canvas height - 1
  int right = 0;   // canvas width - 1

  // Marking and resize state of this matrix's gestures.
  long long markedCount = 0;  // marked cells; 0 means no marks
  int lastMarkedLine = 0, lastMarkedCol = 0;
  int buttonDown = 0;
  int lineGesture = 0, colGesture = 0;
  int prevLineGesture = 0, prevColGesture = 0;
  int resizing = 0;
  int resizeCol = 0;    // -1 the title column
  int resizeLeft = 0;
  int resizeLine = -1;  // x of the XOR line drawn last, -1 when none
  std::string markedText;  // the text answered for MARKED
};

// The dimension record of a ZOP_MAT_LINES or ZOP_MAT_COLS dimension.
inline MATRIX_DIM& zopMatrixDim(MATRIX_DATA* d, int dim) {
  return dim == ZOP_MAT_LINES ? d->lines : d->columns;
}

// ---- class, record and shared state (zopmatrix.cpp) -----------------------------------------

// The record of a matrix (also found from its editors, whose parent is the matrix); NULL for an
// element the class did not make, so that callbacks named on another element do nothing.
MATRIX_DATA* zopMatrixGetData(Zhandle* element);
void zopMatrixSetData(Zhandle* element, MATRIX_DATA* record);
// The matrix element an editor or the matrix itself belongs to, or NULL.
Zhandle* zopMatrixOf(Zhandle* element);
// NUMLIN and NUMCOL (inherited), NUMLIN_VISIBLE and NUMCOL_VISIBLE (with defaults); 0 for a
// missing, unreadable or negative value.
int zopMatrixGetCount(Zhandle* element, const char* name);
// Cells one matrix may allocate: a count change beyond this is refused, and counts read before
// mapping keep to it.
constexpr long long zopMatrixMaxCells = 1LL << 24;
bool zopMatrixCountsFit(long long lines, long long cols);
// Whether the matrix and its dialog read VISIBLE as YES.
bool zopMatrixShown(Zhandle* element);
// Shown and with a drawing canvas: the attribute handlers redraw.
bool zopMatrixCanDraw(Zhandle* element);
void zopMatrixInit(Zhandle* element);
// The application's callback kept under an application name ("ZOP_MATRIX_APP_ACTION" ...).
Zcallback zopMatrixAppCallback(Zhandle* element, const char* appName);

// ---- cell storage, line and column operations (zopmatrixcells.cpp) --------------------------

// False when the storage could not be allocated.
bool zopMatrixAllocCells(MATRIX_DATA* d);
void zopMatrixCellReserve(MATRIX_DATA* d, int lin, int col, size_t length);
// Copies a text into cell (lin, col) (0-based); an empty or NULL text empties a buffer.
void zopMatrixStoreCellText(MATRIX_DATA* d, int lin, int col, const char* text);
bool zopMatrixGrowLines(MATRIX_DATA* d, int n, int i);
bool zopMatrixGrowCols(MATRIX_DATA* d, int n, int i);
// The value shown in a cell or title (0-based, -1 for a title), or NULL.
const char* zopMatrixGetCellValue(Zhandle* element, int lin, int col);
// Stores a data cell's value (1-based) and redraws it; NULL when refused.
const char* zopMatrixSetCell(Zhandle* element, int lin, int col, const char* text);
// A data cell's value (1-based); the editor's value for the cell being edited.
const char* zopMatrixGetCell(Zhandle* element, int lin, int col);
// Copies the element's own "%d:%d" attributes into the cells, from line firstLin and column
// firstCol on, removing each copied attribute.
void zopMatrixLoadValues(Zhandle* element, int firstLin, int firstCol);
void zopMatrixSetLinCount(Zhandle* element, int count);
void zopMatrixSetColCount(Zhandle* element, int count);
// Insertion (del 0) after line k or deletion (del 1) from line k (1-based) of n lines.
void zopMatrixShiftLines(Zhandle* element, int k, int n, int del);
void zopMatrixShiftCols(Zhandle* element, int k, int n, int del);
// Attribute handlers.
void zopMatrixSetNumLin(Zhandle* element, const char* value);
void zopMatrixSetNumCol(Zhandle* element, const char* value);
void zopMatrixAddLin(Zhandle* element, const char* value);
void zopMatrixDelLin(Zhandle* element, const char* value);
void zopMatrixAddCol(Zhandle* element, const char* value);
void zopMatrixDelCol(Zhandle* element, const char* value);

// ---- geometry (zopmatrixgeom.cpp) ----------------------------------------------------------

// The native font's average character width and height, each at least 1.
void zopMatrixCharSize(Zhandle* element, int* cw, int* ch);
int zopMatrixTitleWidth(Zhandle* element);
int zopMatrixTitleHeight(Zhandle* element);
int zopMatrixColWidth(Zhandle* element, int col);
int zopMatrixLineHeight(Zhandle* element, int lin);
int zopMatrixTextLines(Zhandle* element, const char* text, int* height, int* lineHeight,
                       int* spacing);
void zopMatrixUpdateCanvasSize(Zhandle* element);
void zopMatrixUpdateLast(Zhandle* element, int dim);
void zopMatrixUpdateScrollPos(Zhandle* element, int dim);
// Anchors the view to the end: the last entry wholly shown at the end of the view.
void zopMatrixAnchorToEnd(MATRIX_DIM& m);
int zopMatrixCellVisible(Zhandle* element, int lin, int col);
// x, y top-left; w, h the full width and height of the cell.
int zopMatrixCellRect(Zhandle* element, int lin, int col, int* x, int* y, int* w, int* h);
int zopMatrixHitTest(Zhandle* element, int x, int y, int* lin, int* col);
void zopMatrixSetSize(Zhandle* element, int index, int pixels, int dim);
// Runs f with the matrix's canvas active, then activates the previous canvas again; nothing
// without a canvas.
template <typename F>
void zopMatrixWithCanvas(MATRIX_DATA* d, F f) {
  if (!d->canvas) return;
  vekCanvas* previous = vekActiveCanvas();
  vekActivate(d->canvas);
  f();
  if (previous && previous != d->canvas) vekActivate(previous);
}
// Callbacks and class method.
int zopMatrixResizeCb(Zhandle* element, int width, int height);
int zopMatrixSetNaturalSize(Zhandle* element);
// Attribute handlers.
void zopMatrixSetSizeAttr(Zhandle* element, int number, int dim);
char* zopMatrixGetSizeAttr(Zhandle* element, int number, int dim);

// ---- scrolling (zopmatrixscroll.cpp) --------------------------------------------------------

void zopMatrixSetScrollAttrs(MATRIX_DATA* d, int dim);
typedef void (*ZopMatrixMoveOp)(Zhandle* element, int flag, float argument, int dim);
int zopMatrixMove(ZopMatrixMoveOp op, Zhandle* element, int flag, float argument, int dim);
void zopMatrixHome(Zhandle* element, int flag, float argument, int dim);
void zopMatrixEnd(Zhandle* element, int flag, float argument, int dim);
void zopMatrixStepBack(Zhandle* element, int flag, float argument, int dim);
void zopMatrixStepForward(Zhandle* element, int flag, float argument, int dim);
void zopMatrixPageBack(Zhandle* element, int flag, float argument, int dim);
void zopMatrixPageForward(Zhandle* element, int flag, float argument, int dim);
void zopMatrixScrollTo(Zhandle* element, int flag, float position, int dim);
// Sets the first visible entry from a pixel position (nearest entry start).
void zopMatrixSetFirstByPos(Zhandle* element, long long target, int dim);
// Advances the first visible entry until the old last visible one is wholly shown; then
// scrolls the drawn area. The number of entries advanced.
int zopMatrixScrollForward(Zhandle* element, int dim);
void zopMatrixRevealFocus(Zhandle* element, int lin, int col);
void zopMatrixScrollArea(Zhandle* element, int kind, int index, int count);
// HOME and END presses handled in a row (shared by all matrices).
extern int zopMatrixHomeCount;
extern int zopMatrixEndCount;
// Callback.
int zopMatrixScrollCb(Zhandle* element, int operation, float posx, float posy);
// Attribute handlers.
void zopMatrixSetOrigin(Zhandle* element, const char* value);
char* zopMatrixGetOrigin(Zhandle* element);

// ---- drawing (zopmatrixdraw.cpp) -------------------------------------------------------------

int zopMatrixRepaint(Zhandle* element, double posx, double posy);
// part: 0 everything, 1 columns, 2 lines.
void zopMatrixDraw(Zhandle* element, int part);
void zopMatrixDrawCells(Zhandle* element, int l1, int c1, int l2, int c2);
int zopMatrixDrawLineTitles(Zhandle* element, int l1, int l2);
int zopMatrixDrawColTitles(Zhandle* element, int c1, int c2);
void zopMatrixDrawCorner(Zhandle* element);
void zopMatrixDrawCell(Zhandle* element, int x1, int x2, int y1, int y2, const char* text,
                       int alignment, int clipRight, int kind, int lin, int col);
// Draws or erases the focus frame of (lin, col), 0-based.
void zopMatrixDrawFocus(Zhandle* element, int lin, int col, int draw);
void zopMatrixDrawDropArrow(Zhandle* element, int right, int top, int bottom);
void zopMatrixDrawRaised(Zhandle* element, int x, int y, int w, int h, int lin, int col);
void zopMatrixDrawSunken(Zhandle* element, int x, int y, int w, int h, int lin, int col);
void zopMatrixFillEmpty(Zhandle* element, int x1, int x2, int y1, int y2);
// lin, col 1-based (0 for titles); lookup 0 title, else cell. Return the previous foreground.
vekColor zopMatrixSetCellBg(Zhandle* element, int lin, int col, int lookup, int markFactor);
vekColor zopMatrixSetCellFg(Zhandle* element, int lin, int col, int lookup, int markFactor);
int zopMatrixSetCellFont(Zhandle* element, int lin, int col);
void zopMatrixTextWidth(Zhandle* element, const char* text, int* width);
const char* zopMatrixGetCellFgColor(Zhandle* element, int lin, int col);
const char* zopMatrixGetCellBgColor(Zhandle* element, int lin, int col);
const char* zopMatrixGetCellFont(Zhandle* element, int lin, int col);
void zopMatrixSetEditorColors(Zhandle* element);
float zopMatrixMarkFactor(Zhandle* element);
int zopMatrixGetAlignment(Zhandle* element, int col);
void zopMatrixSetCanvasFont(Zhandle* element);
// Whether DROPCHECK_CB answers ZOP_DEFAULT for (lin, col), 1-based.
bool zopMatrixHasDropArrow(Zhandle* element, int lin, int col);
// Attribute handlers that only redraw.
void zopMatrixRedrawTitle(Zhandle* element, int lin, int col);
void zopMatrixSetAlignmentAttr(Zhandle* element, int col);
// After FGCOLOR, BGCOLOR or FONT of a cell (lin, col 1-based), a line (col -1) or a column
// (lin -1).
void zopMatrixRedrawColorAttr(Zhandle* element, int lin, int col);
void zopMatrixSetActiveAttr(Zhandle* element, int number, int dim, const char* value);
void zopMatrixSetRedraw(Zhandle* element, const char* value);
// Redraws the visible cells of a line or column (0-based) between hiding and showing the focus.
void zopMatrixRedrawLine(Zhandle* element, int lin);
void zopMatrixRedrawCol(Zhandle* element, int col);

// ---- editing, focus and keys (zopmatrixedit.cpp, zopmatrixkey.cpp) ---------------------------

int zopMatrixFocusVisible(Zhandle* element);
void zopMatrixShowFocus(Zhandle* element);
void zopMatrixHideFocus(Zhandle* element);
void zopMatrixSetFocusCell(Zhandle* element, int lin, int col);
void zopMatrixMoveFocus(Zhandle* element, int lin, int col);
void zopMatrixPlaceFocus(Zhandle* element, int lin, int col);
void zopMatrixGrabFocus(Zhandle* element);
int zopMatrixEditMode(Zhandle* element, int start);
void zopMatrixCommitEdit(Zhandle* element);
int zopMatrixEditionGate(Zhandle* element, int mode);
int zopMatrixCallLeaveItem(Zhandle* element);
int zopMatrixCallEnterItem(Zhandle* element);
int zopMatrixKey(Zhandle* element, int key);
// Callbacks registered by CREATE.
int zopMatrixGetFocusCb(Zhandle* element);
// KILLFOCUS_CB: the driver passes the element and 0.
int zopMatrixKillFocusCb(Zhandle* element, int next);
int zopMatrixKeyPressCb(Zhandle* element, int key, int pressed);
int zopMatrixTextCb(Zhandle* text, int key, const char* after);
int zopMatrixDropCb(Zhandle* list, const char* text, int item, int state);
int zopMatrixDropKeyCb(Zhandle* list, int key);
int zopMatrixEditKillFocusCb(Zhandle* editor, int next);
// Attribute handlers.
void zopMatrixSetFocusCellAttr(Zhandle* element, const char* value);
char* zopMatrixGetFocusCellAttr(Zhandle* element);
void zopMatrixSetEditModeAttr(Zhandle* element, const char* value);
char* zopMatrixGetEditModeAttr(Zhandle* element);
// CARET and SELECTION: forwarded while editing, kept otherwise.
void zopMatrixSetCaretAttr(Zhandle* element, const char* value);
void zopMatrixSetSelectionAttr(Zhandle* element, const char* value);
char* zopMatrixGetCaretAttr(Zhandle* element);
char* zopMatrixGetSelectionAttr(Zhandle* element);

// ---- mouse, marking and column resize (zopmatrixmouse.cpp, zopmatrixmark.cpp) ----------------

int zopMatrixButtonCb(Zhandle* element, int button, int pressed, int x, int y, const char* status);
int zopMatrixMotionCb(Zhandle* element, int x, int y, const char* status);
int zopMatrixGetMarkMode(Zhandle* element);
void zopMatrixClearMarks(Zhandle* element);
void zopMatrixToggleMark(Zhandle* element, int redrawOld, int lin, int col, int oldLin, int oldCol);
void zopMatrixSetMarked(Zhandle* element, const char* value);
char* zopMatrixGetMarked(Zhandle* element);
// Whether line or column n (1-based; 0 for titles answers 0) is wholly marked.
int zopMatrixLineMarked(Zhandle* element, int lin);
int zopMatrixColMarked(Zhandle* element, int col);

#endif
