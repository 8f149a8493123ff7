// The matrix on the test surface: its class and attributes, cell storage and line and column
// operations with the attributes that move along, geometry and scrolling, and the drawn pixels.
#include <win32/testing.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "../toolkit/win/mapped_fixture.h"
#include "vek.h"
#include "zopcanvascb.h"
#include "zopmatrix.h"
#include "zopmatrixint.h"

namespace {

// Tests hand show() an attribute text, which builds the matrix in a dialog, maps it and pumps the
// queue. They then poke it through attributes or direct calls and check it three ways: get() for
// attribute texts, data() for the control's own record, at() and pixels() for what was drawn. The
// helpers work on the member handles, and a second show() overwrites those, so a test that loops
// gets rid of the old dialog first.
class MatrixTest : public MappedTest {
 protected:
  Zhandle* matrix = nullptr;
  Zhandle* dialog = nullptr;
  // Character cell size in pixels, zero until zopMatrixCharSize has filled it; the expected sizes
  // are worked out from it, so they hold for whatever font is in use.
  int cw = 0, ch = 0;

  // The matrix class opens after the base fixture and closes before it, so the two nest.
  void SetUp() override {
    MappedTest::SetUp();
    zopMatrixOpen();
  }
  void TearDown() override {
    zopMatrixClose();
    MappedTest::TearDown();
  }
  // A mapped, shown matrix with the attributes given before mapping.
  Zhandle* show(const char* attributes, const char* size = "RASTERSIZE=400x200") {
    // The size goes in first, so a RASTERSIZE among the attributes would win over the default
    // argument. Everything given here is set while the matrix is unmapped, which takes another
    // path than setting it later: WIDTH3=-1 and WIDTH0=0 give different sizes before and after
    // mapping.
    matrix = ZopMatrix(nullptr);
    ZopSetAttributes(matrix, size);
    if (attributes) ZopSetAttributes(matrix, attributes);
    dialog = mapped(ZopDialog(matrix));
    // The same colour as kDialog. It is set before the dialog shows, because title faces and the
    // area beside the cells are expected in it.
    ZopSetAttribute(dialog, "BGCOLOR", "192 192 192");
    ZopShowXY(dialog, 10, 10);
    // Messages are worked off before the test goes on, so that pixel checks see a painted window.
    plat_test_pump();
    zopMatrixCharSize(matrix, &cw, &ch);
    return matrix;
  }
  // The record belongs to the matrix: a pointer kept from here must not be used once the matrix is
  // destroyed.
  MATRIX_DATA* data() { return zopMatrixGetData(matrix); }
  // An absent attribute becomes the text "(null)", because a std::string cannot be built from a
  // null pointer. That also keeps "absent" apart from "present but empty", which the title checks
  // rely on.
  std::string get(const char* name) {
    const char* v = ZopGetAttribute(matrix, name);
    return v ? v : "(null)";
  }
  PlatPixels pixels() { return plat_test_window_pixels(hwnd(matrix)); }
  // Takes a new snapshot of the window on each call, so it suits single probes; loops over many
  // pixels should hold one pixels() result.
  COLORREF at(int x, int y) { return pixels().at(x, y); }
  // A cell without text: never stored, or emptied.
  bool blank(const char* name) {
    const char* v = ZopGetAttribute(matrix, name);
    return !v || !*v;
  }
};

TEST_F(MatrixTest, UnmappedMatrixKeepsAttributesAndDefaults) {
  matrix = ZopMatrix("app_action");
  ASSERT_NE(matrix, nullptr);
  EXPECT_STREQ(ZopGetType(matrix), "matrix");
  EXPECT_EQ(get("ALIGNMENT0"), "ALEFT");
  EXPECT_EQ(get("ALIGNMENT5"), "ACENTER");
  EXPECT_EQ(get("WIDTHDEF"), "80");
  EXPECT_EQ(get("FRAMECOLOR"), "100 100 100");
  EXPECT_EQ(get("ACTION"), "zop_matrix_repaint");
  // ACTION holds the control's own repaint callback, so the name the application passed is kept
  // under a second attribute. KEYPRESS_CB below is split the same way: reading it gives the
  // internal name, not "my_keys".
  EXPECT_STREQ(zopAttribGetLocal(matrix, "ZOP_MATRIX_APP_ACTION"), "app_action");
  ZopSetAttribute(matrix, "KEYPRESS_CB", "my_keys");
  EXPECT_EQ(get("KEYPRESS_CB"), "zop_matrix_tecla");
  EXPECT_STREQ(zopAttribGetLocal(matrix, "ZOP_MATRIX_APP_KEYPRESS_CB"), "my_keys");
  // A null cursor falls back to the built-in image rather than clearing the attribute.
  ZopSetAttribute(matrix, "CURSOR", nullptr);
  EXPECT_STREQ(zopAttribGetLocal(matrix, "Zop_matrix_cursor"), "matrx_img_cur_excel");
  ZopSetAttribute(matrix, "NUMLIN", "7");  // stored only until the matrix initialises
  EXPECT_EQ(get("NUMLIN"), "7");
  ZopMatSetAttribute(matrix, "", 2, 3, "x");
  EXPECT_EQ(get("2:3"), "x");
  std::string longName(60, 'A');
  ZopMatSetAttribute(matrix, longName.c_str(), 1, 1, "y");  // does not fit: refused
  EXPECT_EQ(ZopMatGetAttribute(matrix, longName.c_str(), 1, 1), nullptr);
  // No dialog owns this matrix, so the test destroys it itself.
  ZopDestroy(matrix);
}

TEST_F(MatrixTest, CursorImageIsRegistered) {
  Zhandle* image = ZopGetHandle("matrx_img_cur_excel");
  ASSERT_NE(image, nullptr);
  int w = 0, h = 0;
  ASSERT_TRUE(zopGetImageSize(image, &w, &h));
  EXPECT_EQ(w, 15);
  EXPECT_EQ(h, 15);
  // One byte per pixel, row after row: index 5 * 15 + 5 is row 5, column 5. The values are indexes
  // into the image's colour attributes, and index 0 is see-through because attribute "0" is
  // BGCOLOR.
  const auto* px = static_cast<const unsigned char*>(zopGetImagePixels(image));
  EXPECT_EQ(px[0 * 15 + 3], 0);   // transparent
  EXPECT_EQ(px[0 * 15 + 4], 1);   // black
  EXPECT_EQ(px[5 * 15 + 5], 2);   // white
  EXPECT_EQ(px[14 * 15 + 7], 0);  // the last row is empty
  EXPECT_STREQ(ZopGetAttribute(image, "HOTSPOT"), "7:7");
  EXPECT_STREQ(ZopGetAttribute(image, "0"), "BGCOLOR");
}

TEST_F(MatrixTest, CellsAreStoredAndReadBack) {
  show("NUMLIN=3, NUMCOL=2, 1:1=one, 2:0=second, 0:2=col2");
  ASSERT_NE(data(), nullptr);
  ASSERT_TRUE(data()->cellsReady);
  EXPECT_EQ(get("NUMLIN"), "3");
  EXPECT_EQ(get("1:1"), "one");
  EXPECT_EQ(get("2:0"), "second");  // titles stay attributes
  EXPECT_EQ(get("0:2"), "col2");
  ZopSetAttribute(matrix, "3:2", "x");
  EXPECT_EQ(get("3:2"), "x");
  // Null because nothing was ever set there. A value that was set beyond the counts does read
  // back, as 6:1 does in the appending test.
  EXPECT_EQ(get("4:1"), "(null)");  // outside the counts
  ZopSetAttribute(matrix, "FOCUS_CELL", "3:2");
  EXPECT_EQ(get("VALUE"), "x");
}

}  // namespace

