// The controls' bindings in-process on the test surface: constructors in zop, table
// constructors, and script callbacks reached through the controls' trampolines.
#include <win32/user.h>

#include <functional>
#include <string>

#include "controls_binding_fixture.h"

namespace {

// What the controls' openers register, and where: in zop, not in the globals.
TEST_F(ControlsBinding, ConstructorsAndFunctionsLiveInZop) {
  struct Case {
    const char* expression;
    const char* result;
  } cases[] = {
      {"type(zop.Gauge)", "function"},
      {"type(rawget(zop, 'gauge'))", "function"},
      {"rawget(_G, 'Gauge')", "nil"},
      {"rawget(_G, 'gauge')", "nil"},
      {"zop.GetType(zop.Gauge())", "gauge"},
      {"type(maskSet)", "function"},
      {"type(zop.Tree)", "function"},
      {"type(rawget(zop, 'tree'))", "function"},
      {"type(rawget(zop, 'TreeSetValue'))", "function"},
      {"type(rawget(zop, 'ZOPTREEREFTABLE'))", "table"},
      {"rawget(_G, 'TreeSetValue')", "nil"},
      {"rawget(_G, 'TreeGetTable')", "nil"},
      {"zop.GetType(zop.Tree())", "tree"},
  };
  for (const Case& c : cases) EXPECT_EQ(eval(c.expression), c.result) << c.expression;
}

TEST_F(ControlsBinding, KeysReachTheScriptThroughTheGaugesTrampoline) {
  run("keys = {}\n"
      "g = zop.gauge{}\n"
      "g.k_any = function(self, c) table.insert(keys, c) return zop.DEFAULT end\n"
      "d = zop.dialog{g}\n"
      "zop.SetHandle(\"thegauge\", g.handle) zop.ShowXY(d.handle, 10, 10)\n");
  EXPECT_EQ(eval("zop.GetAttribute(g.handle, 'K_ANY')"), "gauge_k_any");
  Zhandle* gauge = ZopGetHandle("thegauge");
  ASSERT_NE(gauge, nullptr);
  plat_test_pump();
  SetFocus(static_cast<HWND>(gauge->nativeHandle));
  plat_test_key('A');
  plat_test_pump();
  EXPECT_EQ(eval("keys[1]"), "97");
  EXPECT_EQ(eval("table.getn(errors)"), "0");
}

TEST_F(ControlsBinding, ResultsOfScriptCallbacks) {
  run("g = zop.gauge{}\n"
      "d = zop.dialog{g}\n"
      "zop.SetHandle(\"thegauge\", g.handle) zop.ShowXY(d.handle, 10, 10)\n");
  Zhandle* gauge = ZopGetHandle("thegauge");
  ASSERT_NE(gauge, nullptr);
  typedef int (*KeyCb)(Zhandle*, int);
  auto call = reinterpret_cast<KeyCb>(reinterpret_cast<void (*)()>(ZopGetFunction("gauge_k_any")));
  ASSERT_NE(call, nullptr);
  struct {
    const char* body;
    int result;
  } cases[] = {{"", ZOP_DEFAULT}, {"return zop.CLOSE", ZOP_CLOSE}, {"return 2.7", 2}};
  for (const auto& c : cases) {
    run(std::string("g.k_any = function(self, c) ") + c.body + " end");
    EXPECT_EQ(call(gauge, 65), c.result) << c.body;
  }
  EXPECT_EQ(kuv_topindex(L), 0);
}

}  // namespace

namespace {

TEST_F(ControlsBinding, ValReportsItsValueAsANumber) {
  run("seen = {}\n"
      "v = zop.val{'HORIZONTAL'}\n"
      "v.button_press_cb = function(self, x) table.insert(seen, x) end\n"
      "zop.SetHandle('theval', v.handle)\n"
      "d = zop.dialog{v}\n"
      "zop.ShowXY(d.handle, 10, 10)\n");
  Zhandle* val = ZopGetHandle("theval");
  ASSERT_NE(val, nullptr);
  plat_test_pump();
  plat_test_click_client(static_cast<HWND>(val->nativeHandle), 62, 14);
  plat_test_pump();
  EXPECT_EQ(eval("seen[1]"), "0.5");
  EXPECT_EQ(eval("(pcall(zop.Val))"), "false");  // the type text is required
  EXPECT_EQ(eval("table.getn(errors)"), "0");
}

}  // namespace

