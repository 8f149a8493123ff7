// Script callbacks that destroy the element calling them, or its dialog, from every place the
// element calls them: drawing, focus, keys, clicks, the wheel and editing. Each case must see its
// callback run, the victim gone, and nothing read from the freed records (the sanitizer build
// turns such a read into a failure).
#include <win32/user.h>

#include <functional>
#include <string>

#include "controls_binding_fixture.h"

namespace {

// Builds one small dialog per test from a script recipe and hangs on the chosen field a callback
// that destroys either the element or its dialog the first time it runs. The test then walks the
// element through a fixed list of inputs, from the first paint to the loss of focus, and stops as
// soon as the element is dead. Recipes and fields are paired in a table whose index, with a flag
// for the dialog, is the test parameter. C++ keeps plain pointers to both handles, so liveness
// must be asked before either is dereferenced.
struct Case {
  const char* make;      // a script making `e`, the element under test
  const char* callback;  // the script field of the callback
};

// With 30 lines by 8 columns and only 4 by 3 in view, the matrix has room to scroll, which
// scroll_cb needs.
constexpr const char* kMatrix =
    "e = zop.matrix{numlin = 30, numcol = 8, numlin_visible = 4, numcol_visible = 3}\n"
    "e['1:1'] = 'one' e['2:1'] = 'two' e['0:1'] = 'title'\n";
constexpr const char* kValued =
    "e = zop.matrix{numlin = 3, numcol = 3, numlin_visible = 3, numcol_visible = 3}\n"
    "e.value_cb = function(self, l, c) return 'v' end\n";
constexpr const char* kText = "e = zop.text{value = 'abc'}\n";
constexpr const char* kTree = "e = zop.tree{}\n";
constexpr const char* kButton = "e = zop.button{title = 'press'}\n";
constexpr const char* kToggle = "e = zop.toggle{title = 'flip'}\n";
constexpr const char* kList = "e = zop.list{'a', 'b', 'c'; value = 1}\n";
constexpr const char* kCanvas = "e = zop.canvas{rastersize = '60x60'}\n";

// Each row needs its own pair of kind and callback. kMatrix and kValued are both named "matrix",
// so the same callback under both would give two tests one name.
const Case kCases[] = {
    {kMatrix, "bgcolor_cb"},   {kMatrix, "fgcolor_cb"},    {kMatrix, "draw_cb"},
    {kMatrix, "dropcheck_cb"}, {kMatrix, "value_cb"},      {kMatrix, "enteritem_cb"},
    {kMatrix, "leaveitem_cb"}, {kMatrix, "edition_cb"},    {kMatrix, "action"},
    {kMatrix, "click_cb"},     {kMatrix, "scroll_cb"},     {kMatrix, "getfocus_cb"},
    {kMatrix, "killfocus_cb"}, {kMatrix, "mousemove_cb"},  {kMatrix, "drop_cb"},
    {kValued, "value_edit_cb"},
    {kText, "getfocus_cb"},    {kText, "killfocus_cb"},    {kText, "action"},
    {kTree, "getfocus_cb"},    {kTree, "selection_cb"},
    {kButton, "action"},       {kButton, "getfocus_cb"},   {kButton, "killfocus_cb"},
    {kToggle, "action"},       {kToggle, "getfocus_cb"},
    {kList, "action"},         {kList, "getfocus_cb"},     {kList, "killfocus_cb"},
    {kCanvas, "action"},       {kCanvas, "button_cb"},     {kCanvas, "getfocus_cb"},
    {kCanvas, "motion_cb"},    {kCanvas, "keypress_cb"},   {kCanvas, "wheel_cb"},
    {kCanvas, "resize_cb"},
};

class DestroyingCallbacks : public ControlsBinding, public ::testing::WithParamInterface<std::tuple<int, bool>> {
 protected:
  // Once the element is destroyed this pointer may only go to zopHandleIsAlive; window() reads
  // through it and so needs a living element.
  Zhandle* element = nullptr;
  Zhandle* dialog = nullptr;

