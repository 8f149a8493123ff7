// The matrix driven through the real input path on the test surface: keys move the focus and
// open the editors, edited values land in the cells, the callbacks see what happens, clicks
// and drags mark cells, lines and columns, and a drag on a column edge resizes the column.
#include "../toolkit/win/mapped_fixture.h"

#include <string>
#include <vector>

#include "zopmatrix.h"
#include "zopmatrixint.h"
#include "zoprecords.h"

namespace {

std::vector<std::string> calls;
int leaveAnswer = ZOP_DEFAULT;
int editionAnswerStop = ZOP_DEFAULT;
int killAnswer = ZOP_DEFAULT;
int keypressAnswer = ZOP_DEFAULT;
int actionAnswer = ZOP_DEFAULT;

void note(const std::string& s) { calls.push_back(s); }
std::string cell(int l, int c) { return std::to_string(l) + ":" + std::to_string(c); }

int onEnter(Zhandle*, int l, int c) {
  note("enter " + cell(l, c));
  return ZOP_DEFAULT;
}
int onLeave(Zhandle*, int l, int c) {
  note("leave " + cell(l, c));
  return leaveAnswer;
}
int onEdition(Zhandle*, int l, int c, int mode) {
  note("edition " + cell(l, c) + " " + std::to_string(mode));
  return mode == 0 ? editionAnswerStop : ZOP_DEFAULT;
}
int onClick(Zhandle*, int l, int c, const char*) {
  note("click " + cell(l, c));
  return ZOP_DEFAULT;
}
int onKillFocus(Zhandle*, int) {
  note("killfocus");
  return killAnswer;
}
int onKeypress(Zhandle*, int key, int pressed) {
  if (pressed) note("keypress " + std::to_string(key));
  return keypressAnswer;
}
int onAction(Zhandle*, int key, int l, int c, int editing, const char* text) {
  note("action " + std::to_string(key) + " " + cell(l, c) + " " + std::to_string(editing) + " " +
       (text ? text : "(null)"));
  return actionAnswer;
}
int onDrop(Zhandle*, Zhandle* list, int, int c) {
  if (c != 2) return ZOP_IGNORE;  // only column 2 edits with the dropdown
  ZopSetAttribute(list, "1", "red");
  ZopSetAttribute(list, "2", "green");
  ZopSetAttribute(list, "3", "blue");
  return ZOP_DEFAULT;
}

template <typename F>
Zcallback asCallback(F f) {
  return reinterpret_cast<Zcallback>(reinterpret_cast<void (*)()>(f));
}

class MatrixInputTest : public MappedTest {
 protected:
  Zhandle* m = nullptr;

  void SetUp() override {
    MappedTest::SetUp();
    zopMatrixOpen();
    calls.clear();
    leaveAnswer = editionAnswerStop = killAnswer = keypressAnswer = actionAnswer = ZOP_DEFAULT;
    ZopSetFunction("onenter", asCallback(onEnter));
    ZopSetFunction("onleave", asCallback(onLeave));
    ZopSetFunction("onedition", asCallback(onEdition));
    ZopSetFunction("onclick", asCallback(onClick));
    ZopSetFunction("onkill", asCallback(onKillFocus));
    ZopSetFunction("onkeypress", asCallback(onKeypress));
    ZopSetFunction("onaction", asCallback(onAction));
    ZopSetFunction("ondrop", asCallback(onDrop));
  }
  void TearDown() override {
    zopMatrixClose();
    MappedTest::TearDown();
  }

