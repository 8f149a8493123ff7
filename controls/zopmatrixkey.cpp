// Matrix focus and keys: the keyboard focus of the matrix and its editors followed with the
// application's GETFOCUS_CB and KILLFOCUS_CB, and the keys of the matrix turned into moves,
// edits and mark changes after KEYPRESS_CB and ACTION have seen them.
#include <cctype>
#include <string>

#include "zopattrib.h"
#include "zopmatrixinput.h"
#include "zoprecords.h"

// Turns focus events into enter and leave calls on the focus cell, and key events into moves,
// edits and marks. A key arrives at zopMatrixKeyPressCb, passes the application's two callbacks,
// either of which may end the handling or put another key in its place, and ends in zopMatrixKey.
// The focus handlers pair up through hasFocus, so a repeated gain or loss does not enter or leave
// the cell twice. Application code may destroy the matrix, so zopMatrixStillThere is asked again
// after calls that can run it. While zopMatrixFocusSwitch is false, the matrix's get and kill
// focus handlers just record the state.
bool zopMatrixFocusSwitch = true;
// True while the application's KILLFOCUS_CB runs in zopMatrixAppKillFocus. The earlier value is
// put back afterwards, so with nested calls it stays true until the outermost one returns.
bool zopMatrixInsideKillFocus = false;

typedef int (*KeypressCb)(Zhandle* element, int key, int pressed);
typedef int (*MatrixActionCb)(Zhandle* element, int key, int lin, int col, int editing,
                              const char* text);
typedef int (*KillFocusCb)(Zhandle* element, int next);
typedef int (*EditionCb)(Zhandle* element, int lin, int col, int mode);

namespace {

// These three answers go back to the caller as they are, without the matrix acting on the key.
// ZOP_DEFAULT lets the handling go on, and any other number is taken as a replacement key.
bool endsHandling(int r) { return r == ZOP_IGNORE || r == ZOP_CLOSE || r == ZOP_CONTINUE; }

// Keys whose ACTION text is the focus cell's value.
bool navigationKey(int key) {
  switch (key) {
    case ZOP_MAT_K_TAB: case ZOP_MAT_K_sTAB: case ZOP_MAT_K_CR: case ZOP_MAT_K_sCR:
    case ZOP_MAT_K_ESC: case ZOP_MAT_K_HOME: case ZOP_MAT_K_sHOME: case ZOP_MAT_K_END:
    case ZOP_MAT_K_sEND: case ZOP_MAT_K_UP: case ZOP_MAT_K_sUP: case ZOP_MAT_K_cUP:
    case ZOP_MAT_K_DOWN: case ZOP_MAT_K_sDOWN: case ZOP_MAT_K_cDOWN: case ZOP_MAT_K_LEFT:
    case ZOP_MAT_K_sLEFT: case ZOP_MAT_K_cLEFT: case ZOP_MAT_K_RIGHT: case ZOP_MAT_K_sRIGHT:
    case ZOP_MAT_K_cRIGHT: case ZOP_MAT_K_PGUP: case ZOP_MAT_K_sPGUP: case ZOP_MAT_K_PGDN:
    case ZOP_MAT_K_sPGDN:
      return true;
    default:
      return false;
  }
}

// Limits the keys that start an edit by typing to ASCII letters, digits and punctuation. A space
// is neither alphanumeric nor punctuation, so it fails here and starts an edit through its own
// case in zopMatrixKey.
bool printable(int key) {
  if (key <= 0 || key >= 256 || key == ZOP_MAT_K_ESC) return false;
  unsigned char c = static_cast<unsigned char>(key);
  return c < 128 && (std::isalnum(c) || std::ispunct(c));
}

bool hasMarkMode(Zhandle* e) { return zopMatrixGetMarkMode(e) != ZOP_MAT_MARK_NO; }

// An arrow key: ends editing (a refusal skips the move), leaves the cell, moves, enters the new
// one and edits again when it was editing.
void arrow(Zhandle* e, MATRIX_DATA* d, ZopMatrixMoveOp op, int dim) {
  // Remembered up front because ending the edit resets editMode, and the last line needs to know
  // whether to start editing again.
  bool wasEditing = d->editMode != 0;
  if (wasEditing && zopMatrixEditMode(e, 0) != ZOP_DEFAULT) return;
  if (!zopMatrixStillThere(e, d)) return;
  // A refused leave skips just the move and the enter call. Control still reaches the last line,
  // so a cell that was being edited goes back into editing instead of being left half closed.
  if (zopMatrixCallLeaveItem(e) != ZOP_IGNORE && zopMatrixStillThere(e, d)) {
    zopMatrixMove(op, e, 1, 0, dim);
    if (!zopMatrixStillThere(e, d)) return;
    zopMatrixCallEnterItem(e);
  }
  if (wasEditing && zopMatrixStillThere(e, d)) zopMatrixEditMode(e, 1);
}

// A move that leaves the cell and enters the new one; a refused leave skips it.
bool leaveMoveEnter(Zhandle* e, MATRIX_DATA* d, ZopMatrixMoveOp op) {
  if (zopMatrixCallLeaveItem(e) == ZOP_IGNORE || !zopMatrixStillThere(e, d)) return false;
  zopMatrixMove(op, e, 1, 0, ZOP_MAT_LINES);
  if (!zopMatrixStillThere(e, d)) return false;
  zopMatrixCallEnterItem(e);
  return true;
}

// K_DEL: every marked cell the application lets go is emptied.
void deleteMarked(Zhandle* e, MATRIX_DATA* d) {
  if (d->markedCount == 0) return;
  Zcallback edition = zopMatrixCallbackOf(e, "EDITION_CB");
  for (int l = 0; l < d->lines.count; ++l)
    for (int c = 0; c < d->columns.count; ++c) {
      // Checked on each round, since the callback of the previous cell may have destroyed the
      // matrix. The storage sizes are compared again as well, because that callback may also have
      // removed lines or columns.
      if (!zopMatrixStillThere(e, d)) return;
      if (l >= static_cast<int>(d->cells.size()) || c >= static_cast<int>(d->cells[l].size()) ||
          !d->cells[l][c].mark)
        continue;
      if (edition && zopCallbackCast<EditionCb>(edition)(e, l + 1, c + 1, 1) == ZOP_IGNORE)
        continue;
      if (zopMatrixStillThere(e, d)) zopMatrixSetCell(e, l + 1, c + 1, "");
    }
}

}  // namespace