namespace {

TEST_F(ControlsBinding, DialReportsItsAngleToTheScript) {
  run("seen = {}\n"
      "k = zop.dial{'HORIZONTAL'}\n"
      "k.unit = 'DEGREES'\n"
      "k.button_press_cb = function(self, a) table.insert(seen, a) end\n"
      "k.button_release_cb = function(self, a) table.insert(seen, a) end\n"
      "zop.SetHandle('thedial', k.handle)\n"
      "d = zop.dialog{k}\n"
      "zop.ShowXY(d.handle, 10, 10)\n");
  EXPECT_EQ(eval("zop.GetAttribute(k.handle, 'BUTTON_PRESS_CB')"), "dial_button_press_cb");
  EXPECT_EQ(eval("zop.GetType(k.handle)"), "dial");
  Zhandle* dial = ZopGetHandle("thedial");
  ASSERT_NE(dial, nullptr);
  plat_test_pump();
  ZopSetAttribute(dial, "VALUE", "1");
  SetFocus(static_cast<HWND>(dial->nativeHandle));
  plat_test_key_down(VK_UP);
  plat_test_pump();
  plat_test_key_up(VK_UP);
  plat_test_pump();
  EXPECT_EQ(eval("seen[1]"), "0");
  EXPECT_EQ(eval("string.format('%.4f', seen[2])"), "18.0001");  // 0.31416 x 57.296
  EXPECT_EQ(eval("(pcall(zop.Dial))"), "false");  // the type text is required
  EXPECT_EQ(eval("table.getn(errors)"), "0");
}

}  // namespace

namespace {

TEST_F(ControlsBinding, SpinboxStepsReachTheScript) {
  run("seen = {}\n"
      "t = zop.text{}\n"
      "s = zop.spinbox{t}\n"
      "s.spin_cb = function(self, step) table.insert(seen, step) table.insert(seen, self == s) end\n"
      "zop.SetHandle('thebox', s.handle)\n"
      "d = zop.dialog{s}\n"
      "zop.ShowXY(d.handle, 10, 10)\n");
  EXPECT_EQ(eval("zop.GetAttribute(s.handle, 'SPIN_CB')"), "spinbox_spin_cb");
  EXPECT_EQ(eval("zop.GetType(zop.spin{}.handle)"), "vbox");
  Zhandle* box = ZopGetHandle("thebox");
  ASSERT_NE(box, nullptr);
  Zhandle* spin = ZopGetNextChild(box, ZopGetFirstChild(box));
  ASSERT_NE(spin, nullptr);
  Zhandle* down = ZopGetNextChild(spin, ZopGetFirstChild(spin));
  plat_test_pump();
  plat_test_click_client(static_cast<HWND>(down->nativeHandle), 3, 3);
  plat_test_pump();
  EXPECT_EQ(eval("seen[1]"), "-1");
  EXPECT_EQ(eval("tostring(seen[2])"), "true");
  EXPECT_EQ(eval("(pcall(zop.Spinbox, 42))"), "false");
  EXPECT_EQ(eval("table.getn(errors)"), "0");
}

}  // namespace

namespace {

TEST_F(ControlsBinding, SboxWrapsAChildFromTheScript) {
  run("c = zop.canvas{rastersize = '100x40'}\n"
      "s = zop.sbox{c}\n"
      "s.direction = 'SOUTH'\n"
      "d = zop.dialog{s}\n"
      "zop.ShowXY(d.handle, 10, 10)\n");
  EXPECT_EQ(eval("zop.GetType(s.handle)"), "sbox");
  EXPECT_EQ(eval("s.expand"), "NO");
  run("ok, message = pcall(zop.Sbox, 42)");
  EXPECT_EQ(eval("message"), "bad argument #1 to `?' (zop handle expected)");
  EXPECT_EQ(eval("table.getn(errors)"), "0");
}

}  // namespace