  // A shown matrix of 6 lines and 4 columns with the keyboard focus, plus the attributes given.
  Zhandle* show(const char* attributes = nullptr, Zhandle** other = nullptr) {
    m = ZopMatrix(nullptr);
    ZopSetAttributes(m, "NUMLIN=6, NUMCOL=4, NUMLIN_VISIBLE=6, NUMCOL_VISIBLE=4, "
                        "0:1=A, 0:2=B, 0:3=C, 0:4=D, 1:0=one, 2:0=two");
    if (attributes) ZopSetAttributes(m, attributes);
    Zhandle* box = other ? ZopVbox(m, *other, nullptr) : ZopVbox(m, nullptr);
    Zhandle* dialog = mapped(ZopDialog(box));
    ZopShowXY(dialog, 10, 10);
    plat_test_pump();
    SetFocus(hwnd(m));
    plat_test_pump();
    return m;
  }
  MATRIX_DATA* data() { return zopMatrixGetData(m); }
  std::string attr(const char* name) {
    const char* v = ZopGetAttribute(m, name);
    return v ? v : "(null)";
  }
  void key(int vk) {
    plat_test_key(vk);
    plat_test_pump();
  }
  void withKey(int modifier, int vk) {
    plat_test_key_down(modifier);
    key(vk);
    plat_test_key_up(modifier);
    plat_test_pump();
  }
  void type(const char* text) {
    plat_test_type(text);
    plat_test_pump();
  }
  // The middle of cell (l, c), 0-based, -1 for a title, in client coordinates.
  POINT middle(int l, int c) {
    MATRIX_DATA* d = data();
    int x = d->columns.titleSize / 2, y = d->lines.titleSize / 2, w, h;
    if (l >= 0 && c >= 0 && zopMatrixCellRect(m, l, c, &x, &y, &w, &h)) return {x + w / 2, y + h / 2};
    if (c >= 0 && zopMatrixCellRect(m, d->lines.first, c, &x, &y, &w, &h)) x += w / 2;
    if (l >= 0 && zopMatrixCellRect(m, l, d->columns.first, &x, &y, &w, &h)) y += h / 2;
    return {c >= 0 ? x : d->columns.titleSize / 2, l >= 0 ? y : d->lines.titleSize / 2};
  }
  // Presses far apart in time, so that none makes a double click with the one before.
  void later() { plat_test_advance_clock(2000); }
  void clickAt(POINT p, int modifier = 0) {
    later();
    if (modifier) plat_test_key_down(modifier);
    plat_test_click_client(hwnd(m), p.x, p.y);
    plat_test_pump();
    if (modifier) plat_test_key_up(modifier);
    plat_test_pump();
  }
  void clickCell(int l, int c, int modifier = 0) { clickAt(middle(l, c), modifier); }
  void doubleClickCell(int l, int c) {
    later();
    POINT p = middle(l, c);
    POINT s = plat_test_client_to_screen(hwnd(m), p.x, p.y);
    plat_test_double_click(s.x, s.y);
    plat_test_pump();
  }
  void drag(POINT from, POINT to) {
    POINT a = plat_test_client_to_screen(hwnd(m), from.x, from.y);
    POINT b = plat_test_client_to_screen(hwnd(m), to.x, to.y);
    later();
    plat_test_mouse_move(a.x, a.y);
    plat_test_mouse_down(0, a.x, a.y);
    plat_test_pump();
    plat_test_mouse_move((a.x + b.x) / 2, (a.y + b.y) / 2);
    plat_test_pump();
    plat_test_mouse_move(b.x, b.y);
    plat_test_pump();
    plat_test_mouse_up(0, b.x, b.y);
    plat_test_pump();
  }
  std::string joined() {
    std::string s;
    for (const std::string& c : calls) s += (s.empty() ? "" : ", ") + c;
    return s;
  }
};

TEST_F(MatrixInputTest, ArrowKeysMoveTheFocusAndReportLeavingAndEntering) {
  show("ENTERITEM_CB=onenter, LEAVEITEM_CB=onleave");
  calls.clear();
  key(VK_DOWN);
  key(VK_RIGHT);
  EXPECT_EQ(attr("FOCUS_CELL"), "2:2");
  EXPECT_EQ(joined(), "leave 1:1, enter 2:1, leave 2:1, enter 2:2");
  key(VK_LEFT);
  key(VK_LEFT);  // column 1: no move
  key(VK_UP);
  key(VK_UP);  // line 1: no move
  EXPECT_EQ(attr("FOCUS_CELL"), "1:1");
  leaveAnswer = ZOP_IGNORE;  // the application keeps the focus where it is
  key(VK_DOWN);
  EXPECT_EQ(attr("FOCUS_CELL"), "1:1");
}

TEST_F(MatrixInputTest, TypingEditsTheFocusCellAndEnterStoresTheValue) {
  show("EDITION_CB=onedition");
  calls.clear();
  type("7");
  ASSERT_EQ(attr("EDIT_MODE"), "YES");
  MATRIX_DATA* d = data();
  EXPECT_EQ(d->activeEditor, d->textEditor);
  EXPECT_EQ(std::string(ZopGetAttribute(d->textEditor, "VISIBLE")), "YES");
  EXPECT_EQ(GetFocus(), hwnd(d->textEditor));
  type("42");
  EXPECT_EQ(std::string(ZopGetAttribute(d->textEditor, "VALUE")), "742");
  key(VK_RETURN);
  EXPECT_EQ(attr("EDIT_MODE"), "NO");
  EXPECT_EQ(attr("1:1"), "742");
  EXPECT_EQ(attr("FOCUS_CELL"), "2:1");  // Enter moves one line down
  EXPECT_EQ(GetFocus(), hwnd(m));
  EXPECT_EQ(joined(), "edition 1:1 1, edition 1:1 0");
}

TEST_F(MatrixInputTest, EscapeInTheTextEditorRestoresTheCell) {
  show("1:1=old");
  key(VK_RETURN);
  ASSERT_EQ(attr("EDIT_MODE"), "YES");
  EXPECT_EQ(std::string(ZopGetAttribute(data()->textEditor, "VALUE")), "old");
  type("xyz");
  key(VK_ESCAPE);
  EXPECT_EQ(attr("EDIT_MODE"), "NO");
  EXPECT_EQ(attr("1:1"), "old");
  EXPECT_EQ(attr("FOCUS_CELL"), "1:1");
}

TEST_F(MatrixInputTest, EditionCallbackRefusingTheEndKeepsTheEditorOpen) {
  show("EDITION_CB=onedition");
  editionAnswerStop = ZOP_IGNORE;
  type("5");
  key(VK_RETURN);
  EXPECT_EQ(attr("EDIT_MODE"), "YES");
  EXPECT_EQ(GetFocus(), hwnd(data()->textEditor));
  editionAnswerStop = ZOP_DEFAULT;
  key(VK_RETURN);
  EXPECT_EQ(attr("EDIT_MODE"), "NO");
  EXPECT_EQ(attr("1:1"), "5");
}

TEST_F(MatrixInputTest, InactiveLinesAndAnInactiveMatrixAreNotEdited) {
  show();
  ZopSetAttribute(m, "ACTIVELIN1", "NO");
  key(VK_RETURN);
  EXPECT_EQ(attr("EDIT_MODE"), "NO");
  key(VK_DOWN);
  ZopSetAttribute(m, "ACTIVE", "NO");
  ZopSetAttribute(m, "EDIT_MODE", "YES");
  EXPECT_EQ(attr("EDIT_MODE"), "NO");
}

TEST_F(MatrixInputTest, EnterOnTheLastLineGoesToTheFirstLineOfTheNextColumn) {
  show();
  ZopSetAttribute(m, "FOCUS_CELL", "6:1");
  key(VK_RETURN);
  type("z");
  key(VK_RETURN);
  EXPECT_EQ(attr("6:1"), "z");
  EXPECT_EQ(attr("FOCUS_CELL"), "1:2");
  EXPECT_EQ(attr("ORIGIN"), "1:1");
}

TEST_F(MatrixInputTest, RightArrowAtTheEndOfTheTextLeavesTheEditor) {
  show("ENTERITEM_CB=onenter, LEAVEITEM_CB=onleave");
  type("ab");
  calls.clear();
  key(VK_LEFT);  // the caret moves inside the text
  EXPECT_EQ(attr("EDIT_MODE"), "YES");
  key(VK_RIGHT);  // back at the end
  EXPECT_EQ(attr("EDIT_MODE"), "YES");
  key(VK_RIGHT);  // past the end: the editor closes and the focus moves right
  EXPECT_EQ(attr("1:1"), "ab");
  EXPECT_EQ(attr("FOCUS_CELL"), "1:2");
  EXPECT_EQ(joined(), "leave 1:1, enter 1:1, leave 1:1, enter 1:2");
}

TEST_F(MatrixInputTest, HomePressesInARowReachFartherAndEndComesBack) {
  show("NUMLIN=30");
  for (int i = 0; i < 10; ++i) key(VK_DOWN);
  key(VK_RIGHT);
  key(VK_RIGHT);
  ASSERT_EQ(attr("FOCUS_CELL"), "11:3");
  std::string origin = attr("ORIGIN");
  ASSERT_NE(origin, "1:1");  // the view followed the focus down
  key(VK_HOME);
  EXPECT_EQ(attr("FOCUS_CELL"), "11:1");
  key(VK_HOME);
  EXPECT_EQ(attr("FOCUS_CELL"), origin);  // the first visible line
  key(VK_HOME);
  EXPECT_EQ(attr("FOCUS_CELL"), "1:1");
  EXPECT_EQ(attr("ORIGIN"), "1:1");
  key(VK_HOME);
  EXPECT_EQ(attr("FOCUS_CELL"), "1:1");
  key(VK_DOWN);
  key(VK_RIGHT);
  key(VK_HOME);  // another key in between: the first press again
  EXPECT_EQ(attr("FOCUS_CELL"), "2:1");
  withKey(VK_CONTROL, VK_END);
  key(VK_END);
  key(VK_END);
  EXPECT_EQ(attr("FOCUS_CELL"), "30:4");
}

TEST_F(MatrixInputTest, KeypressAndActionSeeAndReplaceKeys) {
  show("KEYPRESS_CB=onkeypress, ACTION=onaction, 1:1=x");
  EXPECT_EQ(attr("KEYPRESS_CB"), "zop_matrix_tecla");
  calls.clear();
  keypressAnswer = 336;  // K_DOWN for every key; ACTION answering DEFAULT restores the key
  key(VK_RIGHT);
  EXPECT_EQ(attr("FOCUS_CELL"), "1:2");
  EXPECT_EQ(joined(), "keypress 333, action 336 1:1 0 x");
  actionAnswer = 336;
  key(VK_RIGHT);
  EXPECT_EQ(attr("FOCUS_CELL"), "2:2");
  actionAnswer = ZOP_IGNORE;  // the application eats the key
  key(VK_DOWN);
  EXPECT_EQ(attr("FOCUS_CELL"), "2:2");
  keypressAnswer = ZOP_DEFAULT;
  actionAnswer = ZOP_DEFAULT;
  calls.clear();
  type("q");
  EXPECT_EQ(joined(), "keypress 113, action 113 2:2 0 q");
  EXPECT_EQ(attr("EDIT_MODE"), "YES");
}

TEST_F(MatrixInputTest, DropdownEditorOpensFillsAndCommitsItsChoice) {
  show("DROP_CB=ondrop, 1:2=green");
  key(VK_RIGHT);
  type("a");  // the dropdown opens instead; the character is not inserted
  MATRIX_DATA* d = data();
  ASSERT_EQ(attr("EDIT_MODE"), "YES");
  ASSERT_EQ(d->activeEditor, d->dropEditor);
  EXPECT_EQ(std::string(ZopGetAttribute(d->dropEditor, "PREVIOUSVALUE")), "green");
  ZopSetAttribute(d->dropEditor, "VALUE", "3");
  key(VK_RETURN);
  EXPECT_EQ(attr("EDIT_MODE"), "NO");
  EXPECT_EQ(attr("1:2"), "blue");
  EXPECT_EQ(attr("FOCUS_CELL"), "2:2");
  key(VK_UP);
  key(VK_RETURN);
  ASSERT_EQ(d->activeEditor, d->dropEditor);
  ZopSetAttribute(d->dropEditor, "VALUE", "1");
  key(VK_ESCAPE);
  EXPECT_EQ(attr("1:2"), "blue");  // Escape gives back the value from before the edit
  EXPECT_EQ(attr("EDIT_MODE"), "NO");
  key(VK_LEFT);
  type("t");
  EXPECT_EQ(d->activeEditor, d->textEditor);  // column 1 edits with the text
  key(VK_ESCAPE);
  clickCell(0, 1);
  doubleClickCell(0, 1);  // a double click opens the list
  ASSERT_EQ(d->activeEditor, d->dropEditor);
  EXPECT_EQ(SendMessageA(hwnd(d->dropEditor), CB_GETDROPPEDSTATE, 0, 0), TRUE);
}

Zhandle* fieldEditor = nullptr;
int onField(Zhandle*, Zhandle** field, int, int c) {
  if (c != 3) return ZOP_IGNORE;
  *field = fieldEditor;
  return ZOP_DEFAULT;
}

TEST_F(MatrixInputTest, FieldCallbackSuppliesAnEditorOfTheApplication) {
  ZopSetFunction("onfield", asCallback(onField));
  fieldEditor = ZopText(nullptr);
  show("FIELD_CB=onfield, 1:3=mine");
  ZopSetAttribute(m, "FOCUS_CELL", "1:3");
  key(VK_RETURN);
  MATRIX_DATA* d = data();
  ASSERT_EQ(d->activeEditor, fieldEditor);
  ASSERT_NE(fieldEditor->nativeHandle, nullptr);  // mapped into the matrix on first use
  EXPECT_EQ(std::string(ZopGetAttribute(fieldEditor, "VALUE")), "mine");
  EXPECT_EQ(std::string(ZopGetAttribute(fieldEditor, "ZOP_MATRIX_KEY_CB")), "zop_matrix_textcb");
  EXPECT_EQ(static_cast<void*>(ZopGetAttribute(fieldEditor, "MATRIX_HANDLE")), static_cast<void*>(m));
  EXPECT_EQ(GetFocus(), hwnd(fieldEditor));
  ZopSetAttribute(fieldEditor, "VALUE", "theirs");
  ZopSetAttribute(m, "EDIT_MODE", "NO");
  EXPECT_EQ(attr("1:3"), "theirs");
  EXPECT_EQ(std::string(ZopGetAttribute(fieldEditor, "VISIBLE")), "NO");
  key(VK_LEFT);
  key(VK_RETURN);  // other columns edit with the text
  EXPECT_EQ(d->activeEditor, d->textEditor);
}

TEST_F(MatrixInputTest, FocusCellMovesNeitherThroughLeavingNorOutOfEditing) {
  show("ENTERITEM_CB=onenter, LEAVEITEM_CB=onleave");
  type("9");
  calls.clear();
  ZopSetAttribute(m, "FOCUS_CELL", "2:3");
  EXPECT_EQ(attr("FOCUS_CELL"), "2:3");
  EXPECT_EQ(attr("EDIT_MODE"), "YES");
  EXPECT_TRUE(calls.empty()) << joined();
  for (const char* bad : {"0:1", "7:1", "1:5", "x", "2"}) {
    ZopSetAttribute(m, "FOCUS_CELL", bad);
    EXPECT_EQ(attr("FOCUS_CELL"), "2:3") << bad;
  }
}

TEST_F(MatrixInputTest, KillFocusOfTheApplicationCanKeepTheFocus) {
  Zhandle* text = ZopText(nullptr);
  show("KILLFOCUS_CB=onkill", &text);
  EXPECT_EQ(attr("KILLFOCUS_CB"), "zop_matrix_killfocus");
  killAnswer = ZOP_IGNORE;
  SetFocus(hwnd(text));
  plat_test_pump();
  EXPECT_EQ(GetFocus(), hwnd(m));
  type("8");  // while editing the focus goes back to the editor
  SetFocus(hwnd(text));
  plat_test_pump();
  EXPECT_EQ(GetFocus(), hwnd(data()->textEditor));
  EXPECT_EQ(attr("EDIT_MODE"), "YES");
  killAnswer = ZOP_DEFAULT;  // now the editor losing the focus ends the edit, keeping its value
  SetFocus(hwnd(text));
  plat_test_pump();
  EXPECT_EQ(GetFocus(), hwnd(text));
  EXPECT_EQ(attr("EDIT_MODE"), "NO");
  EXPECT_EQ(attr("1:1"), "8");
}

TEST_F(MatrixInputTest, DeleteEmptiesTheMarkedCells) {
  show("MARK_MODE=CELL, MULTIPLE=YES, 1:1=a, 1:2=b, 2:1=c, 2:2=d, 3:3=keep");
  drag(middle(0, 0), middle(1, 1));
  ASSERT_EQ(attr("MARKED"), std::string("110011000000000000000000"));
  key(VK_DELETE);
  for (const char* name : {"1:1", "1:2", "2:1", "2:2"}) {
    std::string v = attr(name);
    EXPECT_TRUE(v.empty() || v == "(null)") << name << " " << v;
  }
  EXPECT_EQ(attr("3:3"), "keep");
}

// Keys on a matrix without lines or columns have no focus cell to scroll to.
TEST_F(MatrixInputTest, KeysOnAnEmptyMatrixDoNothing) {
  show("NUMLIN=0, NUMCOL=0");
  for (int vk : {VK_DOWN, VK_RIGHT, VK_END, VK_HOME, VK_NEXT, VK_PRIOR, VK_RETURN, int{'A'}, VK_DELETE})
    key(vk);
  EXPECT_EQ(attr("EDIT_MODE"), "NO");
  EXPECT_EQ(attr("FOCUS_CELL"), "1:1");
}

TEST_F(MatrixInputTest, ClicksMoveTheFocusAndReachClickCallback) {
  show("CLICK_CB=onclick, ENTERITEM_CB=onenter, RASTERSIZE=600x300");
  calls.clear();
  clickCell(2, 3);
  EXPECT_EQ(attr("FOCUS_CELL"), "3:4");
  EXPECT_EQ(joined(), "enter 3:4, click 3:4");
  calls.clear();
  MATRIX_DATA* d = data();
  int x, y, w, h;
  ASSERT_TRUE(zopMatrixCellRect(m, 5, 3, &x, &y, &w, &h));
  ASSERT_LT(x + w + 4, d->right);
  ASSERT_LT(y + h + 4, d->bottom);
  clickAt({x + w + 4, y + h + 4});  // beyond the last line and column
  EXPECT_EQ(joined(), "click -1:-1");
  calls.clear();
  clickAt(middle(-1, -1));  // the corner: only the callback
  EXPECT_EQ(joined(), "click 0:0");
  EXPECT_EQ(attr("FOCUS_CELL"), "3:4");
}

TEST_F(MatrixInputTest, DoubleClickOnTheFocusCellEdits) {
  show("1:2=abc");
  clickCell(0, 1);
  doubleClickCell(0, 1);
  ASSERT_EQ(attr("EDIT_MODE"), "YES");
  EXPECT_EQ(std::string(ZopGetAttribute(data()->textEditor, "VALUE")), "abc");
}

TEST_F(MatrixInputTest, CellMarkingWithAndWithoutMultiple) {
  show("MARK_MODE=CELL");
  clickCell(0, 1);
  clickCell(1, 2, VK_CONTROL);  // ctrl does nothing without MULTIPLE
  EXPECT_EQ(attr("MARKED"), std::string("000000100000000000000000"));

  ZopSetAttribute(m, "MULTIPLE", "YES");  // a continuous area ignores ctrl
  clickCell(0, 0);
  clickCell(2, 2, VK_CONTROL);
  EXPECT_EQ(attr("MARKED"), std::string("000000000010000000000000"));

  ZopSetAttributes(m, "MULTIPLE=YES, AREA=NOTCONTINUOUS");
  EXPECT_EQ(attr("MARKED"), "(null)");  // changing the mode clears every mark
  clickCell(0, 0);
  clickCell(2, 3, VK_CONTROL);  // ctrl toggles single cells
  clickCell(1, 1, VK_CONTROL);
  EXPECT_EQ(attr("MARKED"), std::string("100001000001000000000000"));
  clickCell(1, 1, VK_CONTROL);
  EXPECT_EQ(attr("MARKED"), std::string("100000000001000000000000"));
}

TEST_F(MatrixInputTest, DraggingMarksARectangleAndShrinksItBack) {
  show("MARK_MODE=CELL, MULTIPLE=YES");
  drag(middle(1, 1), middle(3, 2));
  EXPECT_EQ(attr("MARKED"), std::string("000001100110011000000000"));
  EXPECT_EQ(data()->markedCount, 6);
  // Back towards the focus cell: the rectangle shrinks line by line and column by column.
  POINT a = plat_test_client_to_screen(hwnd(m), middle(1, 1).x, middle(1, 1).y);
  POINT b = plat_test_client_to_screen(hwnd(m), middle(2, 1).x, middle(2, 1).y);
  later();
  plat_test_mouse_down(0, a.x, a.y);
  plat_test_pump();
  plat_test_mouse_move(plat_test_client_to_screen(hwnd(m), middle(3, 3).x, middle(3, 3).y).x,
                       plat_test_client_to_screen(hwnd(m), middle(3, 3).x, middle(3, 3).y).y);
  plat_test_pump();
  plat_test_mouse_move(b.x, b.y);
  plat_test_pump();
  plat_test_mouse_up(0, b.x, b.y);
  plat_test_pump();
  EXPECT_EQ(attr("MARKED"), std::string("000001000100000000000000"));
  EXPECT_EQ(data()->markedCount, 2);
  // Shift-click extends from the focus cell.
  clickCell(0, 3, VK_SHIFT);
  EXPECT_EQ(attr("MARKED"), std::string("011101110000000000000000"));
}

TEST_F(MatrixInputTest, LineAndColumnMarking) {
  show("MARK_MODE=LIN");
  clickCell(2, 2);  // a cell moves the focus without marking
  EXPECT_EQ(attr("MARKED"), "(null)");
  clickCell(3, -1);  // the title of line 4
  EXPECT_EQ(attr("MARKED"), "L000100");
  EXPECT_EQ(attr("FOCUS_CELL"), "4:1");
  EXPECT_EQ(zopMatrixLineMarked(m, 4), 1);

  ZopSetAttribute(m, "MARK_MODE", "COL");
  clickCell(-1, 2);
  EXPECT_EQ(attr("MARKED"), "C0010");

  ZopSetAttributes(m, "MARK_MODE=LINCOL, MULTIPLE=YES, AREA=NOTCONTINUOUS");
  clickCell(-1, 0);
  clickCell(-1, 1, VK_CONTROL);
  EXPECT_EQ(attr("MARKED"), "C1100");
  clickCell(1, -1, VK_CONTROL);  // lines after columns start afresh, ctrl or not
  EXPECT_EQ(attr("MARKED"), "L010000");
}

TEST_F(MatrixInputTest, DraggingOverTitlesMarksWholeLinesAndColumns) {
  show("MARK_MODE=LINCOL, MULTIPLE=YES");
  drag(middle(1, -1), middle(3, -1));
  EXPECT_EQ(attr("MARKED"), "L011100");
  drag(middle(1, -1), middle(3, -1));
  POINT a = plat_test_client_to_screen(hwnd(m), middle(1, -1).x, middle(1, -1).y);
  POINT b = plat_test_client_to_screen(hwnd(m), middle(2, -1).x, middle(2, -1).y);
  POINT c = plat_test_client_to_screen(hwnd(m), middle(4, -1).x, middle(4, -1).y);
  later();
  plat_test_mouse_down(0, a.x, a.y);
  plat_test_mouse_move(c.x, c.y);
  plat_test_pump();
  plat_test_mouse_move(b.x, b.y);  // back towards the focus line: the range shrinks
  plat_test_mouse_up(0, b.x, b.y);
  plat_test_pump();
  EXPECT_EQ(attr("MARKED"), "L011000");
  EXPECT_EQ(zopMatrixLineMarked(m, 4), 0);
  drag(middle(-1, 3), middle(-1, 1));  // columns, leftwards
  EXPECT_EQ(attr("MARKED"), "C0111");
  clickCell(-1, 0, VK_SHIFT);  // shift extends the same kind of range from the focus column
  EXPECT_EQ(attr("MARKED"), "C1111");
}

// Dragging past the last visible line scrolls one line per move and marks into the new line.
TEST_F(MatrixInputTest, DraggingBelowTheGridScrollsAndMarks) {
  show("NUMLIN=30, MARK_MODE=CELL, MULTIPLE=YES");
  MATRIX_DATA* d = data();
  POINT a = plat_test_client_to_screen(hwnd(m), middle(0, 0).x, middle(0, 0).y);
  POINT below = plat_test_client_to_screen(hwnd(m), middle(0, 0).x, d->bottom + 20);
  later();
  plat_test_mouse_down(0, a.x, a.y);
  plat_test_pump();
  for (int i = 0; i < 3; ++i) {
    plat_test_mouse_move(below.x, below.y + i);
    plat_test_pump();
  }
  plat_test_mouse_up(0, below.x, below.y);
  plat_test_pump();
  EXPECT_EQ(d->lines.first, 3);
  EXPECT_EQ(d->lastMarkedLine, d->lines.last);
  EXPECT_EQ(d->markedCount, d->lines.last + 1);
  EXPECT_EQ(zopMatrixGetMarked(m)[4 * (d->lines.last + 1)], '0');  // one column wide
}

TEST_F(MatrixInputTest, MarkedTextSetsMarksOfEveryForm) {
  show("MARK_MODE=COL, NUMCOL=3");
  ZopSetAttribute(m, "MARKED", "C01");  // the missing third character counts as 0
  EXPECT_EQ(attr("MARKED"), "C010");
  EXPECT_EQ(zopMatrixColMarked(m, 2), 1);
  EXPECT_EQ(zopMatrixColMarked(m, 3), 0);
  ZopSetAttribute(m, "MARK_MODE", "CELL");
  ZopSetAttribute(m, "MARKED", "001");
  EXPECT_EQ(attr("MARKED"), "001000000000000000");
  EXPECT_EQ(data()->markedCount, 1);
  ZopSetAttribute(m, "MARKED", nullptr);
  EXPECT_EQ(attr("MARKED"), "(null)");
}

// The line form of MARKED is one character per line, whatever the column count.
TEST_F(MatrixInputTest, MarkedLinesOfAMatrixWithoutColumns) {
  show("MARK_MODE=LIN, NUMCOL=0, NUMLIN=10");
  ZopSetAttribute(m, "MARKED", "L1111111111");
  EXPECT_EQ(attr("MARKED"), "(null)");  // nothing is marked without cells
  ZopSetAttribute(m, "NUMCOL", "1");
  ZopSetAttribute(m, "MARKED", "L0110000001");
  EXPECT_EQ(attr("MARKED"), "L0110000001");
}

// Each matrix keeps its own marked range: a shift-click in a small matrix after a large range
// in another touches only its own cells.
TEST_F(MatrixInputTest, EachMatrixKeepsItsOwnMarkingState) {
  Zhandle* big = ZopMatrix(nullptr);
  ZopSetAttributes(big, "NUMLIN=40, NUMCOL=8, MARK_MODE=CELL, MULTIPLE=YES");
  show("MARK_MODE=CELL, MULTIPLE=YES", &big);
  MATRIX_DATA* b = zopMatrixGetData(big);
  ASSERT_NE(b, nullptr);
  b->lastMarkedLine = 39;
  b->lastMarkedCol = 7;
  b->markedCount = 1;
  clickCell(0, 0);
  clickCell(5, 3, VK_SHIFT);
  EXPECT_EQ(data()->markedCount, 24);
  EXPECT_EQ(b->lastMarkedLine, 39);
  data()->lastMarkedLine = 99;  // a stale far corner is brought back within the counts
  clickCell(2, 2, VK_SHIFT);
  EXPECT_EQ(attr("MARKED"), std::string("111011101110000000000000"));
}

TEST_F(MatrixInputTest, DraggingAColumnEdgeResizesTheColumn) {
  show("RESIZEMATRIX=YES");
  MATRIX_DATA* d = data();
  int x, y, w, h;
  ASSERT_TRUE(zopMatrixCellRect(m, 0, 1, &x, &y, &w, &h));
  int before = d->columns.sizes[1];
  int edge = x + before;
  plat_test_mouse_move(plat_test_client_to_screen(hwnd(m), edge, 3).x,
                       plat_test_client_to_screen(hwnd(m), edge, 3).y);
  plat_test_pump();
  EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_SIZEWE));
  drag({edge - 1, 3}, {edge + 30, 3});
  EXPECT_EQ(d->columns.sizes[1], before + 30);
  EXPECT_EQ(d->resizing, 0);
  drag({x + d->columns.sizes[1], 3}, {x + 2, 3});  // held at one character plus 8 pixels
  int cw, ch;
  zopMatrixCharSize(m, &cw, &ch);
  EXPECT_EQ(d->columns.sizes[1], cw + 8);
  int title = d->columns.titleSize;
  drag({title + 1, 3}, {title + 12, 3});  // the title column's edge
  EXPECT_EQ(d->columns.titleSize, title + 12);
}