namespace {

// ---- cell storage, lines and columns ---------------------------------------------------------

TEST_F(MatrixTest, CellBuffersGrowInStepsOf25) {
  show("NUMLIN=2, NUMCOL=2");
  // The reference points into the cell table, so it holds only as long as the counts are left
  // alone, as they are here.
  const MATRIX_CELL& cell = data()->cells[0][0];
  // The capacity includes the terminating zero: 24 characters need 25 bytes and fit the first
  // step, 25 characters need 26 and take the second. A shorter text afterwards keeps the larger
  // buffer and its address.
  ZopSetAttribute(matrix, "1:1", std::string(24, 'a').c_str());
  EXPECT_EQ(cell.capacity, 25);
  ZopSetAttribute(matrix, "1:1", std::string(25, 'b').c_str());
  EXPECT_EQ(cell.capacity, 50);
  const char* buffer = cell.text.get();
  ZopSetAttribute(matrix, "1:1", "short");
  EXPECT_EQ(cell.capacity, 50);
  EXPECT_EQ(cell.text.get(), buffer);
  EXPECT_EQ(get("1:1"), "short");
  // The pointer handed in may be the very buffer being written, so storing must not free or clear
  // it before the copy.
  ZopSetAttribute(matrix, "1:1", ZopGetAttribute(matrix, "1:1"));  // its own text
  EXPECT_EQ(get("1:1"), "short");
}

TEST_F(MatrixTest, EmptyMatrixStillAllocatesFiveByFive) {
  show(nullptr);
  EXPECT_EQ(data()->lines.count, 0);
  // Storage has a floor of five by five even with no lines or columns, while the counts stay zero.
  EXPECT_EQ(data()->lines.allocated, 5);
  EXPECT_EQ(data()->columns.allocated, 5);
  EXPECT_STREQ(data()->dy, "0.00000");  // nothing to scroll: no 0/0
  EXPECT_STREQ(data()->posx, "0.00000");
  // Runs through a range of operation codes on a matrix without lines; none may move the origin
  // off the first cell.
  for (int op = 1; op <= 12; ++op) zopMatrixScrollCb(matrix, op, 0, 0);
  EXPECT_EQ(data()->lines.first, 0);
  EXPECT_EQ(get("ORIGIN"), "1:1");
}

TEST_F(MatrixTest, InsertingLinesMovesValuesTitlesAndLineAttributes) {
  show("NUMLIN=3, NUMCOL=2, 1:1=a, 2:1=b, 1:0=t1, 2:0=t2");
  ZopSetAttribute(matrix, "BGCOLOR1:*", "1 2 3");
  ZopSetAttribute(matrix, "FGCOLOR2:1", "4 5 6");
  ZopSetAttribute(matrix, "ADDLIN", "0-2");
  EXPECT_EQ(get("NUMLIN"), "5");
  EXPECT_EQ(get("3:1"), "a");
  EXPECT_EQ(get("4:1"), "b");
  EXPECT_TRUE(blank("1:1"));  // not the old line 1's text
  EXPECT_EQ(get("3:0"), "t1");
  EXPECT_EQ(get("4:0"), "t2");
  EXPECT_EQ(get("1:0"), "");
  EXPECT_EQ(get("2:0"), "");
  // Read with zopAttribGetLocal because get() goes through the control's colour lookup, which
  // falls back to the general colour and would hide whether the attribute really moved. The old
  // names must be gone, or the new blank lines would inherit the colours.
  EXPECT_STREQ(zopAttribGetLocal(matrix, "BGCOLOR3:*"), "1 2 3");
  EXPECT_EQ(zopAttribGetLocal(matrix, "BGCOLOR1:*"), nullptr);
  EXPECT_STREQ(zopAttribGetLocal(matrix, "FGCOLOR4:1"), "4 5 6");
  EXPECT_EQ(zopAttribGetLocal(matrix, "FGCOLOR2:1"), nullptr);
  // Inserting after line 4.
  ZopSetAttribute(matrix, "ADDLIN", "4");
  EXPECT_EQ(get("NUMLIN"), "6");
  EXPECT_EQ(get("4:1"), "b");
  EXPECT_TRUE(blank("5:1"));
  EXPECT_EQ(get("3:1"), "a");
}

TEST_F(MatrixTest, AppendingLoadsStoredValuesAndOutOfRangeInsertsAreRefused) {
  show("NUMLIN=5, NUMCOL=2, 6:1=later, 6:2=later2");
  EXPECT_EQ(get("6:1"), "later");  // beyond the count: the stored text
  // Inserting after the last line is an append, and an append picks up texts stored earlier for
  // that line. An insert further up gives blank lines instead.
  ZopSetAttribute(matrix, "ADDLIN", "5");
  EXPECT_EQ(get("NUMLIN"), "6");
  EXPECT_EQ(get("6:1"), "later");
  EXPECT_EQ(get("6:2"), "later2");
  ZopSetAttribute(matrix, "ADDLIN", "7");
  EXPECT_EQ(get("NUMLIN"), "6");
  // "2-x0" must stay last: its start is readable and its unreadable number counts as one line, so
  // it inserts and the count becomes 7. The three before it are refused and leave 6.
  for (const char* refused : {"-1", "0-0", "0--3", "2-x0"}) {
    ZopSetAttribute(matrix, "ADDLIN", refused);
    EXPECT_EQ(get("NUMLIN"), std::string(refused) == "2-x0" ? "7" : "6") << refused;
  }
  ZopSetAttribute(matrix, "1:1", "first");
  ZopSetAttribute(matrix, "ADDLIN", "junk");  // unreadable: one line at the top
  EXPECT_EQ(get("2:1"), "first");
}

TEST_F(MatrixTest, DeletingLinesCutsTheCountAndKeepsNothingStale) {
  show("NUMLIN=5, NUMCOL=1, 1:1=a, 2:1=b, 3:1=c, 4:1=d, 5:1=e, 5:0=t5");
  ZopSetAttribute(matrix, "DELLIN", "5");
  EXPECT_EQ(get("NUMLIN"), "4");
  ZopSetAttribute(matrix, "ADDLIN", "4");  // the deleted text and title do not come back
  EXPECT_TRUE(blank("5:1"));
  // The appended line has no title attribute at all, hence "(null)"; lines inserted above others
  // get an empty title instead.
  EXPECT_EQ(get("5:0"), "(null)");
  ZopSetAttribute(matrix, "DELLIN", "2-10");
  EXPECT_EQ(get("NUMLIN"), "1");
  EXPECT_EQ(get("1:1"), "a");
  // Line zero, a line past the end, an unreadable start and a number of zero. Unlike ADDLIN, which
  // takes an unreadable start as the top, DELLIN does nothing with it.
  for (const char* refused : {"0", "2", "x", "1-0"}) {
    ZopSetAttribute(matrix, "DELLIN", refused);
    EXPECT_EQ(get("NUMLIN"), "1") << refused;
  }
}

TEST_F(MatrixTest, DeletingLinesKeepsTheFocusOnALine) {
  struct Case {
    const char* focus;
    const char* deleted;
    const char* expected;
  };
  for (const Case& c :
       {Case{"3:1", "3", "2:1"}, Case{"1:1", "1", "1:1"}, Case{"5:2", "2", "4:2"},
        Case{"2:1", "1-2", "1:1"}, Case{"3:2", "1-5", "1:2"}, Case{"5:1", "5", "4:1"}}) {
    show("NUMLIN=5, NUMCOL=2, 1:1=a, 2:1=b, 3:1=c, 4:1=d, 5:1=e, MARK_MODE=CELL");
    ZopSetAttribute(matrix, "FOCUS_CELL", c.focus);
    ZopSetAttribute(matrix, "DELLIN", c.deleted);
    EXPECT_EQ(get("FOCUS_CELL"), c.expected) << c.focus << " " << c.deleted;
    // Focus index 0 is valid even for an empty matrix, so the bound is at least one.
    EXPECT_LT(data()->lines.focus, std::max(data()->lines.count, 1));
    ZopDestroy(dialog);
  }
}

TEST_F(MatrixTest, NumlinBelowTheFocusMovesItToTheFirstLineAndStorageIsReused) {
  show("NUMLIN=10, NUMCOL=2, 1:1=a, 3:2=c, 9:1=i");
  ZopSetAttribute(matrix, "FOCUS_CELL", "9:1");
  ZopSetAttribute(matrix, "NUMLIN", "3");
  // Lowering NUMLIN sends a focus that was cut off to the first line, not to the nearest remaining
  // one as DELLIN does.
  EXPECT_EQ(get("FOCUS_CELL"), "1:1");
  ZopSetAttribute(matrix, "NUMLIN", "12");
  EXPECT_EQ(get("3:2"), "c");
  EXPECT_EQ(get("9:1"), "i");  // kept while the count was lower
  EXPECT_TRUE(blank("11:1"));
  EXPECT_EQ(data()->lines.allocated, 12);
  // The total is kept apart from the sizes and must follow the growth. No line has its own height
  // or a title here, so twelve times the first size is the whole sum.
  EXPECT_EQ(data()->lines.total, 12LL * data()->lines.sizes[0]);
}

// A count lowered by NUMLIN or NUMCOL keeps the cut values for a later growth; deleted lines and
// cells emptied before the cut stay empty.
TEST_F(MatrixTest, LoweredCountsKeepTheCutValues) {
  struct Case {
    const char* steps;
    const char* cell;
    const char* expected;  // "" for an empty cell
  } cases[] = {
      {"NUMLIN=2, NUMLIN=4", "3:1", "c"},
      {"NUMLIN=2, NUMLIN=4", "4:3", "d"},
      {"NUMLIN=2, NUMLIN=3", "4:3", "d"},  // beyond the count: the stored text
      {"NUMLIN=2, NUMLIN=3, NUMLIN=4", "4:3", "d"},
      {"NUMCOL=1, NUMCOL=3", "2:3", "e"},
      {"NUMLIN=0, NUMLIN=4", "1:1", "a"},
      {"NUMLIN=2, NUMCOL=1, NUMLIN=4, NUMCOL=3", "4:3", "d"},
      {"NUMLIN=2, NUMCOL=1, NUMLIN=4, NUMCOL=3", "2:3", "e"},
      {"NUMLIN=2, ADDLIN=2", "3:1", "c"},
      {"3:1=, NUMLIN=2, NUMLIN=4", "3:1", ""},
      {"NUMLIN=2, NUMLIN=4, 3:1=, NUMLIN=2, NUMLIN=4", "3:1", ""},
      {"DELLIN=3-2, NUMLIN=4", "3:1", ""},
      {"DELCOL=3, NUMCOL=3", "4:3", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.steps);
    show("NUMLIN=4, NUMCOL=3, 1:1=a, 3:1=c, 4:3=d, 2:3=e");
    ZopSetAttributes(matrix, c.steps);
    // blank() folds null and empty into one, since an emptied cell may read as either.
    EXPECT_EQ(blank(c.cell) ? "" : get(c.cell), c.expected);
    ZopDestroy(dialog);
  }
}

TEST_F(MatrixTest, ColumnsMoveWithTheirAttributesAndWidths) {
  show("NUMLIN=2, NUMCOL=4, 1:3=x, 0:3=title3, WIDTH3=10");
  ZopSetAttribute(matrix, "ALIGNMENT3", "ALEFT");
  ZopSetAttribute(matrix, "BGCOLOR*:3", "9 9 9");
  // The size arrays are zero-based while attribute names count from one, so index 2 is the column
  // of WIDTH3.
  int narrow = data()->columns.sizes[2];
  // One column goes in after column 2, so old column 3 becomes 4 with its text, title, alignment,
  // colour and width. The new column 3 starts with the default alignment and an empty title.
  ZopSetAttribute(matrix, "ADDCOL", "2");
  EXPECT_EQ(get("NUMCOL"), "5");
  EXPECT_EQ(get("ALIGNMENT4"), "ALEFT");
  EXPECT_EQ(get("ALIGNMENT3"), "ACENTER");
  EXPECT_EQ(get("1:4"), "x");
  EXPECT_EQ(get("0:4"), "title3");
  EXPECT_EQ(get("0:3"), "");
  EXPECT_STREQ(zopAttribGetLocal(matrix, "BGCOLOR*:4"), "9 9 9");
  EXPECT_EQ(data()->columns.sizes[3], narrow);
  ZopSetAttribute(matrix, "DELCOL", "4");
  EXPECT_EQ(get("NUMCOL"), "4");
  long long sum = 0;
  for (int c = 0; c < 4; ++c) sum += data()->columns.sizes[c];
  EXPECT_EQ(data()->columns.total, sum);
  // Old column 4 had been pushed to 5 and is back at 4; it must not show the text or colour of the
  // deleted one.
  EXPECT_TRUE(blank("1:4"));
  EXPECT_EQ(zopAttribGetLocal(matrix, "BGCOLOR*:4"), nullptr);
}

std::string editCalls;
// The static buffer outlives the call, as the returned pointer must, but the next call overwrites
// it.
const char* valueOf(Zhandle*, int lin, int col) {
  static char text[32];
  std::snprintf(text, sizeof text, "v%d.%d", lin, col);
  return text;
}
int editValue(Zhandle*, int lin, int col, const char* text) {
  editCalls += std::to_string(lin) + ":" + std::to_string(col) + "=" + text + ";";
  return ZOP_DEFAULT;
}

TEST_F(MatrixTest, ValueCallbacksReplaceTheCellTable) {
  // Attributes refer to callbacks by name, so the name is registered before show() uses it in
  // VALUE_CB. The casts drop the signature: nothing checks that the parameters match what the
  // control passes, so a changed callback type has to be followed here by hand.
  ZopSetFunction("matrix_test_value",
                 reinterpret_cast<Zcallback>(reinterpret_cast<void (*)()>(valueOf)));
  ZopSetFunction("matrix_test_edit",
                 reinterpret_cast<Zcallback>(reinterpret_cast<void (*)()>(editValue)));
  editCalls.clear();
  show("NUMLIN=3, NUMCOL=3, VALUE_CB=matrix_test_value, VALUE_EDIT_CB=matrix_test_edit");
  EXPECT_EQ(get("2:3"), "v2.3");
  ZopSetAttribute(matrix, "2:3", "new");
  EXPECT_EQ(editCalls, "2:3=new;");
  // The text went to the edit callback only; the cell table never took a buffer for it.
  EXPECT_EQ(data()->cells[1][2].capacity, 0);
}

// ---- geometry and scrolling -------------------------------------------------------------------

TEST_F(MatrixTest, SizesComeFromCharacterUnits) {
  show("NUMLIN=3, NUMCOL=4, WIDTH3=-1, 2:0=\"two\nlines\"");
  const MATRIX_DIM& C = data()->columns;
  const MATRIX_DIM& L = data()->lines;
  // Widths are in quarters of a character plus 8 pixels. The default 80 gives 20 characters, so
  // with cw = 8 the column is 168 pixels wide. Lines are the character height plus 6, and a
  // two-line title adds a second character height and 3 pixels between them.
  EXPECT_EQ(C.sizes[0], static_cast<int>(20.0 * cw) + 8);
  EXPECT_EQ(C.sizes[2], cw * 10 + 8);  // -1 from the attributes: ten characters
  EXPECT_EQ(L.sizes[0], ch + 6);
  EXPECT_EQ(L.sizes[1], 2 * ch + 3 + 6);
  ZopSetAttribute(matrix, "WIDTH3", "-1");  // set on a shown matrix: the unit formula
  // With cw = 8 this is -2 + 8 = 6 pixels, far from the 88 the same attribute gave before mapping.
  EXPECT_EQ(C.sizes[2], static_cast<int>(-1 / 4.0 * cw) + 8);
  ZopSetAttribute(matrix, "WIDTH3", "0");
  // Zero hides the column altogether: the 8 pixels of margin are dropped too.
  EXPECT_EQ(C.sizes[2], 0);
  ZopSetAttribute(matrix, "WIDTH2", "10");
  int s = static_cast<int>(10 / 4.0 * cw) + 8;
  // Reading turns pixels back into units, and both ways cut off fractions, so the answer may be
  // lower than what was set. With cw = 8, 10 becomes 28 pixels and reads as 10; with cw = 7 it
  // becomes 25 pixels and (100 - 32) / 7 reads as 9.
  EXPECT_EQ(get("WIDTH2"), std::to_string((4 * s - 32) / cw));
  EXPECT_EQ(get("WIDTH9"), "(null)");
  long long sum = 0;
  for (int c = 0; c < 4; ++c) sum += C.sizes[c];
  EXPECT_EQ(C.total, sum);
}

TEST_F(MatrixTest, TitleColumnWidthZeroBeforeAndAfterMapping) {
  show("NUMLIN=2, NUMCOL=2, WIDTH0=0, 1:0=a");
  // Given before mapping, zero leaves just the margin; set on the shown matrix it removes the
  // title column.
  EXPECT_EQ(data()->columns.titleSize, 8);
  ZopSetAttribute(matrix, "WIDTH0", "0");
  EXPECT_EQ(data()->columns.titleSize, 0);
}

int scrollCalls = 0;
int scrollLin = 0, scrollCol = 0;
int onScroll(Zhandle*, int lin, int col) {
  ++scrollCalls;
  scrollLin = lin;
  scrollCol = col;
  return ZOP_DEFAULT;
}

TEST_F(MatrixTest, ScrollBarOperationsMoveTheViewAndReportIt) {
  ZopSetFunction("matrix_test_scroll",
                 reinterpret_cast<Zcallback>(reinterpret_cast<void (*)()>(onScroll)));
  show("NUMLIN=100, NUMCOL=10, SCROLL_CB=matrix_test_scroll");
  // Mapping may already have reported a scroll, so counting starts here.
  scrollCalls = 0;
  const MATRIX_DIM& L = data()->lines;
  const MATRIX_DIM& C = data()->columns;
  zopMatrixScrollCb(matrix, ZOP_SBDN, 0, 0);
  EXPECT_EQ(L.first, 1);
  // scroll is the number of pixels hidden before the first line shown, here exactly one line. The
  // callback gets one-based positions, so first = 1 is reported as 2.
  EXPECT_EQ(L.scroll, L.sizes[0]);
  EXPECT_EQ(scrollCalls, 1);
  EXPECT_EQ(scrollLin, 2);
  zopMatrixScrollCb(matrix, ZOP_SBUP, 0, 0);
  zopMatrixScrollCb(matrix, ZOP_SBUP, 0, 0);  // at the top: no move, no report
  EXPECT_EQ(L.first, 0);
  EXPECT_EQ(scrollCalls, 2);
  zopMatrixScrollCb(matrix, ZOP_SBPGDN, 0, 0);
  EXPECT_GT(L.first, 1);
  zopMatrixScrollCb(matrix, ZOP_SBRIGHT, 0, 0);
  EXPECT_EQ(C.first, 1);
  EXPECT_EQ(scrollCol, 2);
  // A thumb dragged to the end shows the last line wholly at the bottom.
  ZopSetAttribute(matrix, "POSY", "0.99");
  zopMatrixScrollCb(matrix, ZOP_SBPOSV, 0, 0);
  EXPECT_EQ(L.last, 99);
  // lastPart is how many pixels of the last line are in view; when it equals the line's size the
  // line is fully shown.
  EXPECT_EQ(L.lastPart, L.sizes[99]);
  EXPECT_LE(L.first, L.last);
  float dy = std::stof(data()->dy), posy = std::stof(data()->posy);
  EXPECT_NEAR(posy + dy, 1.0, 0.01);
  ZopSetAttribute(matrix, "ORIGIN", "50:3");
  EXPECT_EQ(get("ORIGIN"), "50:3");
  // A star keeps the current line or column, so only the column changes.
  ZopSetAttribute(matrix, "ORIGIN", "*:1");
  EXPECT_EQ(get("ORIGIN"), "50:1");
  ZopSetAttribute(matrix, "ORIGIN", "101:1");  // outside: ignored
  EXPECT_EQ(get("ORIGIN"), "50:1");
}

TEST_F(MatrixTest, AViewThatHoldsEverythingIsAnchored) {
  show("NUMLIN=3, NUMCOL=1");
  // Asks for a position far down although all three lines fit; the view has to stay at the top
  // with nothing hidden.
  ZopSetAttribute(matrix, "POSY", "0.7");
  zopMatrixScrollCb(matrix, ZOP_SBPOSV, 0, 0);
  EXPECT_EQ(data()->lines.first, 0);
  EXPECT_EQ(data()->lines.scroll, 0);
  EXPECT_EQ(data()->lines.last, 2);
}

TEST_F(MatrixTest, ScrollBarTextsStayWithinZeroAndOne) {
  show("NUMLIN=2, NUMCOL=1");
  ZopSetAttribute(matrix, "WIDTH1", "-4");  // a 2-pixel column in a wide view
  for (const char* t : {data()->posx, data()->dx, data()->posy, data()->dy}) {
    // Seven characters hold one digit, the point and five decimals, as in "0.00000".
    EXPECT_LE(std::strlen(t), 7u) << t;
    float v = std::stof(t);
    EXPECT_GE(v, 0.0f);
    EXPECT_LE(v, 1.0f);
  }
  // View divided by total is far above one here and has to be cut to it.
  EXPECT_STREQ(data()->dx, "1.00000");
}

TEST_F(MatrixTest, ScrollingEndsOnViewsTooSmallForTheirLines) {
  show("NUMLIN=20, NUMCOL=3");
  MATRIX_DIM& L = data()->lines;
  // Three pixels of room below the titles, none, and less than the titles need. Code that walks
  // the lines until they fill the view must still come to an end when not even one fits.
  for (int height : {L.titleSize + 3, L.titleSize, 1}) {
    zopMatrixResizeCb(matrix, 300, height);  // a line taller than the view, then no view at all
    for (float p : {1.0f, 0.5f, 0.0f}) {
      ZopSetAttribute(matrix, "DY", "0.9");
      zopMatrixMove(zopMatrixScrollTo, matrix, 0, p, ZOP_MAT_LINES);
      EXPECT_GE(L.first, 0);
      EXPECT_LT(L.first, L.count);
    }
    for (int op : {ZOP_SBDN, ZOP_SBUP, ZOP_SBPGDN, ZOP_SBPGUP})
      for (int i = 0; i < 30; ++i) zopMatrixScrollCb(matrix, op, 0, 0);
    EXPECT_EQ(L.first, 0);  // pages back past lines taller than the view
  }
}

TEST_F(MatrixTest, HitTestFindsCellsTitlesAndBeyond) {
  show("NUMLIN=2, NUMCOL=2, 1:0=x, 0:1=y");
  const MATRIX_DIM& C = data()->columns;
  const MATRIX_DIM& L = data()->lines;
  // Started at 9, which is no valid answer here, so a result that was not written shows up.
  int lin = 9, col = 9;
  ASSERT_EQ(zopMatrixHitTest(matrix, C.titleSize + C.sizes[0], L.titleSize + 1, &lin, &col), 1);
  EXPECT_EQ(col, 0);  // one pixel right of the column's grid line still answers it
  EXPECT_EQ(lin, 0);
  // Index -1 stands for the title line or column, and -2 below for the area past the last line. A
  // point past both the lines and the columns is no hit and returns 0.
  ASSERT_EQ(zopMatrixHitTest(matrix, C.titleSize - 1, L.titleSize + L.sizes[0] + 2, &lin, &col), 1);
  EXPECT_EQ(col, -1);
  EXPECT_EQ(lin, 1);
  ASSERT_EQ(zopMatrixHitTest(matrix, C.titleSize + 2, data()->bottom, &lin, &col), 1);
  EXPECT_EQ(lin, -2);
  EXPECT_EQ(zopMatrixHitTest(matrix, data()->right, data()->bottom, &lin, &col), 0);
}

}  // namespace

