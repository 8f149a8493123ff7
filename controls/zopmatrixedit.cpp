// Matrix editing: the focus shown as a frame or as an editor placed over the focus cell, the
// choice of the editor (dropdown, an application element, the text), the start and end of
// editing under EDITION_CB, the value written back, and the keys of the text and dropdown
// editors. FOCUS_CELL, EDIT_MODE, CARET and SELECTION are handled here.
#include <cstdio>
#include <cstring>
#include <string>

#include "win/zopwinservices.h"
#include "zopattrib.h"
#include "zopclass.h"
#include "zophandle.h"
#include "zopmatrixinput.h"
#include "zoprecords.h"

// Every application callback in this file gets lin and col counted from 1, while the fields and
// helpers count from 0, so each call adds 1.
typedef int (*DropCb)(Zhandle* element, Zhandle* dropdown, int lin, int col);
typedef int (*FieldCb)(Zhandle* element, Zhandle** field, int lin, int col);
typedef int (*EditionCb)(Zhandle* element, int lin, int col, int mode);
typedef int (*ItemCb)(Zhandle* element, int lin, int col);
typedef int (*DropSelectCb)(Zhandle* element, int lin, int col, Zhandle* dropdown,
                            const char* text, int item, int state);
typedef int (*MatrixActionCb)(Zhandle* element, int key, int lin, int col, int editing,
                              const char* text);