// Asks the application whether the focus may go; without a callback the answer is ZOP_DEFAULT. On
// ZOP_IGNORE the focus is taken back, to the open editor when editing and to the matrix otherwise,
// and callers must then leave hasFocus and editMode as they are.
int zopMatrixAppKillFocus(Zhandle* m) {
  MATRIX_DATA* d = zopMatrixGetData(m);
  Zcallback f = d ? zopMatrixAppCallback(m, "ZOP_MATRIX_APP_KILLFOCUS_CB") : nullptr;
  if (!f) return ZOP_DEFAULT;
  bool saved = zopMatrixInsideKillFocus;
  zopMatrixInsideKillFocus = true;
  int r = zopCallbackCast<KillFocusCb>(f)(m, 0);
  zopMatrixInsideKillFocus = saved;
  if (r == ZOP_IGNORE && zopMatrixStillThere(m, d))
    zopMatrixGrabFocus(d->editMode ? d->activeEditor : m);
  return r;
}

int zopMatrixGetFocusCb(Zhandle* element) {
  Zhandle* m = zopMatrixOf(element);
  MATRIX_DATA* d = m ? zopMatrixGetData(m) : nullptr;
  if (!d) return ZOP_DEFAULT;
  // A gain while hasFocus is already set, for instance after a refused loss took the focus back,
  // must not call GETFOCUS_CB or enter the cell a second time.
  if (!zopMatrixFocusSwitch || d->hasFocus) {
    d->hasFocus = 1;
    return ZOP_DEFAULT;
  }
  int r = ZOP_DEFAULT;
  if (d->canvas) {
    if (Zcallback f = zopMatrixAppCallback(m, "ZOP_MATRIX_APP_GETFOCUS_CB")) {
      // The answer is handed back at the end but does not stop the gain: scroll attributes,
      // hasFocus and drawing follow whatever it is.
      r = f(m);
      if (!zopMatrixStillThere(m, d)) return r;
    }
    zopMatrixSetScrollAttrs(d, ZOP_MAT_LINES);
    zopMatrixSetScrollAttrs(d, ZOP_MAT_COLS);
    // Set before the editor is given the focus or anything is drawn, so a focus event arriving
    // during those steps takes the early return above.
    d->hasFocus = 1;
    if (d->editMode) {
      // An edit started while the matrix had no focus has not placed its editor yet.
      if (d->activeEditor && zopBooleanText(ZopGetAttribute(d->activeEditor, "VISIBLE")) == 1)
        zopMatrixGrabFocus(d->activeEditor);
      else
        zopMatrixShowFocus(m);
    } else if (zopMatrixFocusVisible(m)) {
      // With marking in use the whole matrix is drawn again before the focus, not just the focus
      // cell.
      if (hasMarkMode(m)) zopMatrixDraw(m, 0);
      if (zopMatrixStillThere(m, d)) zopMatrixDrawFocus(m, d->lines.focus, d->columns.focus, 1);
    }
  }
  // Drawing calls the colour, value and draw callbacks, which may destroy the matrix.
  if (zopMatrixStillThere(m, d) && d->cellsReady) zopMatrixCallEnterItem(m);
  return r;
}