namespace {

// ---- drawing ---------------------------------------------------------------------------------

class MatrixDrawTest : public MatrixTest {
 protected:
  // Window pixels from the top left corner; x + w and y + h lie just outside the box.
  struct Box {
    int x, y, w, h;
  };
  // Converts to the control's zero-based indexes. The box includes the cell's right and bottom
  // grid lines. The check is an EXPECT because Google Test's ASSERT macros need a function
  // returning void; on failure the zeroed box makes count() return 0.
  Box cell(int lin, int col) {  // 1-based
    Box b{};
    EXPECT_EQ(zopMatrixCellRect(matrix, lin - 1, col - 1, &b.x, &b.y, &b.w, &b.h), 1);
    return b;
  }
  // Counts exact matches only, so blended edge pixels of smoothed text are left out. This is why
  // callers ask for "more than 5" and not for a fixed number.
  int count(const Box& b, COLORREF colour) {
    PlatPixels p = pixels();
    int n = 0;
    for (int y = b.y; y < b.y + b.h && y < p.height; ++y)
      for (int x = b.x; x < b.x + b.w && x < p.width; ++x)
        if (p.at(x, y) == colour) ++n;
    return n;
  }
  // The leftmost x in the box holding that colour, or -1.
  int leftmost(const Box& b, COLORREF colour) {
    // Columns form the outer loop, so the first hit is the leftmost one whatever its row.
    PlatPixels p = pixels();
    for (int x = b.x; x < b.x + b.w && x < p.width; ++x)
      for (int y = b.y; y < b.y + b.h && y < p.height; ++y)
        if (p.at(x, y) == colour) return x;
    return -1;
  }
  void redraw() {
    ZopSetAttribute(matrix, "REDRAW", "ALL");
    plat_test_pump();
  }
};

constexpr COLORREF kBlack = RGB(0, 0, 0), kWhite = RGB(255, 255, 255), kGrey = RGB(102, 102, 102),
                   kDialog = RGB(192, 192, 192), kGreen = RGB(0, 128, 0), kRed = RGB(255, 0, 0);

TEST_F(MatrixDrawTest, TitlesCellsAndGridLines) {
  show(
      "NUMLIN=3, NUMCOL=2, BGCOLOR=\"255 255 255\", FGCOLOR=\"0 0 0\", FRAMECOLOR=\"0 128 0\", "
      "0:0=C, 1:0=one, 2:0=two, 0:1=A, 0:2=B, 2:2=text");
  int tw = data()->columns.titleSize, th = data()->lines.titleSize;
  // The probes below assume real title areas. Sizes no larger than the bare margins, 8 and 6,
  // would mean the titles were not measured, so the test stops here.
  ASSERT_GT(tw, 8);
  ASSERT_GT(th, 6);
  Box c = cell(2, 2);
  EXPECT_EQ(at(c.x + 1, c.y + 1), kWhite);        // background
  EXPECT_EQ(at(c.x + c.w - 1, c.y + 3), kGreen);  // right grid line
  EXPECT_EQ(at(c.x + 3, c.y + c.h - 1), kGreen);  // bottom grid line
  EXPECT_GT(count(c, kBlack), 5);                 // its text
  Box t = cell(2, 1);
  EXPECT_EQ(at(0, t.y + 2), kWhite);       // line title: light left edge
  EXPECT_EQ(at(3, t.y + t.h - 1), kGrey);  // dark bottom edge
  EXPECT_EQ(at(tw - 1, t.y + 2), kGreen);  // the frame line next to the cells
  Box a = cell(1, 1);
  EXPECT_EQ(at(a.x + 3, 0), kWhite);               // column title: light top edge
  EXPECT_EQ(at(a.x + 3, th - 1), kGreen);          // frame line under it
  EXPECT_EQ(at(a.x + a.w - 1, 3), kGrey);          // dark right edge
  EXPECT_EQ(at(a.x + 3, 3), kDialog);              // title face: the dialog's colour
  EXPECT_EQ(at(1, 0), kWhite);                     // corner
  EXPECT_GT(count(Box{0, 0, tw, th}, kBlack), 3);  // "C"
}

TEST_F(MatrixDrawTest, CellLineAndColumnColoursAndTheirLookup) {
  show("NUMLIN=3, NUMCOL=3, BGCOLOR=\"255 255 255\", FGCOLOR=\"0 0 0\", 1:2=red");
  // Cell 2:2 has both a line and a column colour and takes the line's. Cell 3:2 has only the
  // column's, and 1:3 has neither and falls back to plain BGCOLOR. Reading an attribute such as
  // BGCOLOR2:2 follows the same lookup, as the last checks show.
  ZopSetAttribute(matrix, "BGCOLOR2:*", "255 0 0");
  ZopSetAttribute(matrix, "BGCOLOR*:2", "0 0 255");
  ZopSetAttribute(matrix, "BGCOLOR3:1", "0 255 0");
  ZopSetAttribute(matrix, "FGCOLOR1:2", "255 0 0");
  plat_test_pump();
  EXPECT_EQ(at(cell(2, 1).x + 2, cell(2, 1).y + 2), kRed);
  EXPECT_EQ(at(cell(2, 2).x + 2, cell(2, 2).y + 2), kRed);  // the line form comes first
  EXPECT_EQ(at(cell(3, 2).x + 2, cell(3, 2).y + 2), RGB(0, 0, 255));
  EXPECT_EQ(at(cell(3, 1).x + 2, cell(3, 1).y + 2), RGB(0, 255, 0));
  EXPECT_EQ(at(cell(1, 3).x + 2, cell(1, 3).y + 2), kWhite);
  EXPECT_GT(count(cell(1, 2), kRed), 5);
  EXPECT_EQ(get("BGCOLOR2:2"), "255 0 0");
  EXPECT_EQ(get("BGCOLOR1:1"), "255 255 255");
  EXPECT_EQ(get("BGCOLOR*:2"), "0 0 255");
  EXPECT_EQ(get("BGCOLOR*:3"), "255 255 255");
}

TEST_F(MatrixDrawTest, MarkedCellsAreDarkenedOnlyWithAMarkMode) {
  for (const char* mode : {"CELL", "NO"}) {
    show("NUMLIN=2, NUMCOL=2, BGCOLOR=\"255 255 255\"");
    ZopSetAttribute(matrix, "MARK_MODE", mode);
    // The mark is written straight into the record, which repaints nothing, so redraw() has to
    // follow. Marked white turns into 204, four fifths of 255; without a mark mode the same flag
    // has no effect.
    data()->cells[1][1].mark = 1;
    redraw();
    Box c = cell(2, 2);
    EXPECT_EQ(at(c.x + 2, c.y + 2), std::string(mode) == "CELL" ? RGB(204, 204, 204) : kWhite)
        << mode;
    ZopDestroy(dialog);
  }
}

TEST_F(MatrixDrawTest, AreaBesideASmallGridAndAnEmptyMatrixShowTheDialogColour) {
  show("NUMLIN=1, NUMCOL=1, BGCOLOR=\"255 255 255\"");
  EXPECT_EQ(at(data()->right - 3, data()->bottom / 2), kDialog);
  EXPECT_EQ(at(data()->right / 2, data()->bottom - 3), kDialog);
  ZopSetAttribute(matrix, "NUMLIN", "0");
  plat_test_pump();
  // right and bottom are the last pixel coordinates, hence the + 1. A single leftover pixel of the
  // old cell makes the count fall short.
  EXPECT_EQ(count(Box{0, 0, data()->right + 1, data()->bottom + 1}, kDialog),
            (data()->right + 1) * (data()->bottom + 1));
}

TEST_F(MatrixDrawTest, InactiveLinesDrawTheirTextsGrey) {
  show("NUMLIN=2, NUMCOL=1, BGCOLOR=\"255 255 255\", FGCOLOR=\"0 0 0\", 2:1=WWWW");
  Box c = cell(2, 1);
  ASSERT_GT(count(c, kBlack), 5);
  ZopSetAttribute(matrix, "ACTIVELIN2", "NO");
  plat_test_pump();
  EXPECT_EQ(count(c, kBlack), 0);
  EXPECT_GT(count(c, kGrey), 5);
  ZopSetAttribute(matrix, "ACTIVELIN2", "yes");
  plat_test_pump();
  EXPECT_GT(count(c, kBlack), 5);
  ZopSetAttribute(matrix, "ACTIVELIN9", "NO");  // outside the count: ignored
  EXPECT_EQ(data()->lines.inactive[1], 0);
}

TEST_F(MatrixDrawTest, FocusFrameRingsTheCell) {
  show("NUMLIN=2, NUMCOL=2, BGCOLOR=\"255 255 255\", FGCOLOR=\"0 0 0\"");
  Box c = cell(2, 2);
  // Indexes are zero-based here, so 1, 1 is the box of cell(2, 2). The row five pixels down is
  // below the frame's top side, so it crosses only the left side, where black and white columns
  // alternate. A last argument of 0 takes the frame away again.
  zopMatrixDrawFocus(matrix, 1, 1, 1);
  EXPECT_EQ(at(c.x, c.y + 5), kBlack);
  EXPECT_EQ(at(c.x + 1, c.y + 5), kWhite);
  EXPECT_EQ(at(c.x + 2, c.y + 5), kBlack);
  EXPECT_EQ(at(c.x + 3, c.y + 5), kWhite);
  zopMatrixDrawFocus(matrix, 1, 1, 0);
  EXPECT_EQ(at(c.x, c.y + 5), kWhite);
  EXPECT_EQ(at(c.x + 2, c.y + 5), kWhite);
  ZopSetAttribute(matrix, "HIDEFOCUS", "yes");
  zopMatrixDrawFocus(matrix, 1, 1, 1);
  EXPECT_EQ(at(c.x, c.y + 5), kWhite);
}

int drawCalls = 0;
int drawAnswer = ZOP_DEFAULT;
int drawCell(Zhandle*, int lin, int col, int x1, int x2, int y1, int y2) {
  ++drawCalls;
  // Fills one cell only, but the answer goes back for each cell asked about, so it decides for the
  // whole grid.
  if (lin == 2 && col == 2) {
    vekForeground(vekEncodeColor(0, 0, 255));
    vekBox(x1, x2, y2, y1);  // y1 is the top: the larger canvas y
  }
  return drawAnswer;
}

TEST_F(MatrixDrawTest, DrawCallbackDrawsCellsItself) {
  ZopSetFunction("matrix_test_draw",
                 reinterpret_cast<Zcallback>(reinterpret_cast<void (*)()>(drawCell)));
  // ZOP_DEFAULT means the callback has drawn the cell and the control adds no text. ZOP_IGNORE
  // lets the control write its text as well, over the blue box, so both colours are found.
  for (int answer : {ZOP_DEFAULT, ZOP_IGNORE}) {
    drawAnswer = answer;
    drawCalls = 0;
    show(
        "NUMLIN=2, NUMCOL=2, BGCOLOR=\"255 255 255\", FGCOLOR=\"0 0 0\", 2:2=WWWW, "
        "DRAW_CB=matrix_test_draw");
    EXPECT_GT(drawCalls, 0);
    Box c = cell(2, 2);
    EXPECT_EQ(at(c.x + 3, c.y + 3), RGB(0, 0, 255));
    if (answer == ZOP_DEFAULT)
      EXPECT_EQ(count(c, kBlack), 0);
    else
      EXPECT_GT(count(c, kBlack), 5);
    ZopDestroy(dialog);
  }
}

int titleColour(Zhandle*, int lin, int, int* r, int* g, int* b) {
  // Only the title line gets a colour. For other cells ZOP_IGNORE leaves the outputs unset and the
  // control uses its own colour.
  if (lin != 0) return ZOP_IGNORE;
  *r = 255;
  *g = *b = 0;
  return ZOP_DEFAULT;
}

TEST_F(MatrixDrawTest, ColourCallbackColoursTitleTexts) {
  ZopSetFunction("matrix_test_fg",
                 reinterpret_cast<Zcallback>(reinterpret_cast<void (*)()>(titleColour)));
  show(
      "NUMLIN=1, NUMCOL=1, BGCOLOR=\"255 255 255\", FGCOLOR=\"0 0 0\", 0:1=TITLE, 1:1=CELL, "
      "FGCOLOR_CB=matrix_test_fg");
  Box c = cell(1, 1);
  Box title{c.x, 0, c.w, data()->lines.titleSize};
  EXPECT_GT(count(title, kRed), 5);
  EXPECT_EQ(count(title, kBlack), 0);
  EXPECT_GT(count(c, kBlack), 5);
}

TEST_F(MatrixDrawTest, WideColumnTitlesAreLeftAlignedNarrowOnesCentred) {
  show("NUMLIN=1, NUMCOL=2, WIDTH1=8, WIDTH2=40, 0:1=\"A long column title\", 0:2=B");
  int th = data()->lines.titleSize;
  Box a = cell(1, 1), b = cell(1, 2);
  // Width 8 is two characters and the margin, too narrow for this title, so it starts near the
  // left edge to keep its beginning readable. Width 40 has room for "B", which is centred. The
  // searched boxes leave out the outermost pixels, where the borders are.
  int left = leftmost(Box{a.x + 1, 1, a.w - 2, th - 2}, kBlack);
  EXPECT_GE(left, a.x + 3);
  EXPECT_LE(left, a.x + 6);
  EXPECT_GT(leftmost(Box{b.x + 1, 1, b.w - 2, th - 2}, kBlack), b.x + b.w / 2 - 10);
}

TEST_F(MatrixDrawTest, ScrolledViewsMatchAFullRepaint) {
  show("NUMLIN=40, NUMCOL=8, BGCOLOR=\"255 255 255\", FGCOLOR=\"0 0 0\", WIDTH2=20, HEIGHT3=16");
  for (int l = 1; l <= 40; ++l)
    for (int c = 1; c <= 8; ++c) ZopMatSetfAttribute(matrix, "", l, c, "%d.%d", l, c);
  for (int l = 1; l <= 40; ++l) ZopMatSetfAttribute(matrix, "", l, 0, "L%d", l);
  plat_test_pump();
  struct Step {
    int op;
    const char* origin;
  };
  // A step uses its origin if it has one, otherwise its operation. The first six end at 2:2, then
  // 10:2 is a long jump, and the next four move by one line or column each, down, right, up and
  // left.
  for (const Step& s :
       {Step{ZOP_SBDN, nullptr}, Step{ZOP_SBDN, nullptr}, Step{ZOP_SBRIGHT, nullptr},
        Step{ZOP_SBRIGHT, nullptr}, Step{ZOP_SBUP, nullptr}, Step{ZOP_SBLEFT, nullptr},
        Step{0, "10:2"}, Step{0, "11:2"}, Step{0, "11:3"}, Step{0, "10:3"}, Step{0, "10:2"},
        Step{ZOP_SBPGDN, nullptr}}) {
    if (s.origin)
      ZopSetAttribute(matrix, "ORIGIN", s.origin);
    else
      zopMatrixScrollCb(matrix, s.op, 0, 0);
    // The snapshot is taken before the full redraw, which would cover up whatever the scroll drew
    // wrong.
    PlatPixels scrolled = pixels();
    redraw();
    PlatPixels full = pixels();
    ASSERT_EQ(scrolled.px.size(), full.px.size());
    int differ = 0;
    int minX = full.width, maxX = -1, minY = full.height, maxY = -1;
    for (size_t i = 0; i < full.px.size(); ++i)
      if (full.px[i] != scrolled.px[i]) {
        ++differ;
        // The pixels lie row by row: with a width of 400, index 1203 is x 3, y 3. The smallest box
        // around the differences is printed to help find the strip that was missed.
        int x = static_cast<int>(i % full.width), y = static_cast<int>(i / full.width);
        minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y),
        maxY = std::max(maxY, y);
      }
    if (differ) std::fprintf(stderr, "differ in x %d..%d y %d..%d\n", minX, maxX, minY, maxY);
    EXPECT_EQ(differ, 0) << "after " << (s.origin ? s.origin : std::to_string(s.op)) << " at "
                         << get("ORIGIN");
  }
  // Makes sure the view really moved; comparing an unmoved view would prove nothing.
  EXPECT_NE(get("ORIGIN"), "1:1");
}