  bool gone() { return !zopHandleIsAlive(element); }
  HWND window() { return static_cast<HWND>(element->nativeHandle); }
  void pump() { plat_test_pump(); }
};

TEST_P(DestroyingCallbacks, TheCallerStopsOnceItsElementIsGone) {
  const Case& c = kCases[std::get<0>(GetParam())];
  const bool wholeDialog = std::get<1>(GetParam());
  // The callback sets `fired` before it destroys, so a callback reached again during the
  // destruction does not destroy twice. `other` gives the focus somewhere to go.
  run(std::string(c.make) +
      "other = zop.text{value = 'other'}\n"
      "zop.SetHandle('the_other', other.handle)\n"
      "fired = false\n"
      "e." + c.callback + " = function(self, ...)\n"
      "  if not fired then fired = true zop.Destroy(" + (wholeDialog ? "d" : "e") + ".handle) end\n"
      "end\n"
      "zop.SetHandle('under_test', e.handle)\n"
      "d = zop.dialog{zop.vbox{e, other}; size = '200x150'}\n"
      "zop.SetHandle('its_dialog', d.handle)\n");
  // Both pointers are fetched before the dialog is shown, because showing it may already run the
  // callback and destroy them.
  element = ZopGetHandle("under_test");
  dialog = ZopGetHandle("its_dialog");
  ASSERT_NE(element, nullptr);
  run("zop.ShowXY(d.handle, 10, 10)");
  // Each step runs only while the element lives; the first that destroys it ends the walk.
  auto at = [this](int x, int y) { return plat_test_client_to_screen(window(), x, y); };
  // The empty first step only lets the pump deliver the first paint. In a matrix the typed x opens
  // the editor, the first Return closes it and the second starts from a cell not being edited.
  const std::function<void()> steps[] = {
      [] {},
      [&] { SetFocus(window()); },
      [] { plat_test_key(VK_DOWN); },
      [] { plat_test_type("x"); },
      [] { plat_test_key(VK_RETURN); },
      [] { plat_test_key(VK_RETURN); },
      [&] {
        RECT r;
        GetClientRect(window(), &r);
        plat_test_mouse_move(0, 0);
        plat_test_click_client(window(), r.right / 2, r.bottom / 2);
      },
      [&] { plat_test_click_client(window(), 30, 30); },
      [&] {
        plat_test_mouse_down(2, at(20, 30).x, at(20, 30).y);
        plat_test_mouse_up(2, at(20, 30).x, at(20, 30).y);
      },
      [&] { plat_test_wheel(-120, at(30, 30).x, at(30, 30).y); },
      [&] {
        plat_test_mouse_move(at(25, 25).x, at(25, 25).y);
        plat_test_mouse_move(at(45, 40).x, at(45, 40).y);
      },
      [] { plat_test_key(VK_NEXT); },
      [] { plat_test_key(VK_TAB); },
      [this] { SetFocus(static_cast<HWND>(ZopGetHandle("the_other")->nativeHandle)); },
  };
  // The check comes before the step because most steps call window().
  for (const auto& step : steps) {
    if (gone()) break;
    step();
    pump();
  }
  // One more pump lets messages still queued after the destruction arrive while the test is
  // watching.
  pump();
  EXPECT_EQ(eval("fired"), "true") << c.callback;
  EXPECT_TRUE(gone()) << c.callback;
  if (wholeDialog) {
    EXPECT_FALSE(zopHandleIsAlive(dialog)) << c.callback;
  }
  EXPECT_EQ(eval("table.getn(errors)"), "0") << c.callback << ": " << eval("errors[1]");
}

// The recipes are compared by address, which works because the table holds these same pointers. A
// recipe not listed here is named "canvas". The kValued row with the dialog flag becomes
// "matrix_value_edit_cb_dialog".
std::string caseName(const ::testing::TestParamInfo<std::tuple<int, bool>>& info) {
  const Case& c = kCases[std::get<0>(info.param)];
  std::string kind = c.make == kMatrix || c.make == kValued ? "matrix"
                     : c.make == kText                      ? "text"
                     : c.make == kTree                      ? "tree"
                     : c.make == kButton                    ? "button"
                     : c.make == kToggle                    ? "toggle"
                     : c.make == kList                      ? "list"
                                                            : "canvas";
  return kind + "_" + c.callback + (std::get<1>(info.param) ? "_dialog" : "_self");
}

// The 36 rows, each with the flag off and on, give 72 tests.
INSTANTIATE_TEST_SUITE_P(EachCallback, DestroyingCallbacks,
                         ::testing::Combine(::testing::Range(0, int(std::size(kCases))),
                                            ::testing::Bool()),
                         caseName);

}  // namespace