namespace {

// Gives the caller its own string, independent of the pointer an attribute call returned. Null
// becomes empty, so code that must tell the two apart tests the pointer itself, as showEditor does
// for FONT.
std::string copyOf(const char* text) { return text ? std::string(text) : std::string(); }

bool isAppEditor(const MATRIX_DATA* d, const Zhandle* editor) {
  return editor != d->textEditor && editor != d->dropEditor;
}

// The value an editor holds: for the dropdown the text of its selected item.
std::string editorValue(const MATRIX_DATA* d, Zhandle* editor) {
  if (!editor) return std::string();
  const char* value = ZopGetAttribute(editor, "VALUE");
  // The dropdown's VALUE is the number of the selected item, and that number is itself the name of
  // the attribute with the item's text: VALUE "3" leads to attribute "3". With no selection the
  // result is empty.
  if (editor == d->dropEditor) return copyOf(value && *value ? ZopGetAttribute(editor, value) : nullptr);
  return copyOf(value);
}

// Chooses the editor of the focus cell (lin, col): the dropdown when DROP_CB accepts, an element
// of FIELD_CB, else the text.
void chooseEditor(Zhandle* e, MATRIX_DATA* d, int lin, int col) {
  Zcallback drop = zopMatrixCallbackOf(e, "DROP_CB");
  if (drop && d->editMode && d->dropEditor) {
    // Kept from before DROP_CB runs, so that Esc in zopMatrixDropKeyCb can put the old cell value
    // back.
    ZopStoreAttribute(d->dropEditor, "PREVIOUSVALUE", copyOf(zopMatrixGetCellValue(e, lin, col)).c_str());
    // Selects the first item in advance, for a callback that fills the list but picks nothing.
    ZopSetAttribute(d->dropEditor, "VALUE", "1");
    int r = zopCallbackCast<DropCb>(drop)(e, d->dropEditor, lin + 1, col + 1);
    // The callback may have destroyed the matrix, and then d must not be touched. This check
    // follows the application calls throughout the file.
    if (!zopMatrixStillThere(e, d)) return;
    if (r == ZOP_DEFAULT) {
      d->activeEditor = d->dropEditor;
      // An accepted dropdown must have a selected item, because editorValue reads the text through
      // it; a VALUE of 0 is therefore turned into 1.
      if (ZopGetInt(d->dropEditor, "VALUE") == 0)
        ZopSetAttribute(d->dropEditor, "VALUE", "1");
      else
        ZopStoreAttribute(d->dropEditor, "VALUE", copyOf(ZopGetAttribute(d->dropEditor, "VALUE")).c_str());
      return;
    }
  }
  // An empty FIELD_CB name counts as no callback, so ZopGetFunction is not asked for it.
  const char* fieldName = ZopGetAttribute(e, "FIELD_CB");
  Zcallback field = fieldName && *fieldName ? ZopGetFunction(fieldName) : nullptr;
  if (field) {
    Zhandle* editor = nullptr;
    int r = zopCallbackCast<FieldCb>(field)(e, &editor, lin + 1, col + 1);
    if (!zopMatrixStillThere(e, d)) return;
    // The callback must both accept and hand over a live element; otherwise the cell falls back to
    // the text editor.
    if (r == ZOP_DEFAULT && editor && zopHandleIsAlive(editor)) {
      d->activeEditor = editor;
      // An element the application has not mapped yet has no native handle and could not be placed
      // or shown, so it is mapped under the matrix here. ZOPWIN_IS_MAPPING is set on the matrix
      // just for that call.
      if (!editor->nativeHandle) {
        zopAttribSet(e, "ZOPWIN_IS_MAPPING", "YES");
        zopMethodMap(editor, e);
        zopAttribSet(e, "ZOPWIN_IS_MAPPING", nullptr);
      }
      // The element belongs to the application, so the names of the matrix's focus and key
      // callbacks, and the matrix handle, are attached to it whenever it is chosen.
      ZopSetAttribute(editor, "ZOP_MATRIX_GETFOCUS_CB", "zop_matrix_getfocus");
      ZopSetAttribute(editor, "ZOP_MATRIX_KILLFOCUS_CB", "zop_matrix_killfocus");
      ZopSetAttribute(editor, "ZOP_MATRIX_KEY_CB", "zop_matrix_textcb");
      ZopSetAttribute(editor, "MATRIX_HANDLE", e);
      return;
    }
  }
  d->activeEditor = d->textEditor;
}

// Places the active editor over cell (lin, col) with the cell's colours and the matrix's font
// and masks, shows it and gives it the keyboard focus.
void showEditor(Zhandle* e, MATRIX_DATA* d, int lin, int col) {
  chooseEditor(e, d, lin, col);
  // Choosing the editor may have run DROP_CB or FIELD_CB, so existence, visibility and focus are
  // tested again before anything is placed.
  if (!zopMatrixStillThere(e, d) || !zopMatrixFocusVisible(e) || !d->hasFocus) return;
  Zhandle* editor = d->activeEditor;
  if (!editor) return;
  // The dropdown is left out because its VALUE is an item number already settled in chooseEditor,
  // not the cell's text.
  if (editor != d->dropEditor)
    ZopStoreAttribute(editor, "VALUE", copyOf(zopMatrixGetCellValue(e, lin, col)).c_str());
  int x, y, w, h;
  if (!zopMatrixCellRect(e, lin, col, &x, &y, &w, &h)) return;
  w -= 1;
  h -= 1;
  // The cell rectangle is relative to the matrix. An application element is positioned outside it,
  // so the matrix's own position is added, and that of every "tabs" ancestor.
  if (isAppEditor(d, editor)) {
    x += e->x;
    y += e->y;
    for (Zhandle* p = ZopGetParent(e); p; p = ZopGetParent(p)) {
      const char* type = ZopGetType(p);
      if (type && std::strcmp(type, "tabs") == 0) {
        x += p->x;
        y += p->y;
      }
    }
  }
  int cw, ch;
  zopMatrixCharSize(e, &cw, &ch);
  char size[32];
  // SIZE is counted in quarters of a character's width and eighths of its height: a cell of 80 by
  // 16 pixels with characters of 8 by 16 gives "40x8".
  std::snprintf(size, sizeof size, "%dx%d", w * 4 / cw, h * 8 / ch);
  zopAttribStore(editor, "SIZE", size);
  // The pixel geometry has to be in the fields before zopwinApplyLayout, which is given nothing
  // but the editor.
  editor->x = x;
  editor->y = y;
  editor->currentWidth = w;
  editor->currentHeight = h;
  zopwinApplyLayout(editor);
  zopMatrixSetEditorColors(e);
  for (const char* name : {"FONT", "MASK", "MASK_CB"}) {
    const char* value = ZopGetAttribute(e, name);
    std::string kept = copyOf(value);
    // Null is passed on as null, not as empty text, so an attribute the matrix lacks does not
    // linger on an editor that was used earlier with another value.
    ZopStoreAttribute(editor, name, value ? kept.c_str() : nullptr);
  }
  {
    // The guard covers only the showing and enabling; zopMatrixGrabFocus sets up its own.
    ZopMatrixQuietFocus quiet;
    ZopSetAttribute(editor, "VISIBLE", "YES");
    ZopSetAttribute(editor, "ACTIVE", "YES");
  }
  zopMatrixGrabFocus(editor);
}

// Calls an item callback for the current focus cell. The cell is read at the moment of the call,
// so LEAVEITEM_CB has to come before the focus moves and ENTERITEM_CB after. A missing callback
// answers ZOP_DEFAULT, which lets the move go on.
int callItem(Zhandle* e, const char* name) {
  MATRIX_DATA* d = zopMatrixGetData(e);
  Zcallback f = d ? zopMatrixCallbackOf(e, name) : nullptr;
  if (!f) return ZOP_DEFAULT;
  return zopCallbackCast<ItemCb>(f)(e, d->lines.focus + 1, d->columns.focus + 1);
}

// The inactive list may be shorter than the matrix; an index outside it counts as active.
bool inactive(const MATRIX_DIM& dim, int i) {
  return i >= 0 && static_cast<size_t>(i) < dim.inactive.size() && dim.inactive[i];
}

// The application's ACTION on a key of an editor: the code to answer at once, or 0 with the key
// to go on with in *key.
int appAction(Zhandle* m, MATRIX_DATA* d, int* key, const char* text) {
  Zcallback f = zopMatrixAppCallback(m, "ZOP_MATRIX_APP_ACTION");
  if (!f) return 0;
  int r = zopCallbackCast<MatrixActionCb>(f)(m, *key, d->lines.focus + 1, d->columns.focus + 1, 1,
                                             text);
  // These three codes are returned without touching d, so they need no check that the matrix
  // survived.
  if (r == ZOP_IGNORE || r == ZOP_CLOSE || r == ZOP_CONTINUE) return r;
  if (!zopMatrixStillThere(m, d)) return ZOP_IGNORE;
  // Any other answer is taken as a key code that replaces the pressed one, and the caller's switch
  // then acts on the new key.
  if (r != ZOP_DEFAULT) *key = r;
  return 0;
}

// Leaves the editor on an arrow key: stop editing, leave and enter the cell, then the matrix's
// own handling of the key.
int arrowOut(Zhandle* m, MATRIX_DATA* d, int key) {
  // Ending the edit comes first because it commits the value and EDITION_CB may refuse it. If
  // LEAVEITEM_CB refuses afterwards, the value is already written and only the move is dropped.
  if (zopMatrixEditMode(m, 0) != ZOP_DEFAULT || !zopMatrixStillThere(m, d)) return ZOP_IGNORE;
  if (zopMatrixCallLeaveItem(m) == ZOP_IGNORE) return ZOP_IGNORE;
  if (!zopMatrixStillThere(m, d)) return ZOP_IGNORE;
  zopMatrixCallEnterItem(m);
  if (!zopMatrixStillThere(m, d)) return ZOP_IGNORE;
  return zopMatrixKey(m, key);
}

// Hides the focus and stores (lin, col); when the view moved, redraws it and its scroll bars.
void moveFocusInView(Zhandle* e, MATRIX_DATA* d, int lin, int col, bool moved) {
  // Hiding works on the stored focus cell, so it must run before the new cell is stored, or the
  // old frame would stay on the screen. Showing the focus again is left to the caller.
  zopMatrixHideFocus(e);
  if (!zopMatrixStillThere(e, d)) return;
  zopMatrixSetFocusCell(e, lin, col);
  if (!moved) return;
  zopMatrixDraw(e, 0);
  if (!zopMatrixStillThere(e, d)) return;
  zopMatrixSetScrollAttrs(d, ZOP_MAT_LINES);
  zopMatrixSetScrollAttrs(d, ZOP_MAT_COLS);
}

// K_CR in the text editor: one line down; past the last line, the first line of the next
// column, scrolled into view.
void moveDownWrap(Zhandle* m, MATRIX_DATA* d) {
  int changed = zopMatrixMove(zopMatrixStepForward, m, 1, 0, ZOP_MAT_LINES);
  if (!zopMatrixStillThere(m, d)) return;
  MATRIX_DIM& cols = d->columns;
  MATRIX_DIM& lines = d->lines;
  // No change means the focus was already on the last line it could reach, so the move continues
  // in the next column.
  if (!changed) {
    int next = -1;
    // Columns of size 0 are hidden and skipped. If none is left to the right, next stays -1 and
    // the focus keeps its cell.
    for (int c = cols.focus + 1; c < cols.count; ++c)
      if (cols.sizes[c] != 0) {
        next = c;
        break;
      }
    if (next >= 0) {
      bool moved = false;
      // Scrolling is needed when the column lies beyond the last shown one, or is the last one and
      // only partly visible.
      if (next > cols.last || (next == cols.last && cols.lastPart < cols.sizes[next])) {
        int covered = 0;
        // Columns are dropped from the left until their widths make room for the new one, but
        // never past it. With widths 50, 30, 40 and a new column of 60, the first gives 50, the
        // second 80, and the view then starts at the third.
        while (covered < cols.sizes[next] && cols.first < next && cols.first < cols.count - 1)
          covered += cols.sizes[cols.first++];
        zopMatrixUpdateScrollPos(m, ZOP_MAT_COLS);
        zopMatrixUpdateLast(m, ZOP_MAT_COLS);
        moved = true;
      }
      // Finds the first line with a height; the bound stops the search at the last line when all
      // are hidden.
      int line = 0;
      while (line < lines.count - 1 && lines.sizes[line] == 0) ++line;
      if (line != lines.first) {
        lines.first = line;
        zopMatrixUpdateScrollPos(m, ZOP_MAT_LINES);
        zopMatrixUpdateLast(m, ZOP_MAT_LINES);
        moved = true;
      }
      moveFocusInView(m, d, line, next, moved);
      if (!zopMatrixStillThere(m, d)) return;
    }
  }
  // After the move, the new focus cell becomes the only marked one. The focus is shown last so
  // that the drawing does not cover it.
  zopMatrixClearMarks(m);
  zopMatrixToggleMark(m, 0, lines.focus, cols.focus, lines.focus, cols.focus);
  zopMatrixDraw(m, 0);
  zopMatrixShowFocus(m);
}

// Shift+Enter has no wrap: the result of the move is ignored, so at the top the focus stays and
// its cell is simply marked again.
void moveUp(Zhandle* m, MATRIX_DATA* d) {
  zopMatrixMove(zopMatrixStepBack, m, 1, 0, ZOP_MAT_LINES);
  if (!zopMatrixStillThere(m, d)) return;
  zopMatrixClearMarks(m);
  zopMatrixToggleMark(m, 0, d->lines.focus, d->columns.focus, d->lines.focus, d->columns.focus);
  zopMatrixShowFocus(m);
}

// One buffer serves all matrices, so the text returned for FOCUS_CELL holds only until the next
// request.
char focusCellText[32];

}  // namespace