TEST_F(MatrixDrawTest, OneLineScrollsMoveTheDrawnPixels) {
  show("NUMLIN=40, NUMCOL=4, BGCOLOR=\"255 255 255\"");
  Box c = cell(6, 2);
  int step = data()->lines.sizes[0], across = data()->columns.sizes[0];
  // A dot the control never drew: it moves with the pixels, a repaint would wipe it.
  vekCanvas* previous = vekActiveCanvas();
  // Drawing goes to the active canvas, so the previous one is put back afterwards. The canvas
  // counts y upwards from the bottom, hence bottom minus the window's y.
  vekActivate(data()->canvas);
  vekPixel(c.x + 5, data()->bottom - (c.y + 5), vekEncodeColor(255, 0, 255));
  vekActivate(previous);
  zopMatrixScrollCb(matrix, ZOP_SBDN, 0, 0);
  // One line down moves the dot up by a line height, one column right moves it left by a column
  // width. Cell 6:2 stays in view through the four moves, so the dot ends where it began.
  EXPECT_EQ(at(c.x + 5, c.y + 5 - step), RGB(255, 0, 255));
  zopMatrixScrollCb(matrix, ZOP_SBRIGHT, 0, 0);
  EXPECT_EQ(at(c.x + 5 - across, c.y + 5 - step), RGB(255, 0, 255));
  zopMatrixScrollCb(matrix, ZOP_SBUP, 0, 0);
  zopMatrixScrollCb(matrix, ZOP_SBLEFT, 0, 0);
  EXPECT_EQ(at(c.x + 5, c.y + 5), RGB(255, 0, 255));
}

}  // namespace