int zopMatrixKillFocusCb(Zhandle* element, int) {
  Zhandle* m = zopMatrixOf(element);
  MATRIX_DATA* d = m ? zopMatrixGetData(m) : nullptr;
  if (!d) return ZOP_DEFAULT;
  if (!zopMatrixFocusSwitch || !d->hasFocus) {
    d->hasFocus = 0;
    return ZOP_DEFAULT;
  }
  int r = ZOP_DEFAULT;
  if (d->canvas) {
    // The application decides first. If it refuses, nothing has changed yet and hasFocus is still
    // 1, which matches the focus having been taken back.
    r = zopMatrixAppKillFocus(m);
    if (r == ZOP_IGNORE || !zopMatrixStillThere(m, d)) return r;
    // Cleared before the edit is closed, so a further loss reported while that happens ends at the
    // top of this function instead of asking the application again.
    d->hasFocus = 0;
    if (d->editMode) {
      zopMatrixEditMode(m, 0);
    } else if (zopMatrixFocusVisible(m)) {
      zopMatrixDrawFocus(m, d->lines.focus, d->columns.focus, 0);
      if (zopMatrixStillThere(m, d) && hasMarkMode(m)) zopMatrixDraw(m, 0);
    }
    if (!zopMatrixStillThere(m, d)) return r;
  }
  if (d->cellsReady) zopMatrixCallLeaveItem(m);
  return r;
}

// Runs when an editor, not the matrix, loses the focus, and closes the edit in two questions:
// first KILLFOCUS_CB, then the edition gate with mode 0. If either refuses, editMode stays on and
// ZOP_IGNORE is returned.
int zopMatrixEditKillFocusCb(Zhandle* editor, int) {
  Zhandle* m = zopMatrixOf(editor);
  MATRIX_DATA* d = m ? zopMatrixGetData(m) : nullptr;
  if (!d || !zopMatrixFocusSwitch || !d->canvas || !d->editMode) return ZOP_DEFAULT;
  int r = zopMatrixAppKillFocus(m);
  if (r == ZOP_IGNORE || !zopMatrixStillThere(m, d)) return r;
  if (zopMatrixEditionGate(m, 0) == ZOP_IGNORE || !zopMatrixStillThere(m, d)) return ZOP_IGNORE;
  // Kept in locals because the commit may run application code that moves the focus cell. Setting
  // the position again afterwards makes the leave call speak of the cell that was edited.
  int lin = d->lines.focus, col = d->columns.focus;
  zopMatrixHideFocus(m);
  // Must come before the commit: a second focus loss during it then finds editMode 0 and returns
  // at once, so the value is not committed twice.
  d->editMode = 0;
  zopMatrixCommitEdit(m);
  if (!zopMatrixStillThere(m, d)) return r;
  zopMatrixSetFocusCell(m, lin, col);
  zopMatrixCallLeaveItem(m);
  return r;
}

