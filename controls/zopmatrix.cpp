// The matrix class: registration, creation, mapping and destruction of an element, the
// attribute dispatch, default values and the convenience functions for "<name><lin>:<col>".
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "win/zopwinservices.h"
#include "zopattrib.h"
#include "zopcanvascb.h"
#include "zopclass.h"
#include "zophandle.h"
#include "zopmatrixint.h"
#include "zoprecords.h"

namespace {

// The record pointer hangs on the element as an attribute of this name, which zopMatrixOpen
// registers as holding a pointer instead of text.
constexpr char kRecordName[] = "MATRIX_DATA";
constexpr char kCursorName[] = "matrx_img_cur_excel";

// The cursor: 15 x 15, '.' transparent, '#' black, 'o' white; hot spot in the middle.
constexpr const char* kCursorRows[15] = {
    "....######.....", "....#oooo##....", "....#oooo##....", "....#oooo##....", "#####oooo#####.",
    "#oooooooooooo##", "#oooooooooooo##", "#oooooooooooo##", "#####oooo######", ".####oooo######",
    "....#oooo##....", "....#oooo##....", "....#######....", ".....######....", "..............."};

// Callbacks the application can set, each kept under its application name.
struct AppCallback {
  const char* attribute;
  const char* appName;
  const char* internal;
};
// The public attribute always holds the internal function's name, and the application's choice
// waits under appName. Setting KEYPRESS_CB to "myKey" on a matrix stores "myKey" under
// ZOP_MATRIX_APP_KEYPRESS_CB and leaves "zop_matrix_tecla" in KEYPRESS_CB; zopMatrixAppCallback
// later looks up the function behind "myKey".
constexpr AppCallback kAppCallbacks[] = {
    {"ACTION", "ZOP_MATRIX_APP_ACTION", "zop_matrix_repaint"},
    {"KEYPRESS_CB", "ZOP_MATRIX_APP_KEYPRESS_CB", "zop_matrix_tecla"},
    {"GETFOCUS_CB", "ZOP_MATRIX_APP_GETFOCUS_CB", "zop_matrix_getfocus"},
    {"KILLFOCUS_CB", "ZOP_MATRIX_APP_KILLFOCUS_CB", "zop_matrix_killfocus"},
    {"SCROLL_CB", "ZOP_MATRIX_APP_SCROLL_CB", "zop_matrix_scrollcb"},
};

// Callbacks of different signatures go into one table as Zcallback, so whoever fetches one must
// cast it back to its real signature before calling it.
template <typename F>
void registerFunction(const char* name, F function) {
  ZopSetFunction(name, zopCallbackCast<Zcallback>(function));
}

bool is(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

// "<prefix><n>" with n read as "%d" reads it; false for any other name.
bool numbered(const char* name, const char* prefix, int* n) {
  size_t len = std::strlen(prefix);
  // "WIDTH12" with the prefix "WIDTH" gives 12, while "WIDTHDEF" fails because no digits follow
  // the prefix. Only the start of the rest is read, so text after the digits does not prevent a
  // match.
  return std::strncmp(name, prefix, len) == 0 && zopReadIntAt(name + len, 10, n) != nullptr;
}

int onMap(Zhandle* element) {
  MATRIX_DATA* d = zopMatrixGetData(element);
  // The record lookup also searches ancestors, so a record whose element differs belongs to
  // another matrix. A canvas already present means an earlier mapping did this work, and running
  // zopMatrixInit again would reset focus, scroll position and cells.
  if (!d || d->element != element || d->canvas) return ZOP_DEFAULT;
  d->canvas = vekCreateCanvas(vekContextZopCanvas(), element);
  if (d->canvas) zopMatrixInit(element);
  return ZOP_DEFAULT;
}

// Builds the matrix on top of a plain canvas element. The record enters the live set before it is
// attached, and destroy takes it out again; the two must stay in step, because lookups go through
// zopKnownRecord.
Zhandle* create(Zclass*, void** arguments) {
  Zhandle* element = ZopCanvas("");
  if (!element) return nullptr;
  auto* d = new MATRIX_DATA;
  zopLiveRecords<MATRIX_DATA>().insert(d);
  zopMatrixSetData(element, d);
  d->element = element;

  // ACTION itself is taken by the internal repaint, so the application's action name is kept
  // apart. A null argument list leaves no action.
  zopAttribStore(element, "ZOP_MATRIX_APP_ACTION",
                 arguments ? static_cast<const char*>(arguments[0]) : nullptr);
  zopAttribSet(element, "ACTION", "zop_matrix_repaint");
  registerFunction("zop_matrix_repaint", static_cast<ZopActionCb>(zopMatrixRepaint));
  if (!zopAttribGetInherited(element, "SCROLLBAR")) zopAttribSet(element, "SCROLLBAR", "YES");

  zopAttribSet(element, "MAP_CB", "zop_matrix_map");
  registerFunction("zop_matrix_map", static_cast<Zcallback>(onMap));
  zopAttribSet(element, "RESIZE_CB", "zop_matrix_resize");
  registerFunction("zop_matrix_resize", static_cast<ZopResizeCb>(zopMatrixResizeCb));
  zopAttribSet(element, "BUTTON_CB", "zop_matrix_botao");
  registerFunction("zop_matrix_botao", static_cast<ZopButtonCb>(zopMatrixButtonCb));
  zopAttribSet(element, "MOTION_CB", "zop_matrix_move");
  registerFunction("zop_matrix_move", static_cast<ZopMotionCb>(zopMatrixMotionCb));

  for (const AppCallback& cb : kAppCallbacks) {
    // ACTION was handled above. Going through here it would find "zop_matrix_repaint" as the
    // present value and record the internal function as the application's own.
    if (is(cb.attribute, "ACTION")) continue;
    // A callback name already on the element is moved aside before the internal name replaces it.
    if (const char* v = zopAttribGetLocal(element, cb.attribute))
      zopAttribStore(element, cb.appName, v);
    zopAttribSet(element, cb.attribute, cb.internal);
  }
  registerFunction("zop_matrix_tecla", static_cast<ZopKeypressCb>(zopMatrixKeyPressCb));
  registerFunction("zop_matrix_getfocus", static_cast<Zcallback>(zopMatrixGetFocusCb));
  registerFunction("zop_matrix_killfocus", zopMatrixKillFocusCb);
  registerFunction("zop_matrix_scrollcb", static_cast<ZopScrollCb>(zopMatrixScrollCb));

  d->textEditor = ZopText("zop_matrix_textcb");
  registerFunction("zop_matrix_textcb", zopMatrixTextCb);
  ZopSetAttribute(d->textEditor, "VALUE", "");
  d->dropEditor = ZopList("zop_matrix_dropcb");
  registerFunction("zop_matrix_dropcb", zopMatrixDropCb);
  ZopSetAttribute(d->dropEditor, "DROPDOWN", "YES");
  ZopSetAttribute(d->dropEditor, "K_ANY", "zop_matrix_drop_tecla");
  registerFunction("zop_matrix_drop_tecla", zopMatrixDropKeyCb);
  registerFunction("zop_matrix_edit_killfocus", zopMatrixEditKillFocusCb);
  for (Zhandle* editor : {d->textEditor, d->dropEditor}) {
    if (!editor) continue;
    ZopSetAttribute(editor, "GETFOCUS_CB", "_do_nothing_");
    ZopSetAttribute(editor, "KILLFOCUS_CB", "zop_matrix_edit_killfocus");
    // The editors' callbacks receive the editor, not the matrix; this attribute is the way back to
    // the matrix. Its name is registered as a pointer attribute in zopMatrixOpen.
    ZopSetAttribute(editor, "MATRIX_HANDLE", element);
  }
  ZopSetAttribute(element, "BORDER", "NO");
  if (d->textEditor) ZopSetAttribute(d->textEditor, "BORDER", "YES");
  if (d->dropEditor) ZopSetAttribute(d->dropEditor, "MULTIPLE", "NO");
  d->activeEditor = d->textEditor;

  ZopSetAttribute(element, "FRAMECOLOR", "100 100 100");
  ZopSetAttribute(element, "_MATRIX_FIRST_TIME_", "1");
  zopAttribSet(element, "Zop_matrix_cursor", kCursorName);
  return element;
}

// The editors are mapped inside the matrix's native window, so the matrix must be mapped first,
// and nothing is done when that gave no native handle. Both editors start hidden and inactive.
void map(Zhandle* element, Zhandle* parent) {
  zopClassDefaultMap(element, parent);
  MATRIX_DATA* d = zopMatrixGetData(element);
  if (!d || !element->nativeHandle) return;
  for (Zhandle* editor : {d->textEditor, d->dropEditor}) {
    if (!editor) continue;
    zopMethodSetPosition(editor, element->x, element->y);
    zopMethodMap(editor, element);
    ZopSetAttribute(editor, "VISIBLE", "NO");
    ZopSetAttribute(editor, "ACTIVE", "NO");
  }
}

// The record is unhooked first: editors that lose the focus while they go find no record.
void destroy(Zhandle* element) {
  // Reads the element's own attribute only. zopMatrixGetData would search the ancestors too and
  // could hand back the record of an enclosing matrix, which would then be deleted here.
  MATRIX_DATA* d = zopKnownRecord<MATRIX_DATA>(zopAttribGetLocal(element, kRecordName));
  if (!d) return;
  zopMatrixSetData(element, nullptr);
  zopLiveRecords<MATRIX_DATA>().erase(d);
  for (const char* name : {"POSX", "DX", "POSY", "DY"}) zopAttribSet(element, name, nullptr);
  if (d->canvas) vekKillCanvas(d->canvas);
  d->canvas = nullptr;
  // Destroying one editor can run callbacks, so each is tested for being alive just before its own
  // turn.
  if (d->textEditor && zopHandleIsAlive(d->textEditor)) ZopDestroy(d->textEditor);
  if (d->dropEditor && zopHandleIsAlive(d->dropEditor)) ZopDestroy(d->dropEditor);
  delete d;
}

// The alignment, colour and font attributes of cells, lines and columns that only redraw.
bool colorFontName(const char* name, int* lin, int* col) {
  for (const char* prefix : {"FONT", "FGCOLOR", "BGCOLOR"}) {
    size_t len = std::strlen(prefix);
    if (std::strncmp(name, prefix, len) != 0) continue;
    const char* p = name + len;
    int a = 0, b = 0;
    // When no number follows "*:", as in "FONT*:*", control goes on to the plain number read
    // below, which fails at the asterisk, so the name is refused.
    if (p[0] == '*' && p[1] == ':' && zopReadIntAt(p + 2, 10, &b)) {
      *lin = -1;
      *col = b;
      return true;
    }
    const char* q = zopReadIntAt(p, 10, &a);
    // A name with a line but no colon, such as "FGCOLOR2", is not a cell name and is left to the
    // class default.
    if (!q || *q != ':') return false;
    if (q[1] == '*') {
      *lin = a;
      *col = -1;
      return true;
    }
    if (!zopReadIntAt(q + 1, 10, &b)) return false;
    *lin = a;
    *col = b;
    return true;
  }
  return false;
}

void repaintIfShown(Zhandle* element) {
  if (zopMatrixCanDraw(element)) zopMatrixRepaint(element, 0, 0);
}

void clearMarksIfShown(Zhandle* element) {
  if (zopMatrixCanDraw(element)) zopMatrixClearMarks(element);
}

// Dispatches in a fixed order: elements without their own record, callbacks, the time before the
// cells exist, then the live attributes. Names that match nothing end in the class default.
void setAttr(Zhandle* element, const char* name, const char* value) {
  if (!name) return;
  MATRIX_DATA* d = zopMatrixGetData(element);
  if (!d || d->element != element) {
    zopClassDefaultSetAttr(element, name, value);
    return;
  }
  // There is no return here: the name also travels on to the class default below. A null value
  // brings back the built-in cursor.
  if (is(name, "CURSOR")) {
    if (value)
      zopAttribStore(element, "Zop_matrix_cursor", value);
    else
      zopAttribSet(element, "Zop_matrix_cursor", kCursorName);
  }
  // A null value clears the application's callback but keeps the internal one installed, so the
  // matrix goes on working.
  for (const AppCallback& cb : kAppCallbacks) {
    if (!is(name, cb.attribute)) continue;
    zopAttribStore(element, cb.appName, value);  // before the table entry goes, value may be it
    zopAttribSet(element, cb.attribute, cb.internal);
    return;
  }
  // Before mapping there is no cell table to change. Values are only stored as attributes, and
  // zopMatrixInit reads what it needs from them when the element is mapped.
  if (!element->nativeHandle || !d->cellsReady) {
    zopClassDefaultSetAttr(element, name, value);
    return;
  }
  int a = 0, b = 0;
  int v[2] = {0, 0};
  if (is(name, "VALUE")) {
    zopMatrixSetCell(element, d->lines.focus + 1, d->columns.focus + 1, value);
  } else if (is(name, "CARET")) {
    zopMatrixSetCaretAttr(element, value);
  } else if (is(name, "SELECTION")) {
    zopMatrixSetSelectionAttr(element, value);
  } else if (is(name, "ADDLIN")) {
    zopMatrixAddLin(element, value);
  } else if (is(name, "DELLIN")) {
    zopMatrixDelLin(element, value);
  } else if (is(name, "ADDCOL")) {
    zopMatrixAddCol(element, value);
  } else if (is(name, "DELCOL")) {
    zopMatrixDelCol(element, value);
  } else if (is(name, "NUMLIN")) {
    zopMatrixSetNumLin(element, value);
  } else if (is(name, "NUMCOL")) {
    zopMatrixSetNumCol(element, value);
  } else if (is(name, "MARKED")) {
    zopMatrixSetMarked(element, value);
  } else if (is(name, "MARK_MODE") || is(name, "AREA") || is(name, "MULTIPLE")) {
    // Marks made under the old marking rules may not be valid under the new ones, so they are
    // dropped.
    clearMarksIfShown(element);
  } else if (is(name, "FOCUS_CELL")) {
    zopMatrixSetFocusCellAttr(element, value);
  } else if (is(name, "ORIGIN")) {
    zopMatrixSetOrigin(element, value);
  } else if (is(name, "EDIT_MODE")) {
    zopMatrixSetEditModeAttr(element, value);
  } else if (is(name, "FGCOLOR") || is(name, "BGCOLOR")) {
    repaintIfShown(element);
  } else if (is(name, "ACTIVE")) {
    zopClassDefaultSetAttr(element, name, value);  // may move the focus: its callbacks may destroy
    // The record may have been deleted by now, so d is only compared here and not read. A fresh
    // lookup that gives the same pointer shows that the matrix still has its record.
    if (zopMatrixGetData(element) == d) repaintIfShown(element);
  } else if (is(name, "REDRAW")) {
    zopMatrixSetRedraw(element, value);
  } else if (zopReadInts(name, ":", v) == 2) {
    if (v[1] == 0 || v[0] == 0)
      zopMatrixRedrawTitle(element, v[0], v[1]);
    else
      zopMatrixSetCell(element, v[0], v[1], value);
  } else if (numbered(name, "WIDTH", &a)) {
    zopMatrixSetSizeAttr(element, a, ZOP_MAT_COLS);
  } else if (numbered(name, "HEIGHT", &a)) {
    zopMatrixSetSizeAttr(element, a, ZOP_MAT_LINES);
  } else if (numbered(name, "ALIGNMENT", &a)) {
    zopMatrixSetAlignmentAttr(element, a);
  } else if (colorFontName(name, &a, &b)) {
    // Either number may be -1 here, meaning that all lines or all columns are affected.
    zopMatrixRedrawColorAttr(element, a, b);
  } else if (numbered(name, "ACTIVELIN", &a)) {
    zopMatrixSetActiveAttr(element, a, ZOP_MAT_LINES, value);
  } else if (numbered(name, "ACTIVECOL", &a)) {
    zopMatrixSetActiveAttr(element, a, ZOP_MAT_COLS, value);
  } else {
    zopClassDefaultSetAttr(element, name, value);
  }
}

char* numberText(int n) {
  // One buffer serves all calls, so a returned count is overwritten by the next one and must be
  // copied if both are needed. Sixteen bytes hold the longest 32-bit value, "-2147483648", which
  // needs 12 with its end.
  static char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%d", n);
  return buffer;
}

// Mirrors setAttr: until the cells are ready every name goes to the class default, and afterwards
// live state is answered from the record.
char* getAttr(Zhandle* element, const char* name) {
  if (!name) return nullptr;
  MATRIX_DATA* d = zopMatrixGetData(element);
  if (!d || d->element != element || !d->cellsReady) return zopClassDefaultGetAttr(element, name);
  if (!element->nativeHandle) return nullptr;  // no WID yet
  int v[2] = {0, 0};
  int a = 0, b = 0;
  if (zopReadInts(name, ":", v) == 2) {
    // Only real cells come from the cell table; titles, with a 0 in either place, are read as
    // ordinary attributes.
    if (v[0] != 0 && v[1] != 0) return const_cast<char*>(zopMatrixGetCell(element, v[0], v[1]));
    return zopClassDefaultGetAttr(element, name);
  }
  if (is(name, "VALUE"))
    return const_cast<char*>(zopMatrixGetCell(element, d->lines.focus + 1, d->columns.focus + 1));
  if (is(name, "CARET")) return zopMatrixGetCaretAttr(element);
  if (is(name, "SELECTION")) return zopMatrixGetSelectionAttr(element);
  if (numbered(name, "WIDTH", &a)) return zopMatrixGetSizeAttr(element, a, ZOP_MAT_COLS);
  if (numbered(name, "HEIGHT", &a)) return zopMatrixGetSizeAttr(element, a, ZOP_MAT_LINES);
  if (is(name, "NUMLIN")) return numberText(d->lines.count);
  if (is(name, "NUMCOL")) return numberText(d->columns.count);
  if (is(name, "MARKED")) return zopMatrixGetMarked(element);
  if (is(name, "FOCUS_CELL")) return zopMatrixGetFocusCellAttr(element);
  if (is(name, "EDIT_MODE")) return zopMatrixGetEditModeAttr(element);
  if (is(name, "ORIGIN")) return zopMatrixGetOrigin(element);
  if (is(name, "FGCOLOR") || is(name, "BGCOLOR")) {
    if (char* own = zopAttribGetInherited(element, name)) return own;
    return zopClassDefaultGetAttr(element, name);
  }
  if (colorFontName(name, &a, &b)) {
    if (a >= 0 && b >= 0) {
      // FONT and FGCOLOR share their first letter, so the second one tells them apart;
      // colorFontName has already limited the name to the three prefixes.
      const char* s = name[0] == 'F' && name[1] == 'O' ? zopMatrixGetCellFont(element, a, b)
                      : name[0] == 'F'                 ? zopMatrixGetCellFgColor(element, a, b)
                                                       : zopMatrixGetCellBgColor(element, a, b);
      return const_cast<char*>(s);
    }
    // A whole line or column has no computed value. It gives what was set for exactly that name,
    // or else the matrix's general attribute: "FONT*:2" falls back to FONT.
    if (char* own = zopAttribGetLocal(element, name)) return own;
    const char* base = name[0] == 'B' ? "BGCOLOR" : name[1] == 'O' ? "FONT" : "FGCOLOR";
    return ZopGetAttribute(element, base);
  }
  return zopClassDefaultGetAttr(element, name);
}

// The strings returned here are constants despite the char* type, so callers must not write to
// them.
char* getDefaultAttr(Zhandle* element, const char* name) {
  if (!element || !name) return nullptr;
  int n = 0;
  if (is(name, "AREA")) return const_cast<char*>("CONTINUOUS");
  if (is(name, "MARK_MODE")) return const_cast<char*>("NO");
  // Column 0, which holds the line titles, is left-aligned and the others are centred:
  // "ALIGNMENT0" gives ALEFT, "ALIGNMENT3" gives ACENTER.
  if (numbered(name, "ALIGNMENT", &n)) return const_cast<char*>(n == 0 ? "ALEFT" : "ACENTER");
  if (is(name, "WIDTHDEF")) return const_cast<char*>("80");
  if (is(name, "HEIGHTDEF")) return const_cast<char*>("8");
  if (is(name, "NUMLIN_VISIBLE")) return const_cast<char*>("3");
  if (is(name, "NUMCOL_VISIBLE")) return const_cast<char*>("4");
  if (is(name, "RESIZEMATRIX")) return const_cast<char*>("NO");
  return zopClassDefaultGetDefaultAttr(element, name);
}

// "<name><lin>:<col>" into buffer; false when it does not fit.
bool cellName(char (&buffer)[52], const char* name, int lin, int col) {
  if (!name) return false;
  // snprintf returns the length the full name would need, so a name that was cut short is refused
  // instead of addressing a different cell. "BGCOLOR" with 2 and 3 becomes "BGCOLOR2:3". Two
  // numbers of 11 characters and the colon still leave 28 for the name.
  int n = std::snprintf(buffer, sizeof buffer, "%s%d:%d", name, lin, col);
  return n >= 0 && static_cast<size_t>(n) < sizeof buffer;
}

}  // namespace

// A callback may have destroyed the element: a dead one has no record.
MATRIX_DATA* zopMatrixGetData(Zhandle* element) {
  if (!zopHandleIsAlive(element)) return nullptr;
  // The search climbs to the ancestors, so the result may belong to an enclosing matrix. Code that
  // must act on this very element compares d->element with it, as onMap, setAttr and getAttr do.
  return zopKnownRecord<MATRIX_DATA>(zopAttribGetInherited(element, kRecordName));
}

// Only attaches or, with null, detaches the record; the live set and the record's lifetime are
// left to create and destroy.
void zopMatrixSetData(Zhandle* element, MATRIX_DATA* record) {
  zopAttribSet(element, kRecordName, record);
}

Zhandle* zopMatrixOf(Zhandle* element) {
  MATRIX_DATA* d = zopMatrixGetData(element);
  return d ? d->element : nullptr;
}

namespace {
// Missing, unreadable and negative counts all read as 0. The two visible counts are asked for as
// attributes, through the dispatch, while the others are taken straight from the stored ones.
int readCount(Zhandle* element, const char* name) {
  const char* v = is(name, "NUMLIN_VISIBLE") || is(name, "NUMCOL_VISIBLE")
                      ? ZopGetAttribute(element, name)
                      : zopAttribGetInherited(element, name);
  int n = 0;
  if (!v || !zopReadInt(v, &n) || n < 0) return 0;
  return n;
}
}  // namespace

// The cell table's limit holds for counts read before mapping too: lines and columns that
// would not fit read as none, as mapping would make them.
int zopMatrixGetCount(Zhandle* element, const char* name) {
  const int n = readCount(element, name);
  if (is(name, "NUMLIN") || is(name, "NUMCOL")) {
    const int other = readCount(element, is(name, "NUMLIN") ? "NUMCOL" : "NUMLIN");
    return zopMatrixCountsFit(n, other) ? n : 0;
  }
  // Other counts are tested against a single line or column, and one that is too large is capped
  // at the limit instead of becoming 0.
  return zopMatrixCountsFit(n, 1) ? n : static_cast<int>(zopMatrixMaxCells);
}

bool zopMatrixShown(Zhandle* element) {
  if (!zopHandleIsAlive(element)) return false;  // a callback of the caller's destroyed it
  Zhandle* dialog = ZopGetDialog(element);
  return zopAttribGetBoolean(element, "VISIBLE") == 1 && dialog &&
         zopAttribGetBoolean(dialog, "VISIBLE") == 1;
}

// Attributes can be set before mapping, while hidden, or from a callback that destroyed the
// element, so drawing needs a record, a canvas, ready cells and a visible matrix in a visible
// dialog.
bool zopMatrixCanDraw(Zhandle* element) {
  MATRIX_DATA* d = zopMatrixGetData(element);
  return d && d->canvas && d->cellsReady && zopMatrixShown(element);
}

// Turns the attributes stored before mapping into live state; onMap calls it once the canvas
// exists. The steps build on each other: counts, then the table, title sizes, canvas size, cell
// sizes, the last visible cells and finally the values.
void zopMatrixInit(Zhandle* element) {
  MATRIX_DATA* d = zopMatrixGetData(element);
  if (!d) return;
  d->valueCb = nullptr;
  d->valueEditCb = nullptr;
  // VALUE_EDIT_CB counts only together with VALUE_CB; alone it is ignored.
  if (Zcallback cb = zopwinCallbackOf(element, "VALUE_CB")) {
    d->valueCb = zopCallbackCast<ZopMatrixValueCb>(cb);
    if (Zcallback edit = zopwinCallbackOf(element, "VALUE_EDIT_CB"))
      d->valueEditCb = zopCallbackCast<ZopMatrixValueEditCb>(edit);
  }
  d->lines.count = zopMatrixGetCount(element, "NUMLIN");
  d->columns.count = zopMatrixGetCount(element, "NUMCOL");
  // If the table cannot be had at the requested size, the matrix goes on empty. If even the empty
  // table fails, cellsReady is not set here and no cell is touched.
  if (!zopMatrixAllocCells(d)) {
    d->lines.count = d->columns.count = 0;
    if (!zopMatrixAllocCells(d)) return;
  }
  d->columns.titleSize = zopMatrixTitleWidth(element);
  d->lines.titleSize = zopMatrixTitleHeight(element);
  zopMatrixUpdateCanvasSize(element);
  for (int dim : {ZOP_MAT_COLS, ZOP_MAT_LINES}) {
    MATRIX_DIM& m = zopMatrixDim(d, dim);
    m.total = 0;
    for (int i = 0; i < m.count; ++i) {
      int s = dim == ZOP_MAT_COLS ? zopMatrixColWidth(element, i) : zopMatrixLineHeight(element, i);
      // A column or line is never larger than the visible area: a width of 300 with 200 visible
      // becomes 200, and a negative visible size gives 0. The total adds up the limited sizes, not
      // the requested ones.
      if (s > m.visible) s = m.visible > 0 ? m.visible : 0;
      m.sizes[i] = s;
      m.total += s;
    }
    m.first = 0;
    m.scroll = 0;
    m.focus = 0;
  }
  d->editMode = 0;
  d->lastSelectionKind = -1;
  zopMatrixUpdateLast(element, ZOP_MAT_COLS);
  zopMatrixUpdateLast(element, ZOP_MAT_LINES);
  // With a value callback the application supplies the texts, so none are loaded from attributes.
  if (!d->valueCb) zopMatrixLoadValues(element, 0, 0);
  d->activeEditor = d->textEditor;
  // From here on setAttr and getAttr work on the cells, so this must follow all the steps that
  // fill them. The marks are applied after it, as they refer to cells of the finished table.
  d->cellsReady = true;
  if (const char* marked = zopAttribGetInherited(element, "MARKED"))
    zopMatrixSetMarked(element, marked);
}

// Gives null when the application has set no callback or an empty name, so callers must test the
// result before calling it.
Zcallback zopMatrixAppCallback(Zhandle* element, const char* appName) {
  const char* name = zopAttribGetLocal(element, appName);
  return name && *name ? ZopGetFunction(name) : nullptr;
}

void zopMatrixOpen() {
  zopAttribAddPointer(kRecordName);
  zopAttribAddPointer("MATRIX_HANDLE");
  if (Zclass* cls = zopClassCreate("matrix", "n")) {
    zopClassSetMethods(cls, {.setNaturalSize = zopMatrixSetNaturalSize,
                             .create = create,
                             .destroy = destroy,
                             .map = map,
                             .setAttr = setAttr,
                             .getAttr = getAttr,
                             .getDefaultAttr = getDefaultAttr});
  }
  unsigned char pixels[15 * 15];
  for (int y = 0; y < 15; ++y)
    for (int x = 0; x < 15; ++x) {
      char c = kCursorRows[y][x];
      // The pixels are indexes into the three colours set below: 0 for '.', 1 for '#' and 2 for
      // 'o'.
      pixels[y * 15 + x] = c == '#' ? 1 : c == 'o' ? 2 : 0;
    }
  Zhandle* image = ZopImage(15, 15, pixels);
  if (!image) return;
  ZopSetAttribute(image, "0", "BGCOLOR");
  ZopSetAttribute(image, "1", "0 0 0");
  ZopSetAttribute(image, "2", "255 255 255");
  // The pixels run from 0 to 14 each way, so 7:7 is the centre.
  ZopSetAttribute(image, "HOTSPOT", "7:7");
  // An image left from an earlier opening goes first; once the name points to the new image, the
  // old one could no longer be found through it.
  if (Zhandle* old = ZopGetHandle(kCursorName); old && zopHandleIsAlive(old)) ZopDestroy(old);
  ZopSetHandle(kCursorName, image);
}

void zopMatrixClose() {
  if (Zhandle* image = ZopGetHandle(kCursorName)) {
    // The name is released before the image is destroyed, so it does not refer to a dead image in
    // between.
    ZopSetHandle(kCursorName, nullptr);
    if (zopHandleIsAlive(image)) ZopDestroy(image);
  }
}

Zhandle* ZopMatrix(const char* action) { return ZopCreateWithChildren("matrix", action, nullptr); }

void ZopMatSetAttribute(Zhandle* element, const char* name, int lin, int col, const char* value) {
  char buffer[52];
  if (cellName(buffer, name, lin, col)) ZopSetAttribute(element, buffer, value);
}

void ZopMatStoreAttribute(Zhandle* element, const char* name, int lin, int col, const char* value) {
  char buffer[52];
  if (cellName(buffer, name, lin, col)) ZopStoreAttribute(element, buffer, value);
}

char* ZopMatGetAttribute(Zhandle* element, const char* name, int lin, int col) {
  char buffer[52];
  return cellName(buffer, name, lin, col) ? ZopGetAttribute(element, buffer) : nullptr;
}

// A name that does not fit also gives 0, which the caller cannot tell from a cell holding 0.
int ZopMatGetInt(Zhandle* element, const char* name, int lin, int col) {
  char buffer[52];
  return cellName(buffer, name, lin, col) ? ZopGetInt(element, buffer) : 0;
}

float ZopMatGetFloat(Zhandle* element, const char* name, int lin, int col) {
  char buffer[52];
  return cellName(buffer, name, lin, col) ? ZopGetFloat(element, buffer) : 0.0f;
}

void ZopMatSetfAttribute(Zhandle* element, const char* name, int lin, int col, const char* format,
                         ...) {
  char buffer[52];
  // This return comes before va_start, so no va_end is owed.
  if (!format || !cellName(buffer, name, lin, col)) return;
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  // The first pass only measures. It uses up its argument list, so it works on a copy and leaves
  // the original for the second pass. A negative result is a formatting error, and the attribute
  // is then left alone.
  int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (n >= 0) {
    std::string value(static_cast<size_t>(n), '\0');
    // The added 1 is the string's own closing null: formatting 42 with "%d" measures 2, makes a
    // string of 2 characters and allows 3 bytes to be written.
    std::vsnprintf(value.data(), value.size() + 1, format, args);
    ZopStoreAttribute(element, buffer, value.c_str());
  }
  va_end(args);
}