// The attribute holds the name of a registered function, not a pointer; an unset attribute or a
// null element gives null.
Zcallback zopMatrixCallbackOf(Zhandle* element, const char* attribute) {
  const char* name = element ? ZopGetAttribute(element, attribute) : nullptr;
  return name ? ZopGetFunction(name) : nullptr;
}

// Tells whether the matrix survived a call into the application. Liveness is tested before the
// element is read, and d is only compared, never followed, so it may already be stale.
bool zopMatrixStillThere(Zhandle* element, const MATRIX_DATA* d) {
  return zopHandleIsAlive(element) && zopMatrixGetData(element) == d;
}

int zopMatrixFocusVisible(Zhandle* e) {
  MATRIX_DATA* d = zopMatrixGetData(e);
  return d && zopMatrixCellVisible(e, d->lines.focus, d->columns.focus);
}

// In edit mode this goes through showEditor and so can run DROP_CB or FIELD_CB; callers that use d
// afterwards must check zopMatrixStillThere. Without the keyboard focus nothing is shown.
void zopMatrixShowFocus(Zhandle* e) {
  MATRIX_DATA* d = zopMatrixGetData(e);
  if (!d || !d->canvas || !zopMatrixFocusVisible(e) || !d->hasFocus) return;
  if (d->editMode) {
    showEditor(e, d, d->lines.focus, d->columns.focus);
    return;
  }
  zopMatrixDrawFocus(e, d->lines.focus, d->columns.focus, 1);
  zopMatrixGrabFocus(e);
}