namespace {

// ---- lifecycle and robustness ------------------------------------------------------------------

TEST_F(MatrixTest, NaturalSizeCountsVisibleColumnsAndLines) {
  matrix = ZopMatrix(nullptr);
  ZopSetAttributes(matrix, "NUMLIN=9, NUMCOL=9, NUMCOL_VISIBLE=2, NUMLIN_VISIBLE=3");
  dialog = mapped(ZopDialog(matrix));
  zopMatrixCharSize(matrix, &cw, &ch);
  int bar = std::max(GetSystemMetrics(SM_CXVSCROLL), GetSystemMetrics(SM_CYHSCROLL));
  // Two default columns, three default lines, and the thicker of the two scroll bars added both
  // ways. There are no titles, so they add nothing, and the nine lines and columns that exist do
  // not matter.
  EXPECT_EQ(zopGetNaturalWidth(matrix), 2 * (static_cast<int>(20.0 * cw) + 8) + bar);
  EXPECT_EQ(zopGetNaturalHeight(matrix), 3 * (ch + 6) + bar);
  Zhandle* huge = ZopMatrix(nullptr);
  ZopSetAttributes(huge, "NUMCOL_VISIBLE=2000000000, NUMLIN_VISIBLE=2000000000, SCROLLBAR=NO");
  // Adding up two billion columns would take very long and overflow an int, so the sum has to be
  // cut off on the way.
  zopMatrixSetNaturalSize(huge);  // stops summing far beyond any window
  EXPECT_GT(zopGetNaturalWidth(huge), 100000);
  ZopDestroy(huge);
}

TEST_F(MatrixTest, CountsBeyondTheCellTableReadAsNoneBeforeMappingToo) {
  Zhandle* unmapped = ZopMatrix(nullptr);
  ZopSetAttributes(unmapped, "NUMLIN=2000000000, NUMCOL=3, NUMLIN_VISIBLE=2000000000");
  // The limit applies to lines times columns: the product is too large, so both counts read as
  // zero, even the harmless 3. A visible count is cut to the limit instead, and 4000 by 4000 is
  // still accepted.
  EXPECT_EQ(zopMatrixGetCount(unmapped, "NUMLIN"), 0);
  EXPECT_EQ(zopMatrixGetCount(unmapped, "NUMCOL"), 0);
  EXPECT_EQ(zopMatrixGetCount(unmapped, "NUMLIN_VISIBLE"), zopMatrixMaxCells);
  ZopSetAttributes(unmapped, "NUMLIN=4000, NUMCOL=4000");
  EXPECT_EQ(zopMatrixGetCount(unmapped, "NUMLIN"), 4000);
  ZopDestroy(unmapped);
  show("NUMLIN=2000000000, NUMCOL=3, 0:0=corner");  // the natural size formats no titles
  EXPECT_EQ(get("NUMLIN"), "0");
  EXPECT_EQ(get("NUMCOL"), "0");
}

TEST_F(MatrixTest, DestroyingWhileEditingFreesTheRecordLast) {
  show("NUMLIN=2, NUMCOL=2, 1:1=abc");
  ZopSetAttribute(matrix, "EDIT_MODE", "YES");
  ASSERT_EQ(get("EDIT_MODE"), "YES");
  // Kept in a local because the record is gone after the destroy. The editor takes the focus
  // first, so that destroying the dialog has to take it away.
  Zhandle* editor = data()->textEditor;
  ZopSetFocus(editor);
  plat_test_pump();
  ZopDestroy(dialog);  // the editor loses the focus as it goes: it finds no record
  plat_test_pump();
  EXPECT_FALSE(zopHandleIsAlive(editor));
}

TEST_F(MatrixTest, InternalCallbacksNamedOnOtherElementsDoNothing) {
  matrix = ZopMatrix(nullptr);  // registers the callbacks by name
  Zhandle* canvas = ZopCanvas("zop_matrix_repaint");
  ZopSetAttributes(
      canvas,
      "RASTERSIZE=100x100, RESIZE_CB=zop_matrix_resize, SCROLL_CB=zop_matrix_scrollcb, "
      "BUTTON_CB=zop_matrix_botao, MAP_CB=zop_matrix_map, KEYPRESS_CB=zop_matrix_tecla");
  Zhandle* d = mapped(ZopDialog(canvas));
  ZopShowXY(d, 10, 10);
  plat_test_pump();
  // Gets the function back under its real type, so it can be called directly with a canvas that
  // has no matrix record.
  auto repaint = reinterpret_cast<ZopActionCb>(
      reinterpret_cast<void (*)()>(ZopGetFunction("zop_matrix_repaint")));
  ASSERT_NE(repaint, nullptr);
  EXPECT_EQ(repaint(canvas, 0, 0), ZOP_DEFAULT);
  EXPECT_EQ(zopMatrixScrollCb(canvas, ZOP_SBDN, 0, 0), ZOP_DEFAULT);
  EXPECT_EQ(zopMatrixResizeCb(canvas, 10, 10), ZOP_DEFAULT);
  ZopSetAttribute(canvas, "MATRIX_DATA", "forged");  // a text, not a record the class made
  EXPECT_EQ(zopMatrixGetData(canvas), nullptr);
  EXPECT_EQ(repaint(canvas, 0, 0), ZOP_DEFAULT);
}

}  // namespace