int onLeaveDestroy(Zhandle* e, int, int) {
  ZopDestroy(ZopGetDialog(e));
  return ZOP_DEFAULT;
}

// EDIT_MODE set while another field has the focus: the editor appears when the matrix gets it.
TEST_F(MatrixInputTest, EditingStartedWithoutTheFocusShowsTheEditorOnFocus) {
  Zhandle* text = ZopText(nullptr);
  show("1:1=abc", &text);
  SetFocus(hwnd(text));
  plat_test_pump();
  ZopSetAttribute(m, "EDIT_MODE", "YES");
  ASSERT_EQ(attr("EDIT_MODE"), "YES");
  SetFocus(hwnd(m));
  plat_test_pump();
  MATRIX_DATA* d = data();
  EXPECT_EQ(std::string(ZopGetAttribute(d->textEditor, "VISIBLE")), "YES");
  EXPECT_EQ(GetFocus(), hwnd(d->textEditor));
  EXPECT_EQ(std::string(ZopGetAttribute(d->textEditor, "VALUE")), "abc");
}

// A callback may destroy the matrix: the key or click that called it stops there.
TEST_F(MatrixInputTest, CallbacksThatDestroyTheMatrixEndTheHandling) {
  ZopSetFunction("ondestroy", asCallback(onLeaveDestroy));
  for (int input = 0; input < 3; ++input) {
    show("LEAVEITEM_CB=ondestroy");
    if (input == 0) key(VK_DOWN);
    if (input == 1) clickCell(2, 2);
    if (input == 2) {
      type("5");
      key(VK_RETURN);
    }
    EXPECT_FALSE(zopHandleIsAlive(m)) << input;
  }
  show();
  type("1");
  ZopDestroy(ZopGetDialog(m));  // while editing
  EXPECT_FALSE(zopHandleIsAlive(m));
}