void zopMatrixHideFocus(Zhandle* e) {
  MATRIX_DATA* d = zopMatrixGetData(e);
  if (!d || !d->canvas) return;
  int lin = d->lines.focus, col = d->columns.focus;
  if (d->editMode) {
    // The editor is hidden but stays in activeEditor, because zopMatrixEditMode still reads its
    // value after this call.
    if (d->activeEditor) {
      ZopMatrixQuietFocus quiet;
      ZopSetAttribute(d->activeEditor, "VISIBLE", "NO");
      ZopSetAttribute(d->activeEditor, "ACTIVE", "NO");
    }
    if (zopMatrixFocusVisible(e)) {
      // Edit mode is switched off just for this drawing, so that the cell under the editor is
      // painted as an ordinary one, and then restored for the caller.
      d->editMode = 0;
      zopMatrixDrawCells(e, lin, col, lin, col);
      d->editMode = 1;
    }
  } else if (zopMatrixFocusVisible(e)) {
    zopMatrixDrawFocus(e, lin, col, 0);
  }
}

// Only stores the position: no range check, no drawing. The old focus should be hidden first.
void zopMatrixSetFocusCell(Zhandle* e, int lin, int col) {
  MATRIX_DATA* d = zopMatrixGetData(e);
  if (!d) return;
  d->lines.focus = lin;
  d->columns.focus = col;
}