namespace {

// Armed by a test only after show(), so painting during mapping destroys nothing. The callbacks
// clear it after use, so later calls do not destroy the same dialog twice.
Zhandle* doomed = nullptr;
int destroyingDraw(Zhandle*, int, int, int, int, int, int) {
  if (doomed) ZopDestroy(doomed);
  doomed = nullptr;
  return ZOP_IGNORE;
}
int destroyingScroll(Zhandle*, int, int) {
  if (doomed) ZopDestroy(doomed);
  doomed = nullptr;
  return ZOP_DEFAULT;
}

TEST_F(MatrixTest, CallbacksMayDestroyTheMatrixTheyServe) {
  ZopSetFunction("matrix_test_kill_draw",
                 reinterpret_cast<Zcallback>(reinterpret_cast<void (*)()>(destroyingDraw)));
  ZopSetFunction("matrix_test_kill_scroll",
                 reinterpret_cast<Zcallback>(reinterpret_cast<void (*)()>(destroyingScroll)));
  show("NUMLIN=50, NUMCOL=3, SCROLL_CB=matrix_test_kill_scroll");
  doomed = dialog;
  Zhandle* m = matrix;
  // The dialog dies inside this call. When the callback returns, the scroll code is still running
  // and must notice that the matrix is gone before it uses the record again.
  zopMatrixScrollCb(m, ZOP_SBDN, 0, 0);
  EXPECT_FALSE(zopHandleIsAlive(m));
  show("NUMLIN=5, NUMCOL=3, 1:1=a");
  ZopSetAttribute(matrix, "DRAW_CB", "matrix_test_kill_draw");
  doomed = dialog;
  m = matrix;
  ZopSetAttribute(m, "REDRAW", "ALL");
  EXPECT_FALSE(zopHandleIsAlive(m));
}

// The moves the keyboard makes: the focus moves with the view.
TEST_F(MatrixTest, FocusMovesScrollTheViewAlong) {
  show("NUMLIN=60, NUMCOL=12");
  MATRIX_DIM& L = data()->lines;
  MATRIX_DIM& C = data()->columns;
  int shown = L.last;  // partly shown
  // The third argument, 1 here and 0 in the scroll bar tests, makes the focus move along. Starting
  // at index 0, that many steps end on the line that was only partly shown.
  for (int i = 0; i < shown; ++i) zopMatrixMove(zopMatrixStepForward, matrix, 1, 0, ZOP_MAT_LINES);
  EXPECT_EQ(L.focus, shown);
  EXPECT_GT(L.first, 0);  // the partly shown line became wholly visible
  EXPECT_LT(L.last, L.count);
  EXPECT_TRUE(L.focus <= L.last && L.focus >= L.first);
  zopMatrixMove(zopMatrixPageForward, matrix, 1, 0, ZOP_MAT_LINES);
  EXPECT_GT(L.focus, shown);
  EXPECT_TRUE(L.focus <= L.last && L.focus >= L.first);
  // More pages than sixty lines need, so the last calls press against the end and must stay on
  // index 59.
  for (int i = 0; i < 20; ++i) zopMatrixMove(zopMatrixPageForward, matrix, 1, 0, ZOP_MAT_LINES);
  EXPECT_EQ(L.focus, 59);
  EXPECT_EQ(L.last, 59);
  EXPECT_EQ(L.lastPart, L.sizes[59]);
  for (int i = 0; i < 20; ++i) zopMatrixMove(zopMatrixPageBack, matrix, 1, 0, ZOP_MAT_LINES);
  EXPECT_EQ(L.focus, 0);
  EXPECT_EQ(L.first, 0);
  // END three times: last column, last visible line, last line; HOME back the same way.
  for (int i = 0; i < 3; ++i) {
    // The counter tells the control how many times in a row the key was pressed, so setting it by
    // hand plays the three presses.
    zopMatrixEndCount = i;
    zopMatrixMove(zopMatrixEnd, matrix, 1, 0, ZOP_MAT_LINES);
  }
  EXPECT_EQ(C.focus, 11);
  EXPECT_EQ(C.last, 11);
  EXPECT_EQ(L.focus, 59);
  for (int i = 0; i < 3; ++i) {
    zopMatrixHomeCount = i;
    zopMatrixMove(zopMatrixHome, matrix, 1, 0, ZOP_MAT_LINES);
  }
  EXPECT_EQ(get("FOCUS_CELL"), "1:1");
  EXPECT_EQ(get("ORIGIN"), "1:1");
  // These counters are globals of the control, not part of the record; left at 2, they would make
  // a later test start on the third press.
  zopMatrixHomeCount = zopMatrixEndCount = 0;
  zopMatrixMove(zopMatrixStepBack, matrix, 1, 0, ZOP_MAT_COLS);  // at the start: nothing
  EXPECT_EQ(C.focus, 0);
}

}  // namespace

