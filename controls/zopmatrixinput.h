// What the matrix's editing, key and mouse files share: the key codes they act on, the switch
// that keeps the focus handlers quiet while the control moves the keyboard focus itself, and
// calls of the application's callbacks by attribute.
#ifndef ZOPMATRIXINPUT_H
#define ZOPMATRIXINPUT_H

#include "zopmatrixint.h"

// Key codes of the toolkit.
enum {
  ZOP_MAT_K_BS = 8, ZOP_MAT_K_TAB = 9, ZOP_MAT_K_CR = 13, ZOP_MAT_K_ESC = 27, ZOP_MAT_K_SP = 32,
  ZOP_MAT_K_sCR = 270, ZOP_MAT_K_sTAB = 271,
  ZOP_MAT_K_HOME = 327, ZOP_MAT_K_UP = 328, ZOP_MAT_K_PGUP = 329, ZOP_MAT_K_LEFT = 331,
  ZOP_MAT_K_RIGHT = 333, ZOP_MAT_K_END = 335, ZOP_MAT_K_DOWN = 336, ZOP_MAT_K_PGDN = 337,
  ZOP_MAT_K_DEL = 339,
  ZOP_MAT_K_cLEFT = 371, ZOP_MAT_K_cRIGHT = 372, ZOP_MAT_K_cEND = 373, ZOP_MAT_K_cHOME = 375,
  ZOP_MAT_K_cUP = 397, ZOP_MAT_K_cDOWN = 401,
  ZOP_MAT_K_sHOME = 456, ZOP_MAT_K_sUP = 457, ZOP_MAT_K_sPGUP = 458, ZOP_MAT_K_sLEFT = 459,
  ZOP_MAT_K_sRIGHT = 460, ZOP_MAT_K_sEND = 461, ZOP_MAT_K_sDOWN = 462, ZOP_MAT_K_sPGDN = 463,
};

// The focus-callback switch: while it is off the focus handlers only keep the has-focus flag.
extern bool zopMatrixFocusSwitch;
// Set while the application's KILLFOCUS_CB runs: the control then leaves the keyboard focus alone.
extern bool zopMatrixInsideKillFocus;

// Turns the focus-callback switch off for its lifetime.
class ZopMatrixQuietFocus {
 public:
  ZopMatrixQuietFocus() : saved_(zopMatrixFocusSwitch) { zopMatrixFocusSwitch = false; }
  ~ZopMatrixQuietFocus() { zopMatrixFocusSwitch = saved_; }
  ZopMatrixQuietFocus(const ZopMatrixQuietFocus&) = delete;
  ZopMatrixQuietFocus& operator=(const ZopMatrixQuietFocus&) = delete;

 private:
  bool saved_;
};

// The function registered under the name an attribute of the element holds (full lookup).
Zcallback zopMatrixCallbackOf(Zhandle* element, const char* attribute);
// Whether a callback left the matrix and its record in place.
bool zopMatrixStillThere(Zhandle* element, const MATRIX_DATA* d);
// The application's KILLFOCUS_CB of the matrix, run with the inside-KILLFOCUS flag; when it
// refuses, the keyboard focus goes back to the editor or the matrix.
int zopMatrixAppKillFocus(Zhandle* element);
// Ends a dropdown edit from the dropdown's keys: ZOP_IGNORE when the edition gate refuses.
int zopMatrixEndDropEdit(Zhandle* element);

// Marks (zopmatrixmark.cpp), 0-based and kept within the counts; the marked count follows the
// cells that change. Whole lines and columns also count their marking; redraw draws what changed.
void zopMatrixMarkCell(MATRIX_DATA* d, int lin, int col, bool mark);
void zopMatrixMarkLine(Zhandle* element, MATRIX_DATA* d, int lin, bool mark, bool redraw);
void zopMatrixMarkCol(Zhandle* element, MATRIX_DATA* d, int col, bool mark, bool redraw);
void zopMatrixMarkRect(MATRIX_DATA* d, int l1, int c1, int l2, int c2, bool mark);
// Draws the cells between two corners (either order) when the matrix can draw.
void zopMatrixDrawBlock(Zhandle* element, int l1, int c1, int l2, int c2);
// Brings the far corner of the marked range back within the counts.
void zopMatrixClampMarked(MATRIX_DATA* d);

#endif