namespace {

TEST_F(ControlsBinding, ColorBrowserReportsBytesToTheScript) {
  run("seen = {}\n"
      "b = zop.colorbrowser{}\n"
      "b.change_cb = function(self, r, g, b2) table.insert(seen, r .. ' ' .. g .. ' ' .. b2) end\n"
      "b.drag_cb = function(self, r, g, b2) table.insert(seen, 'drag') end\n"
      "zop.SetHandle('thebrowser', b.handle)\n"
      "d = zop.dialog{b}\n"
      "zop.ShowXY(d.handle, 10, 10)\n");
  EXPECT_EQ(eval("zop.GetAttribute(b.handle, 'CHANGE_CB')"), "colorbrowser_change_cb");
  EXPECT_EQ(eval("zop.GetType(b.handle)"), "colorbrowser");
  Zhandle* browser = ZopGetHandle("thebrowser");
  ASSERT_NE(browser, nullptr);
  plat_test_pump();
  HWND w = static_cast<HWND>(browser->nativeHandle);
  POINT s = plat_test_client_to_screen(w, 90, 5);  // the top of the ring: hue 90
  plat_test_mouse_down(0, s.x, s.y);
  plat_test_mouse_up(0, s.x, s.y);
  plat_test_pump();
  EXPECT_EQ(eval("seen[1]"), "127 255 0");
  EXPECT_EQ(eval("table.getn(seen)"), "1");
  EXPECT_EQ(eval("b.rgb"), "127 255 0");
  run("b.rgb = '1 2 3'");
  EXPECT_EQ(eval("zop.GetAttribute(b.handle, 'RGB')"), "1 2 3");
  EXPECT_EQ(eval("table.getn(errors)"), "0");
}

TEST_F(ControlsBinding, GetColorReturnsTheChosenColourOrNil) {
  std::string shown;
  auto answer = [&shown](const char* button) {
    plat_test_script([&shown, button] {
      Zhandle* ok = ZopGetHandle("ZopGetColorOkButton");
      ASSERT_NE(ok, nullptr);
      std::function<Zhandle*(Zhandle*)> browserIn = [&](Zhandle* e) -> Zhandle* {
        if (std::string(ZopGetType(e)) == "colorbrowser") return e;
        for (Zhandle* c = ZopGetFirstChild(e); c; c = ZopGetNextChild(e, c))
          if (Zhandle* found = browserIn(c)) return found;
        return nullptr;
      };
      shown = ZopGetAttribute(browserIn(ZopGetDialog(ok)), "RGB");
      if (button)
        plat_test_click_client(static_cast<HWND>(ZopGetHandle(button)->nativeHandle), 5, 5);
      else  // the close box, wherever the dialog lies
        SendMessageA(static_cast<HWND>(ZopGetDialog(ok)->nativeHandle), WM_SYSCOMMAND, SC_CLOSE, 0);
    });
  };
  answer("ZopGetColorOkButton");
  run("r, g, b = zop.GetColor(zop.CENTER, zop.CENTER, 300, -1, 7.9)");
  EXPECT_EQ(shown, "44 255 7");  // low 8 bits of each number
  EXPECT_EQ(eval("r .. ' ' .. g .. ' ' .. b"), "44 255 7");
  answer("ZopGetColorCancelButton");
  run("function count(...) return arg.n end n = count(zop.GetColor(10, 10, 1, 2, 3))");
  EXPECT_EQ(eval("n"), "1");  // one nil
  EXPECT_EQ(shown, "1 2 3");
  answer(nullptr);
  run("r = zop.GetColor(10.9, 20, 0/0, 1/0, -1e300)");  // numbers saturate into int, NaN is 0
  EXPECT_EQ(shown, "0 255 0");  // INT_MAX and INT_MIN keep 255 and 0
  EXPECT_EQ(eval("tostring(r)"), "nil");
  EXPECT_EQ(eval("(pcall(zop.GetColor, 10))"), "false");  // y is required
  EXPECT_EQ(eval("table.getn(errors)"), "0");
}

TEST_F(ControlsBinding, TabchangeReachesTheScriptFromAClick) {
  run("seen = {}\n"
      "answer = zop.IGNORE\n"
      "a = zop.canvas{rastersize = '200x60', tabtitle = 'A'}\n"
      "b = zop.canvas{rastersize = '200x60', tabtitle = 'B'}\n"
      "t = zop.tabs{a, b, tabsize = '40'}\n"
      "t.tabchange_cb = function(self, new, old)\n"
      "  table.insert(seen, tostring(self == t and new == b and old == a)) return answer\n"
      "end\n"
      "zop.SetHandle('thetabs', t.handle)\n"
      "d = zop.dialog{t}\n"
      "zop.ShowXY(d.handle, 10, 10)\n");
  EXPECT_EQ(eval("zop.GetAttribute(t.handle, 'TABCHANGE_CB')"), "tabs_tabchange_cb");
  EXPECT_EQ(eval("zop.GetType(t.handle)"), "tabs");
  Zhandle* tabs = ZopGetHandle("thetabs");
  ASSERT_NE(tabs, nullptr);
  plat_test_pump();
  HWND w = static_cast<HWND>(tabs->nativeHandle);
  plat_test_click_client(w, 92, 5);  // the second tab: refused at the press and the release
  plat_test_pump();
  EXPECT_EQ(eval("table.concat(seen, ' ')"), "true true");
  EXPECT_EQ(eval("tostring(t.value == a)"), "true");
  run("answer = nil");
  plat_test_click_client(w, 92, 5);
  plat_test_pump();
  EXPECT_EQ(eval("tostring(t.value == b)"), "true");
  EXPECT_EQ(eval("(pcall(zop.Tabsv, {42}))"), "false");
  EXPECT_EQ(eval("zop.GetType(zop.tabs{})"), "tabs");
  EXPECT_EQ(eval("table.getn(errors)"), "0");
}

TEST_F(ControlsBinding, TreeSetValueFillsATreeInTableOrder) {
  run("t = zop.tree{}\n"
      "zop.TreeSetValue(t.handle, {branchname = 'r', 'x', {branchname = 'y', 'z'}, {'skipped'}})\n");
  const char* expected[][3] = {{"r", "BRANCH", "0"}, {"x", "LEAF", "1"}, {"y", "BRANCH", "1"},
                               {"z", "LEAF", "2"}};
  for (int id = 0; id < 4; ++id) {
    std::string n = std::to_string(id);
    EXPECT_EQ(eval("zop.GetAttribute(t.handle, 'NAME" + n + "')"), expected[id][0]);
    EXPECT_EQ(eval("zop.GetAttribute(t.handle, 'KIND" + n + "')"), expected[id][1]);
    EXPECT_EQ(eval("zop.GetAttribute(t.handle, 'DEPTH" + n + "')"), expected[id][2]);
  }
  EXPECT_EQ(eval("zop.GetAttribute(t.handle, 'DEPTH4')"), "-1");
}

TEST_F(ControlsBinding, TreeNodesLinkToTables) {
  run("t = zop.tree{}\n"
      "zop.TreeSetValue(t.handle, {'a', 'b', 'c', 'd'})\n"
      "h = t.handle a = {} b = {}\n"
      "zop.TreeSetTableId(h, 3, a)\n");
  EXPECT_EQ(eval("zop.TreeGetTable(h, 3) == a"), "true");
  EXPECT_EQ(eval("zop.TreeGetTableId(h, a)"), "3");
  EXPECT_EQ(eval("zop.TreeGetTable(h, 2)"), "nil");
  EXPECT_EQ(eval("zop.TreeGetTableId(h, b)"), "nil");
  run("zop.SetAttribute(h, 'ADDLEAF0', 'new')");  // ids shift, the link moves with its node
  EXPECT_EQ(eval("zop.TreeGetTableId(h, a)"), "4");
  run("zop.TreeSetTableId(h, 4, nil)");
  EXPECT_EQ(eval("zop.TreeGetTable(h, 4)"), "nil");
  EXPECT_EQ(eval("zop.TreeGetTableId(h, a)"), "nil");
  // One table on two nodes: the entry names the last link; unlinking either removes it.
  run("zop.TreeSetTableId(h, 1, b) zop.TreeSetTableId(h, 2, b) zop.TreeSetTableId(h, 1, nil)");
  EXPECT_EQ(eval("zop.TreeGetTableId(h, b)"), "nil");
  EXPECT_EQ(eval("zop.TreeGetTable(h, 2) == b"), "true");
  // Relinking a node gives its old reference back; unlinking a node without a link raises.
  run("zop.TreeSetTableId(h, 2, a)");
  EXPECT_EQ(eval("zop.TreeGetTable(h, 2) == a"), "true");
  EXPECT_EQ(eval("zop.TreeGetTableId(h, a)"), "2");
  run("ok, message = pcall(zop.TreeSetTableId, h, 3, nil)");
  EXPECT_EQ(eval("ok"), "false");
  EXPECT_NE(eval("message").find("table index is nil"), std::string::npos);
  EXPECT_EQ(eval("zop.TreeGetTableId(h)"), "nil");
  EXPECT_EQ(eval("(pcall(zop.TreeGetTable, 42, 1))"), "false");
  EXPECT_EQ(eval("zop.TreeGetUserId(h, 2) == a"), "true");  // the same functions
  EXPECT_EQ(eval("zop.TreeGetId(h, a)"), "2");
  EXPECT_EQ(kuv_topindex(L), 0);
}

TEST_F(ControlsBinding, TreeCallbacksRunFromInjectedInput) {
  run("seen = {}\n"
      "t = zop.tree{rastersize = '160x120', scrollbar = 'NO', border = 'NO', showdragdrop = 'YES'}\n"
      "zop.TreeSetValue(t.handle, {'a', 'b'})\n"
      "t.selection_cb = function(self, id, s) table.insert(seen, 'sel ' .. id .. ' ' .. s) end\n"
      "t.executeleaf_cb = function(self, id) table.insert(seen, 'exec ' .. id) end\n"
      "t.dragdrop_cb = function(self, a, b, s, c) table.insert(seen, 'drop ' .. a .. ' ' .. b) end\n"
      "t.rightclick_cb = function(self, id) table.insert(seen, 'right ' .. id) end\n"
      "zop.SetHandle('thetree', t.handle)\n"
      "d = zop.dialog{t}\n"
      "zop.ShowXY(d.handle, 10, 10)\n");
  EXPECT_EQ(eval("zop.GetAttribute(t.handle, 'SELECTION_CB')"), "tree_selection_cb");
  Zhandle* tree = ZopGetHandle("thetree");
  ASSERT_NE(tree, nullptr);
  HWND w = static_cast<HWND>(tree->nativeHandle);
  plat_test_pump();
  plat_test_click_client(w, 44, 30);  // the name of a, row 2
  plat_test_pump();
  EXPECT_EQ(eval("table.concat(seen, ',')"), "sel 0 0,sel 1 1");
  run("seen = {}");
  SetFocus(w);
  plat_test_key(VK_DOWN);
  plat_test_key(VK_RETURN);
  plat_test_pump();
  EXPECT_EQ(eval("table.concat(seen, ',')"), "sel 1 0,sel 2 1,exec 2");
  run("seen = {}");
  plat_test_advance_clock(2000);
  POINT from = plat_test_client_to_screen(w, 44, 48), to = plat_test_client_to_screen(w, 44, 30);
  plat_test_mouse_down(0, from.x, from.y);
  plat_test_mouse_move(to.x, to.y);
  plat_test_mouse_up(0, to.x, to.y);
  plat_test_mouse_down(1, to.x, to.y);
  plat_test_mouse_up(1, to.x, to.y);
  plat_test_pump();
  EXPECT_EQ(eval("seen[1]"), "drop 2 1");
  EXPECT_EQ(eval("seen[table.getn(seen)]"), "right 1");
  EXPECT_EQ(eval("table.getn(errors)"), "0");
}

}  // namespace