void zopMatrixMoveFocus(Zhandle* e, int lin, int col) {
  zopMatrixHideFocus(e);
  zopMatrixSetFocusCell(e, lin, col);
  zopMatrixShowFocus(e);
}

// For callers that have already hidden the old focus; zopMatrixMoveFocus does both.
void zopMatrixPlaceFocus(Zhandle* e, int lin, int col) {
  zopMatrixSetFocusCell(e, lin, col);
  zopMatrixShowFocus(e);
}

void zopMatrixGrabFocus(Zhandle* element) {
  // While a kill-focus handler runs, the focus is on its way elsewhere and is not pulled back.
  if (!element || zopMatrixInsideKillFocus) return;
  ZopMatrixQuietFocus quiet;
  ZopSetFocus(element);
}

// ZOP_DEFAULT means the mode was switched, ZOP_IGNORE that it was not. ZOP_DEFAULT does not
// promise that the matrix still exists, since callbacks run on the way, so callers check that too.
int zopMatrixEditMode(Zhandle* e, int start) {
  MATRIX_DATA* d = zopMatrixGetData(e);
  if (!d || !d->canvas || !d->cellsReady) return ZOP_IGNORE;
  if (zopBooleanText(ZopGetAttribute(e, "ACTIVE")) == 0) return ZOP_IGNORE;
  // Starting while already editing only returns the focus to the editor; EDITION_CB is not asked
  // again.
  if (d->editMode && start) {
    zopMatrixGrabFocus(d->activeEditor);
    return ZOP_IGNORE;
  }
  if (!d->editMode && !start) return ZOP_IGNORE;
  if (d->lines.count == 0 || d->columns.count == 0) return ZOP_IGNORE;
  // The application is asked before anything changes, so a refusal leaves the editor or the frame
  // as it was.
  if (zopMatrixEditionGate(e, start) == ZOP_IGNORE || !zopMatrixStillThere(e, d)) return ZOP_IGNORE;
  zopMatrixHideFocus(e);
  int lin = d->lines.focus, col = d->columns.focus;
  if (start) {
    // The cell must be in view first, as an editor is not shown over an invisible cell. Setting
    // editMode before placing the focus makes it appear as an editor instead of a frame.
    zopMatrixRevealFocus(e, lin, col);
    d->editMode = 1;
    zopMatrixPlaceFocus(e, lin, col);
    if (!zopMatrixStillThere(e, d) || !d->activeEditor) return ZOP_DEFAULT;
    // A CARET waiting on the matrix is handed to the editor once and then cleared, so it does not
    // affect the next edit. Otherwise the caret starts at position 1.
    if (const char* caret = zopAttribGetInherited(e, "CARET")) {
      std::string kept(caret);
      ZopStoreAttribute(d->activeEditor, "CARET", kept.c_str());
      zopAttribSet(e, "CARET", nullptr);
    } else {
      ZopSetAttribute(d->activeEditor, "CARET", "1");
    }
  } else {
    // Cleared before the commit, because zopMatrixCommitEdit redraws the cell only outside edit
    // mode, and so that the focus comes back as a frame.
    d->editMode = 0;
    zopMatrixCommitEdit(e);
    zopMatrixPlaceFocus(e, lin, col);
  }
  return ZOP_DEFAULT;
}