// Entry point for key events of the matrix element. KEYPRESS_CB sees presses and releases, while
// ACTION and the matrix's own handling see presses alone.
int zopMatrixKeyPressCb(Zhandle* e, int key, int pressed) {
  MATRIX_DATA* d = zopMatrixGetData(e);
  if (!d || d->element != e || !d->cellsReady) return ZOP_DEFAULT;
  int received = key;
  if (Zcallback f = zopMatrixAppCallback(e, "ZOP_MATRIX_APP_KEYPRESS_CB")) {
    int r = zopCallbackCast<KeypressCb>(f)(e, key, pressed);
    if (endsHandling(r) || !zopMatrixStillThere(e, d)) return r;
    if (r != ZOP_DEFAULT) key = r;
  }
  if (!pressed) return ZOP_DEFAULT;
  if (Zcallback f = zopMatrixAppCallback(e, "ZOP_MATRIX_APP_ACTION")) {
    std::string text;
    // The text is copied into a local string, so it stays valid for the callback whatever happens
    // to the cell. A key outside the list passes its low byte as a one-character text: key 65
    // gives "A".
    if (navigationKey(key)) {
      const char* value = zopMatrixGetCellValue(e, d->lines.focus, d->columns.focus);
      text = value ? value : "";
    } else {
      text.assign(1, static_cast<char>(key & 0xff));
    }
    int r = zopCallbackCast<MatrixActionCb>(f)(e, key, d->lines.focus + 1, d->columns.focus + 1,
                                               0, text.c_str());
    if (endsHandling(r) || !zopMatrixStillThere(e, d)) return r;
    key = r == ZOP_DEFAULT ? received : r;
  }
  // A run of HOME or END presses is broken by a different key. ZOP_MAT_K_cHOME resets the count
  // too, but zopMatrixKey then raises it, leaving 1.
  if (key != ZOP_MAT_K_HOME && key != ZOP_MAT_K_sHOME) zopMatrixHomeCount = 0;
  if (key != ZOP_MAT_K_END && key != ZOP_MAT_K_sEND) zopMatrixEndCount = 0;
  return zopMatrixKey(e, key);
}