// The internal callbacks are in the function registry by name: named on another element they
// find no record and do nothing.
TEST_F(MatrixInputTest, InternalCallbacksOnAnotherElementDoNothing) {
  show();
  Zhandle* canvas = ZopCanvas(nullptr);
  typedef int (*Key)(Zhandle*, int, int);
  typedef int (*Button)(Zhandle*, int, int, int, int, const char*);
  typedef int (*Text)(Zhandle*, int, const char*);
  auto f = [](const char* name) { return ZopGetFunction(name); };
  ASSERT_NE(f("zop_matrix_tecla"), nullptr);
  EXPECT_EQ(zopCallbackCast<Key>(f("zop_matrix_tecla"))(canvas, 336, 1), ZOP_DEFAULT);
  EXPECT_EQ(zopCallbackCast<Button>(f("zop_matrix_botao"))(canvas, '1', 1, 5, 5, "  1  D"),
            ZOP_DEFAULT);
  EXPECT_EQ(zopCallbackCast<Text>(f("zop_matrix_textcb"))(canvas, 13, "x"), ZOP_DEFAULT);
  EXPECT_EQ(f("zop_matrix_getfocus")(canvas), ZOP_DEFAULT);
  typedef int (*Kill)(Zhandle*, int);
  EXPECT_EQ(zopCallbackCast<Kill>(f("zop_matrix_edit_killfocus"))(canvas, 0), ZOP_DEFAULT);
  EXPECT_EQ(zopCallbackCast<Kill>(f("zop_matrix_killfocus"))(canvas, 0), ZOP_DEFAULT);
  ZopDestroy(canvas);
}

}  // namespace