void zopMatrixCommitEdit(Zhandle* e) {
  MATRIX_DATA* d = zopMatrixGetData(e);
  if (!d || !d->cellsReady) return;
  int lin = d->lines.focus, col = d->columns.focus;
  if (lin < 0 || col < 0 || lin >= d->lines.count || col >= d->columns.count) return;
  std::string value = editorValue(d, d->activeEditor);
  // With a value callback the application keeps the data and the matrix stores nothing itself.
  if (d->valueEditCb) {
    d->valueEditCb(e, lin + 1, col + 1, value.c_str());
    if (!zopMatrixStillThere(e, d)) return;
  } else {
    zopMatrixStoreCellText(d, lin, col, value.c_str());
  }
  if (!d->editMode && zopMatrixCanDraw(e) && zopMatrixCellVisible(e, lin, col))
    zopMatrixDrawCells(e, lin, col, lin, col);
}

// Asks whether editing may start (mode 1) or end (mode 0). A cell in an inactive line or column is
// refused without calling EDITION_CB; with no callback the answer is yes.
int zopMatrixEditionGate(Zhandle* e, int mode) {
  MATRIX_DATA* d = zopMatrixGetData(e);
  if (!d) return ZOP_IGNORE;
  if (inactive(d->columns, d->columns.focus) || inactive(d->lines, d->lines.focus)) return ZOP_IGNORE;
  Zcallback f = zopMatrixCallbackOf(e, "EDITION_CB");
  if (!f) return ZOP_DEFAULT;
  int r = zopCallbackCast<EditionCb>(f)(e, d->lines.focus + 1, d->columns.focus + 1, mode);
  if (!zopMatrixStillThere(e, d)) return ZOP_IGNORE;
  // On a refusal with the editor still on screen, the focus goes back to it so that typing can
  // continue.
  if (r == ZOP_IGNORE && d->activeEditor &&
      zopwinExactly(ZopGetAttribute(d->activeEditor, "VISIBLE"), "YES"))
    zopMatrixGrabFocus(d->activeEditor);
  return r;
}

int zopMatrixCallLeaveItem(Zhandle* e) { return callItem(e, "LEAVEITEM_CB"); }
// Unlike leaving, entering cannot be refused: the callback's answer is dropped.
int zopMatrixCallEnterItem(Zhandle* e) {
  callItem(e, "ENTERITEM_CB");
  return ZOP_DEFAULT;
}

// Ends a dropdown edit without showing the focus again, which is left to the key handled next. The
// commit runs while editMode is still set and so does not draw; zopMatrixHideFocus then removes
// the editor and paints the new value, and needs editMode set to do so.
int zopMatrixEndDropEdit(Zhandle* m) {
  MATRIX_DATA* d = zopMatrixGetData(m);
  if (!d || zopMatrixEditionGate(m, 0) == ZOP_IGNORE || !zopMatrixStillThere(m, d)) return ZOP_IGNORE;
  zopMatrixCommitEdit(m);
  if (!zopMatrixStillThere(m, d)) return ZOP_IGNORE;
  zopMatrixHideFocus(m);
  d->editMode = 0;
  return ZOP_DEFAULT;
}