namespace {

// Attributes that only redraw: the cells change colour once REDRAW or the attribute asks.
TEST_F(MatrixDrawTest, RedrawAndAlignmentDrawTheCellsAgain) {
  show("NUMLIN=3, NUMCOL=3, BGCOLOR=\"255 255 255\", FGCOLOR=\"0 0 0\", 2:2=WW");
  Box c = cell(2, 2);
  // A colour stored without the control's handler shows at the next redraw of its line.
  zopAttribSet(matrix, "BGCOLOR2:2", "0 0 255");
  EXPECT_EQ(at(c.x + 1, c.y + 1), kWhite);
  ZopSetAttribute(matrix, "REDRAW", "C1");  // another column: cell 2:2 untouched
  EXPECT_EQ(at(c.x + 1, c.y + 1), kWhite);
  ZopSetAttribute(matrix, "REDRAW", "L2:3");
  EXPECT_EQ(at(c.x + 1, c.y + 1), RGB(0, 0, 255));
  int centred = leftmost(c, kBlack);
  // No REDRAW follows: setting the alignment has to repaint the column by itself.
  ZopSetAttribute(matrix, "ALIGNMENT2", "ALEFT");
  int left = leftmost(c, kBlack);
  EXPECT_LT(left, centred);
  EXPECT_LE(left, c.x + 6);
  ZopSetAttribute(matrix, "ALIGNMENT2", "ARIGHT");
  EXPECT_GT(leftmost(c, kBlack), centred);
}

}  // namespace

