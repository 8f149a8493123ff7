// The matrix's binding in-process on the test surface: its constructors and cell methods, script
// callbacks reached from injected keys and clicks, the value callback's texts and the colour
// callbacks' three numbers.
#include <win32/user.h>

#include <string>

#include "controls_binding_fixture.h"
#include "zopmatrixint.h"

namespace {

// Drives a 4 by 3 matrix made by script and compares what the script saw with what the C side
// reads and what the window shows. show() must run before the helpers that use `m`, since it
// creates the dialog, looks the handle up by name and moves the focus there. The helpers and C
// calls count cells from 0, while scripts and attributes count from 1, so cell (1, 2) in C is (2,
// 3) in a script. Callback tests log into script tables or repaint and then look at pixels and at
// the interpreter's stack height.
class MatrixBinding : public ControlsBinding {
 protected:
  Zhandle* m = nullptr;
  // Shows the matrix the script made as `m` (with `extra` run before the dialog is shown) and
  // gives it the keyboard focus.
  void show(const std::string& extra = "") {
    // `extra` comes before ShowXY so that its callbacks are in place for the first paint and the
    // first focus.
    run("m = zop.matrix{numlin = 4, numcol = 3, numlin_visible = 4, numcol_visible = 3}\n" + extra +
        "\nzop.SetHandle('thematrix', m.handle)\n"
        "d = zop.dialog{m}\n"
        "zop.ShowXY(d.handle, 10, 10)\n");
    m = ZopGetHandle("thematrix");
    // A failed ASSERT leaves only this helper, not the test that called it.
    ASSERT_NE(m, nullptr);
    plat_test_pump();
    SetFocus(static_cast<HWND>(m->nativeHandle));
    plat_test_pump();
  }
  HWND window() { return static_cast<HWND>(m->nativeHandle); }
  POINT middle(int l, int c) {
    int x, y, w, h;
    EXPECT_TRUE(zopMatrixCellRect(m, l, c, &x, &y, &w, &h));
    return {x + w / 2, y + h / 2};
  }
  // A pixel inside cell (l, c) clear of its text and grid lines.
  COLORREF inside(int l, int c) {
    // Two pixels in from the corner is background, so the colour read is the cell's own.
    int x, y, w, h;
    EXPECT_TRUE(zopMatrixCellRect(m, l, c, &x, &y, &w, &h));
    PlatPixels p = plat_test_window_pixels(window());
    return p.at(x + 2, y + 2);
  }
  void key(int vk) {
    plat_test_key(vk);
    plat_test_pump();
  }
};

TEST_F(MatrixBinding, ConstructorsAndCellMethods) {
  EXPECT_EQ(eval("type(zop.Matrix)"), "function");
  // rawget skips any fallback lookup, so these two lines tell what the tables themselves hold:
  // `matrix` is in zop and `Matrix` is not a global.
  EXPECT_EQ(eval("type(rawget(zop, 'matrix'))"), "function");
  EXPECT_EQ(eval("rawget(_G, 'Matrix')"), "nil");
  EXPECT_EQ(eval("zop.GetType(zop.Matrix())"), "matrix");
  show();
  run("m:setcell(1, 2, 'hello')");
  EXPECT_EQ(eval("m:getcell(1, 2)"), "hello");
  // Reading the attribute from C shows that setcell stored the text in the element, not just in
  // the script's object.
  EXPECT_EQ(std::string(ZopGetAttribute(m, "1:2")), "hello");
  run("m:setcell(0, 1, 'Title')");
  EXPECT_EQ(eval("m:getcell(0, 1)"), "Title");
  EXPECT_EQ(eval("table.getn(errors)"), "0");
}

TEST_F(MatrixBinding, ScriptCallbacksFromKeysAndClicks) {
  show("seen = {}\n"
       "function note(...) table.insert(seen, table.concat(arg, ' ')) end\n"
       "m.enteritem_cb = function(self, l, c) note('enter', l, c) end\n"
       "m.leaveitem_cb = function(self, l, c) note('leave', l, c) end\n"
       "m.edition_cb = function(self, l, c, mode) note('edition', l, c, mode) end\n"
       "m.click_cb = function(self, l, c, s) note('click', l, c) end\n"
       "m.action = function(self, k, l, c, ed, text) note('action', k, l, c, ed, text)\n"
       "  if k == zop.K_x then return zop.K_y end end\n");
  // ACTION keeps the matrix's own repaint callback; the script's `action` is reached through the
  // second attribute instead. Putting the script's name in ACTION would displace the repaint.
  EXPECT_EQ(eval("zop.GetAttribute(m.handle, 'ACTION')"), "zop_matrix_repaint");
  EXPECT_EQ(eval("zop.GetAttribute(m.handle, 'ZOP_MATRIX_APP_ACTION')"), "matrix_action");
  // Drops what showing and focusing already logged.
  run("seen = {}");
  key(VK_DOWN);
  plat_test_type("x");  // ACTION answers y for x
  plat_test_pump();
  key(VK_RETURN);
  POINT p = middle(2, 2);
  plat_test_click_client(window(), p.x, p.y);
  plat_test_pump();
  // Down reports an empty text, hence the blank before the first comma. The typed x arrives as 120
  // with editing 0, then the editor opens. Return arrives as 13 with editing 1 and the text y,
  // closes the editor and moves from 2 1 to 3 1. The click at C cell (2, 2) leaves that cell and
  // enters 3 3 before it is reported.
  EXPECT_EQ(eval("table.concat(seen, ', ')"),
            "action 336 1 1 0 , leave 1 1, enter 2 1, action 120 2 1 0 x, edition 2 1 1, "
            "action 13 2 1 1 y, edition 2 1 0, leave 2 1, enter 3 1, leave 3 1, enter 3 3, "
            "click 3 3");
  EXPECT_EQ(eval("m:getcell(2, 1)"), "y");
  EXPECT_EQ(eval("table.getn(errors)"), "0");
}

TEST_F(MatrixBinding, DropCallbackGetsTheDropdownToFill) {
  show("seen = {}\n"
       "m.drop_cb = function(self, list, l, c)\n"
       "  table.insert(seen, zop.GetType(list) .. ' ' .. l .. ' ' .. c)\n"
       "  zop.SetAttribute(list, '1', 'red') zop.SetAttribute(list, '2', 'green')\n"
       "  return zop.DEFAULT end\n"
       "m.dropselect_cb = function(self, l, c, list, text, item, state)\n"
       "  table.insert(seen, 'select ' .. text .. ' ' .. item .. ' ' .. state) end\n");
  key(VK_RETURN);
  EXPECT_EQ(eval("seen[1]"), "list 1 1");
  MATRIX_DATA* d = zopMatrixGetData(m);
  // The callback's zop.DEFAULT made the dropdown the active editor. Setting its VALUE to 2 picks
  // the second item, and the next Return stores that item's text in the cell.
  ASSERT_EQ(d->activeEditor, d->dropEditor);
  ZopSetAttribute(d->dropEditor, "VALUE", "2");
  key(VK_RETURN);
  EXPECT_EQ(eval("m:getcell(1, 1)"), "green");
  EXPECT_EQ(eval("table.getn(errors)"), "0");
}

TEST_F(MatrixBinding, ValueCallbackSuppliesTheCellsAndLeavesTheStackAlone) {
  show("m.value_cb = function(self, l, c) return 'v' .. l .. c end\n");
  EXPECT_EQ(eval("zop.GetAttribute(m.handle, 'VALUE_CB')"), "matrix_value_cb");
  // Each repaint calls value_cb again, so one slot left behind per call would raise the top well
  // above this mark after 50 rounds.
  int top = kuv_topindex(L);
  for (int i = 0; i < 50; ++i) {
    InvalidateRect(window(), nullptr, TRUE);
    plat_test_pump();
  }
  EXPECT_EQ(kuv_topindex(L), top);
  EXPECT_EQ(std::string(zopMatrixGetCellValue(m, 1, 2)), "v23");
  run("m.value_cb = function(self, l, c) return {} end");  // not a text: no value
  // A table result reads as no value and is not counted as a script error.
  EXPECT_EQ(zopMatrixGetCellValue(m, 1, 2), nullptr);
  EXPECT_EQ(eval("table.getn(errors)"), "0");
}

TEST_F(MatrixBinding, ColourCallbacksAnswerThreeNumbersAndAStatus) {
  // The callback looks up the global `answer` on each call, so the loop can change the reply
  // without setting bgcolor_cb again. White as the matrix's own colour tells a fallback from the
  // black of missing components.
  show("answer = function() return zop.IGNORE end\n"
       "m.bgcolor_cb = function(self, l, c) return answer(l, c) end\n"
       "m.bgcolor = '255 255 255'\n");
  EXPECT_EQ(inside(1, 1), RGB(255, 255, 255));
  // The last result is taken as the status and those before it fill the colour from the blue end.
  // So 0, 128, 255 has status 255 and leaves 0 and 128 for green and blue, with red 0.
  struct {
    const char* answer;
    COLORREF colour;
  } cases[] = {
      {"return 255, 0, 0, zop.DEFAULT", RGB(255, 0, 0)},
      {"return 0, 128, 255", RGB(0, 0, 128)},  // the last result is the status; no red: 0
      {"return zop.IGNORE", RGB(255, 255, 255)},  // the matrix's own colour
      {"return nil", RGB(255, 255, 255)},
      {"return zop.DEFAULT", RGB(0, 0, 0)},  // no colours given: each component 0
      {"return 7, zop.DEFAULT", RGB(0, 0, 7)},
      {"error('broken')", RGB(255, 255, 255)},  // the error handler's nil: the matrix's colour
  };
  int top = kuv_topindex(L);
  for (const auto& c : cases) {
    // Only script cell 2 2, which is inside(1, 1), gets the answer; its neighbour must stay white.
    run(std::string("answer = function(l, c) if l == 2 and c == 2 then ") + c.answer +
        " end return zop.IGNORE end");
    InvalidateRect(window(), nullptr, TRUE);
    plat_test_pump();
    EXPECT_EQ(inside(1, 1), c.colour) << c.answer;
    EXPECT_EQ(inside(2, 2), RGB(255, 255, 255)) << c.answer;
    // The stack must be level after the error case too, not just after normal returns.
    EXPECT_EQ(kuv_topindex(L), top) << c.answer;
  }
  EXPECT_EQ(eval("table.getn(errors) > 0"), "true");
}

}  // namespace