int zopMatrixTextCb(Zhandle* text, int key, const char* after) {
  Zhandle* m = zopMatrixOf(text);
  MATRIX_DATA* d = m ? zopMatrixGetData(m) : nullptr;
  if (!d || !d->cellsReady) return ZOP_DEFAULT;
  // A key that reaches the editor after the edit ended (a queued Enter) is not the cell's.
  if (!d->editMode || text != d->activeEditor) return ZOP_IGNORE;
  // A nonzero answer is final; otherwise key may now hold the code the application chose instead.
  if (int r = appAction(m, d, &key, after)) return r;
  switch (key) {
    case ZOP_MAT_K_TAB:
    case ZOP_MAT_K_sTAB:
      if (zopMatrixEditMode(m, 0) == ZOP_DEFAULT && zopMatrixStillThere(m, d))
        return zopMatrixKey(m, key);
      return ZOP_IGNORE;
    // The order is end the edit, leave the old cell, move, enter the new one; a refusal at either
    // of the first two steps keeps the focus where it is.
    case ZOP_MAT_K_CR:
    case ZOP_MAT_K_sCR:
      if (zopMatrixEditMode(m, 0) != ZOP_DEFAULT || !zopMatrixStillThere(m, d)) return ZOP_IGNORE;
      if (zopMatrixCallLeaveItem(m) == ZOP_IGNORE || !zopMatrixStillThere(m, d)) return ZOP_IGNORE;
      if (key == ZOP_MAT_K_CR)
        moveDownWrap(m, d);
      else
        moveUp(m, d);
      if (zopMatrixStillThere(m, d)) zopMatrixCallEnterItem(m);
      return ZOP_IGNORE;
    case ZOP_MAT_K_ESC:
      // Cancelling puts the cell's stored text back in the editor and then ends the edit normally,
      // so the commit writes the old value.
      ZopStoreAttribute(text, "VALUE",
                        copyOf(zopMatrixGetCellValue(m, d->lines.focus, d->columns.focus)).c_str());
      zopMatrixEditMode(m, 0);
      return ZOP_IGNORE;
    case ZOP_MAT_K_UP:
    case ZOP_MAT_K_DOWN:
    case ZOP_MAT_K_cUP:
    case ZOP_MAT_K_cDOWN:
    case ZOP_MAT_K_cLEFT:
    case ZOP_MAT_K_cRIGHT:
      return arrowOut(m, d, key);
    case ZOP_MAT_K_LEFT: {
      // The arrow leaves the cell only from the left edge. In the matrix's text editor that is
      // caret position 1; an application element reports it through LEFT_BORDER.
      const char* border = isAppEditor(d, text) ? "LEFT_BORDER" : "CARET";
      if (ZopGetInt(text, border) != 1) return ZOP_DEFAULT;
      return arrowOut(m, d, key);
    }
    case ZOP_MAT_K_RIGHT: {
      if (isAppEditor(d, text)) {
        if (ZopGetInt(text, "RIGHT_BORDER") != 1) return ZOP_DEFAULT;
        return zopMatrixKey(m, key);
      }
      const char* value = ZopGetAttribute(text, "VALUE");
      // The right edge is one past the last character: with "abc" the caret must be at 4. Before
      // that the editor moves its own caret.
      if (!value || static_cast<size_t>(ZopGetInt(text, "CARET")) != std::strlen(value) + 1)
        return ZOP_DEFAULT;
      return arrowOut(m, d, key);
    }
    // These keys keep their usual meaning inside the editor and do not reach the matrix.
    case ZOP_MAT_K_SP:
    case ZOP_MAT_K_HOME:
    case ZOP_MAT_K_END:
    case ZOP_MAT_K_PGUP:
    case ZOP_MAT_K_PGDN:
    case ZOP_MAT_K_DEL:
      return ZOP_DEFAULT;
    default:
      return zopMatrixKey(m, key);
  }
}

int zopMatrixDropKeyCb(Zhandle* list, int key) {
  Zhandle* m = zopMatrixOf(list);
  MATRIX_DATA* d = m ? zopMatrixGetData(m) : nullptr;
  if (!d || !d->cellsReady || !d->editMode || list != d->activeEditor) return ZOP_DEFAULT;
  if (int r = appAction(m, d, &key, "")) return r;
  switch (key) {
    case ZOP_MAT_K_TAB:
    case ZOP_MAT_K_sTAB:
    case ZOP_MAT_K_CR:
    case ZOP_MAT_K_sCR: {
      // Enter continues as Down and Shift+Enter as Up, so both move on from the cell as in a text
      // editor; the Tab keys pass unchanged.
      int next = key == ZOP_MAT_K_CR ? ZOP_MAT_K_DOWN : key == ZOP_MAT_K_sCR ? ZOP_MAT_K_UP : key;
      if (zopMatrixEndDropEdit(m) == ZOP_DEFAULT && zopMatrixStillThere(m, d))
        return zopMatrixKey(m, next);
      return ZOP_DEFAULT;
    }
    case ZOP_MAT_K_ESC: {
      const char* previous = d->dropEditor ? ZopGetAttribute(d->dropEditor, "PREVIOUSVALUE") : nullptr;
      // Keeps an empty old value, which is restored, apart from a missing one, which is not.
      bool had = previous != nullptr;
      std::string kept = copyOf(previous);
      zopMatrixEditMode(m, 0);
      // Must follow the end of the edit, since that commits the selected item to the cell; the old
      // value then overwrites it.
      if (had && zopMatrixStillThere(m, d)) ZopStoreAttribute(m, "VALUE", kept.c_str());
      return ZOP_DEFAULT;
    }
    default:
      return ZOP_DEFAULT;
  }
}