namespace {

int dropOnTwoTwo(Zhandle*, int lin, int col) {
  return lin == 2 && col == 2 ? ZOP_DEFAULT : ZOP_IGNORE;
}

TEST_F(MatrixDrawTest, DropdownCellsShowAnArrow) {
  ZopSetFunction("matrix_test_dropcheck",
                 reinterpret_cast<Zcallback>(reinterpret_cast<void (*)()>(dropOnTwoTwo)));
  show(
      "NUMLIN=2, NUMCOL=2, BGCOLOR=\"255 255 255\", FRAMECOLOR=\"0 128 0\", "
      "DROPCHECK_CB=matrix_test_dropcheck");
  Box c = cell(2, 2);
  int r = c.x + c.w - 1, t = c.y, b = c.y + c.h - 1;
  // The middle between two pixels inside the top and bottom edges, counted up from the bottom.
  // With t = 40 and b = 61 that is 59 - 17 / 2 = 51, while halving 59 + 42 would give 50, so a
  // plain average would shift the probes by a row.
  int m = (b - 2) - ((b - 2) - (t + 2)) / 2;
  EXPECT_EQ(at(r - 20, m), kGreen);       // the box's outline
  EXPECT_EQ(at(r - 18, t + 3), kDialog);  // filled with the corner title's face
  EXPECT_EQ(at(r - 11, m + 1), kGreen);   // the arrow points down
  EXPECT_EQ(at(r - 11, m + 3), kGreen);
  EXPECT_EQ(at(r - 15, m + 2), kDialog);
  Box other = cell(2, 1);
  EXPECT_EQ(count(other, kDialog), 0);  // no arrow elsewhere
}

TEST_F(MatrixTest, OriginForms) {
  show("NUMLIN=30, NUMCOL=10");
  for (const auto& [value, expected] :
       std::vector<std::pair<const char*, const char*>>{{"5:*", "5:1"},
                                                        {"*:3", "5:3"},
                                                        {"7:2", "7:2"},
                                                        {"x", "7:2"},
                                                        {"0:1", "7:2"},
                                                        {"3:11", "7:2"},
                                                        {"*:*", "7:2"},
                                                        {"1:1", "1:1"}}) {
    ZopSetAttribute(matrix, "ORIGIN", value);
    EXPECT_EQ(get("ORIGIN"), expected) << value;
  }
}

}  // namespace

namespace {

TEST_F(MatrixTest, NativeScrollBarMessagesReachTheView) {
  show("NUMLIN=100, NUMCOL=20");
  SendMessageA(hwnd(matrix), WM_VSCROLL, SB_LINEDOWN, 0);
  plat_test_pump();
  EXPECT_EQ(data()->lines.first, 1);
  SendMessageA(hwnd(matrix), WM_HSCROLL, SB_LINERIGHT, 0);
  plat_test_pump();
  EXPECT_EQ(data()->columns.first, 1);
  EXPECT_EQ(get("ORIGIN"), "2:2");
  float posy = std::stof(data()->posy);
  // The position is the hidden pixels divided by the total, 0.01 for one of a hundred equal lines.
  // The cast avoids an integer division, which would give 0, and the tolerance allows for the five
  // decimals of the text.
  EXPECT_NEAR(posy, static_cast<double>(data()->lines.sizes[0]) / data()->lines.total, 1e-4);
}

}  // namespace

namespace {

TEST_F(MatrixTest, ValueSetWhileEditingGoesToTheEditorAndNeverComesBackStale) {
  show("NUMLIN=2, NUMCOL=2");
  ZopSetAttribute(matrix, "EDIT_MODE", "YES");
  ASSERT_EQ(get("EDIT_MODE"), "YES");
  ZopSetAttribute(matrix, "1:1", "typed");
  EXPECT_EQ(get("1:1"), "typed");  // the editor's value
  EXPECT_STREQ(ZopGetAttribute(data()->activeEditor, "VALUE"), "typed");
  // Emptied in the editor only. Leaving edit mode has to store that empty value, and "typed" must
  // not come back from a copy kept in the cell or as an attribute.
  ZopSetAttribute(data()->activeEditor, "VALUE", "");
  ZopSetAttribute(matrix, "EDIT_MODE", "NO");
  EXPECT_TRUE(blank("1:1"));
}

}  // namespace

namespace {

TEST_F(MatrixTest, CountsBeyondWhatCanBeStoredAreRefused) {
  show("NUMLIN=3, NUMCOL=4, 1:1=kept");
  // Both counts are checked after each refusal, since turning down one must not reset the other.
  // On a shown matrix the old counts stay, while the same excess given before mapping reads as
  // zero.
  for (const char* name : {"NUMLIN", "NUMCOL"}) {
    ZopSetAttribute(matrix, name, "100000000");
    EXPECT_EQ(get("NUMLIN"), "3") << name;
    EXPECT_EQ(get("NUMCOL"), "4") << name;
  }
  // 3 + 2000000000 still fits a 32-bit int, so the storage limit has to catch it; 99999999999 does
  // not fit even as a number.
  ZopSetAttribute(matrix, "ADDLIN", "1-2000000000");
  ZopSetAttribute(matrix, "ADDCOL", "1-99999999999");
  EXPECT_EQ(get("NUMLIN"), "3");
  EXPECT_EQ(get("NUMCOL"), "4");
  EXPECT_EQ(get("1:1"), "kept");
}

}  // namespace