// Carries out a key that the callbacks have let through. The result tells the caller what is left
// to do: ZOP_IGNORE when the key is used up, ZOP_CONTINUE for TAB and for ESC outside editing,
// ZOP_DEFAULT for keys left to the editor or that opened one.
int zopMatrixKey(Zhandle* e, int key) {
  MATRIX_DATA* d = zopMatrixGetData(e);
  if (!d || !d->cellsReady) return ZOP_DEFAULT;
  // TAB leaves the matrix and keeps its marks, and DEL needs them to know which cells to empty.
  if (!d->editMode && key != ZOP_MAT_K_TAB && key != ZOP_MAT_K_sTAB && key != ZOP_MAT_K_DEL)
    zopMatrixClearMarks(e);
  // An empty matrix has no focus cell to bring into view.
  if (!d->editMode && !zopMatrixFocusVisible(e) && d->lines.count > 0 && d->columns.count > 0) {
    zopMatrixMove(zopMatrixScrollTo, e, 0,
                  static_cast<float>(d->lines.focus) / static_cast<float>(d->lines.count),
                  ZOP_MAT_LINES);
    if (!zopMatrixStillThere(e, d)) return ZOP_IGNORE;
    zopMatrixMove(zopMatrixScrollTo, e, 0,
                  static_cast<float>(d->columns.focus) / static_cast<float>(d->columns.count),
                  ZOP_MAT_COLS);
    if (!zopMatrixStillThere(e, d)) return ZOP_IGNORE;
  }
  switch (key) {
    case ZOP_MAT_K_TAB:
    case ZOP_MAT_K_sTAB:
      return ZOP_CONTINUE;
    case ZOP_MAT_K_CR:
    case ZOP_MAT_K_SP:
    case ZOP_MAT_K_sCR:
      zopMatrixEditMode(e, 1);
      return ZOP_DEFAULT;
    case ZOP_MAT_K_HOME:
    case ZOP_MAT_K_cHOME:
    case ZOP_MAT_K_sHOME:
      if (zopMatrixCallLeaveItem(e) != ZOP_IGNORE && zopMatrixStillThere(e, d)) {
        zopMatrixMove(zopMatrixHome, e, 1, 0, ZOP_MAT_LINES);
        // Raised after the move, so the move runs with the number of earlier presses in the run: 0
        // on the first, 1 on the second.
        ++zopMatrixHomeCount;
        if (zopMatrixStillThere(e, d)) zopMatrixCallEnterItem(e);
      }
      break;
    case ZOP_MAT_K_END:
    case ZOP_MAT_K_cEND:
    case ZOP_MAT_K_sEND:
      if (zopMatrixCallLeaveItem(e) != ZOP_IGNORE && zopMatrixStillThere(e, d)) {
        zopMatrixMove(zopMatrixEnd, e, 1, 0, ZOP_MAT_LINES);
        ++zopMatrixEndCount;
        if (zopMatrixStillThere(e, d)) zopMatrixCallEnterItem(e);
      }
      break;
    case ZOP_MAT_K_UP:
    case ZOP_MAT_K_cUP:
    case ZOP_MAT_K_sUP:
      arrow(e, d, zopMatrixStepBack, ZOP_MAT_LINES);
      break;
    case ZOP_MAT_K_DOWN:
    case ZOP_MAT_K_cDOWN:
    case ZOP_MAT_K_sDOWN:
      arrow(e, d, zopMatrixStepForward, ZOP_MAT_LINES);
      break;
    case ZOP_MAT_K_LEFT:
    case ZOP_MAT_K_cLEFT:
    case ZOP_MAT_K_sLEFT:
      // In the first column the arrow is skipped altogether, so an open edit is neither closed nor
      // reopened.
      if (d->columns.focus != 0) arrow(e, d, zopMatrixStepBack, ZOP_MAT_COLS);
      break;
    case ZOP_MAT_K_RIGHT:
    case ZOP_MAT_K_cRIGHT:
    case ZOP_MAT_K_sRIGHT:
      // Blocked in the last column just while editing. Outside editing the step is still made, and
      // zopMatrixStepForward has to deal with the end.
      if (!(d->editMode && d->columns.focus == d->columns.count - 1))
        arrow(e, d, zopMatrixStepForward, ZOP_MAT_COLS);
      break;
    case ZOP_MAT_K_PGUP:
    case ZOP_MAT_K_sPGUP:
      leaveMoveEnter(e, d, zopMatrixPageBack);
      break;
    case ZOP_MAT_K_PGDN:
    case ZOP_MAT_K_sPGDN:
      leaveMoveEnter(e, d, zopMatrixPageForward);
      break;
    default:
      // While editing, keys without a case above belong to the editor. This includes ESC, which
      // therefore reaches the final return just when no edit is open.
      if (d->editMode) return ZOP_DEFAULT;
      if (key == ZOP_MAT_K_DEL) {
        deleteMarked(e, d);
      } else if (printable(key)) {
        zopMatrixEditMode(e, 1);
        // Opening the edit may be refused or may bring up another editor, so the typed character
        // goes in just when the text editor is the active one. It replaces the old value: typing
        // "x" over "abc" leaves "x" with the caret at 2, behind it.
        if (zopMatrixStillThere(e, d) && d->editMode && d->activeEditor == d->textEditor) {
          char text[2] = {static_cast<char>(key), '\0'};
          ZopStoreAttribute(d->textEditor, "VALUE", text);
          ZopSetAttribute(d->textEditor, "CARET", "2");
        }
        return ZOP_IGNORE;
      }
      break;
  }
  if (!zopMatrixStillThere(e, d)) return ZOP_IGNORE;
  // After a key outside editing other than DEL, the marks were cleared at the start, so toggling
  // marks the cell the focus ended on.
  zopMatrixToggleMark(e, 0, d->lines.focus, d->columns.focus, d->lines.focus, d->columns.focus);
  zopMatrixShowFocus(e);
  return key == ZOP_MAT_K_ESC ? ZOP_CONTINUE : ZOP_IGNORE;
}