int zopMatrixDropCb(Zhandle* list, const char* text, int item, int state) {
  Zhandle* m = zopMatrixOf(list);
  MATRIX_DATA* d = m ? zopMatrixGetData(m) : nullptr;
  if (!d || !d->cellsReady) return ZOP_DEFAULT;
  int r = ZOP_DEFAULT;
  if (Zcallback f = zopMatrixCallbackOf(m, "DROPSELECT_CB"))
    r = zopCallbackCast<DropSelectCb>(f)(m, d->lines.focus + 1, d->columns.focus + 1, list, text,
                                         item, state);
  // ZOP_CONTINUE from DROPSELECT_CB ends the edit at once and commits the selection; any other
  // answer leaves the dropdown open for more.
  if (r == ZOP_CONTINUE && zopMatrixStillThere(m, d)) zopMatrixEditMode(m, 0);
  return r;
}

void zopMatrixSetFocusCellAttr(Zhandle* e, const char* value) {
  MATRIX_DATA* d = zopMatrixGetData(e);
  int v[2];
  if (!d || !d->cellsReady || !value || zopReadInts(value, ":", v) != 2) return;
  MATRIX_DIM& lines = d->lines;
  MATRIX_DIM& cols = d->columns;
  if (v[0] < 1 || v[1] < 1 || v[0] > lines.count || v[1] > cols.count) return;
  int lin = v[0] - 1, col = v[1] - 1;
  if (cols.sizes[col] == 0) return;
  // The view scrolls only if the cell lies outside it, and the cell's line or column then becomes
  // the first shown. The old positions are kept to tell whether a full redraw is needed.
  int firstLin = lines.first, firstCol = cols.first;
  if (lin < lines.first || lin > lines.last) lines.first = lin;
  if (col < cols.first || col > cols.last) cols.first = col;
  zopMatrixUpdateScrollPos(e, ZOP_MAT_LINES);
  zopMatrixUpdateScrollPos(e, ZOP_MAT_COLS);
  zopMatrixUpdateLast(e, ZOP_MAT_LINES);
  zopMatrixUpdateLast(e, ZOP_MAT_COLS);
  bool moved = lines.first != firstLin || cols.first != firstCol;
  if (!zopMatrixCanDraw(e)) return;
  moveFocusInView(e, d, lin, col, moved);
  zopMatrixShowFocus(e);
}

char* zopMatrixGetFocusCellAttr(Zhandle* e) {
  MATRIX_DATA* d = zopMatrixGetData(e);
  if (!d) return nullptr;
  std::snprintf(focusCellText, sizeof focusCellText, "%d:%d", d->lines.focus + 1, d->columns.focus + 1);
  return focusCellText;
}

void zopMatrixSetEditModeAttr(Zhandle* e, const char* value) {
  // Any text that zopBooleanText does not read as 1 ends the edit, with the usual question to
  // EDITION_CB and the commit.
  zopMatrixEditMode(e, zopBooleanText(value) == 1 ? 1 : 0);
}

char* zopMatrixGetEditModeAttr(Zhandle* e) {
  MATRIX_DATA* d = zopMatrixGetData(e);
  static char yes[] = "YES", no[] = "NO";
  return d && d->editMode ? yes : no;
}

// CARET and SELECTION act on the text editor and only during an edit; outside one, setting does
// nothing here and reading gives null.
void zopMatrixSetCaretAttr(Zhandle* e, const char* value) {
  MATRIX_DATA* d = zopMatrixGetData(e);
  if (d && d->editMode && d->textEditor) ZopStoreAttribute(d->textEditor, "CARET", value);
}

void zopMatrixSetSelectionAttr(Zhandle* e, const char* value) {
  MATRIX_DATA* d = zopMatrixGetData(e);
  if (d && d->editMode && d->textEditor) ZopStoreAttribute(d->textEditor, "SELECTION", value);
}

char* zopMatrixGetCaretAttr(Zhandle* e) {
  MATRIX_DATA* d = zopMatrixGetData(e);
  return d && d->editMode && d->textEditor ? ZopGetAttribute(d->textEditor, "CARET") : nullptr;
}

char* zopMatrixGetSelectionAttr(Zhandle* e) {
  MATRIX_DATA* d = zopMatrixGetData(e);
  return d && d->editMode && d->textEditor ? ZopGetAttribute(d->textEditor, "SELECTION") : nullptr;
}
