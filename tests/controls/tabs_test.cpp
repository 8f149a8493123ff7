// The tabs control on the test surface: the strip's cells and the current tab in pixels, clicks
// and keys through the real input path, TABCHANGE_CB, the tab list, pages that change, bad
// attribute texts, and records freed on destroy.
#include "../toolkit/win/mapped_fixture.h"

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "zoptabs.h"

namespace {

// The dialog around the control is grey; the tabs' own colour gives these shades.
constexpr COLORREF kAround = RGB(192, 192, 192), kFace = RGB(200, 180, 160),
                   kLight = RGB(255, 255, 255), kMid = RGB(136, 116, 96), kDark = RGB(72, 52, 32),
                   kGrey = RGB(128, 128, 128), kBlack = RGB(0, 0, 0);

struct Change {
  Zhandle* tabs;
  Zhandle* to;
  Zhandle* from;
};
std::vector<Change> changes;
int answer = ZOP_DEFAULT;
int onChange(Zhandle* tabs, Zhandle* to, Zhandle* from) {
  changes.push_back({tabs, to, from});
  return answer;
}
std::vector<int> passedOn;
int onDialogKey(Zhandle*, int key) {
  passedOn.push_back(key);
  return ZOP_DEFAULT;
}

class TabsTest : public MappedTest {
 protected:
  Zhandle* tabs = nullptr;
  Zhandle* dialog = nullptr;
  std::vector<Zhandle*> pages;
  int T = 0;

  void SetUp() override {
    MappedTest::SetUp();
    zopTabsOpen();
    changes.clear();
    passedOn.clear();
    answer = ZOP_DEFAULT;
    registerCallback("onchange", onChange);
    registerCallback("ondialogkey", onDialogKey);
  }
  // Pages named p0, p1, ... titled A, B, ...
  void makePages(int n, const char* size = "200x100") {
    pages.clear();
    for (int i = 0; i < n; ++i) {
      Zhandle* p = ZopCanvas("");
      ZopStoreAttribute(p, "RASTERSIZE", size);
      char title[2] = {static_cast<char>('A' + i), '\0'}, name[8];
      std::snprintf(name, sizeof name, "p%d", i);
      ZopStoreAttribute(p, "TABTITLE", title);
      ZopSetHandle(name, p);
      pages.push_back(p);
    }
  }
  HWND show(const char* attributes = "TABSIZE=40, BGCOLOR=\"200 180 160\"") {
    std::vector<Zhandle*> list = pages;
    list.push_back(nullptr);
    tabs = ZopTabsv(list.data());
    if (attributes) ZopSetAttributes(tabs, attributes);
    dialog = ZopDialog(tabs);
    ZopSetAttribute(dialog, "BGCOLOR", "192 192 192");
    ZopSetAttribute(dialog, "K_ANY", "ondialogkey");
    mapped(dialog);
    ZopShowXY(dialog, 10, 10);
    plat_test_pump();
    int charHeight = 0;
    zopwinGetCharSize(pages.empty() ? tabs : pages[0], nullptr, &charHeight);
    T = charHeight + 7;
    return hwnd(tabs);
  }
  // Pixels in the control's own coordinates: origin at the bottom left, y upwards.
  COLORREF at(int x, int y) {
    PlatPixels p = plat_test_window_pixels(hwnd(tabs));
    return p.at(x, p.height - 1 - y);
  }
  int H() { return plat_test_window_pixels(hwnd(tabs)).height; }
  int W() { return plat_test_window_pixels(hwnd(tabs)).width; }
  // A click on the strip at x and `down` pixels below the control's top edge.
  void click(int x, int down) {
    plat_test_click_client(hwnd(tabs), x, down);
    plat_test_pump();
  }
  void key(int vk) {
    SetFocus(hwnd(tabs));
    plat_test_key(vk);
    plat_test_pump();
  }
  std::string value() {
    const char* v = ZopGetAttribute(tabs, "VALUE");
    return v ? v : "(none)";
  }
};

// Three tabs of 40-pixel texts: 62, 61 and 62 pixels along the strip with the first current.
TEST_F(TabsTest, CellsOfAStripThatFits) {
  makePages(3);
  show();
  const int h = H();
  ASSERT_EQ(W(), 220);
  ASSERT_EQ(h, 100 + T + 20);
  EXPECT_EQ(value(), "p0");
  // The current tab is one pixel taller and merges with the page; the others stand on its edge.
  EXPECT_EQ(at(30, h - 2), kLight);
  EXPECT_EQ(at(90, h - 2), kAround);
  EXPECT_EQ(at(90, h - 3), kLight);
  EXPECT_EQ(at(30, h - T - 2), kFace);
  EXPECT_EQ(at(100, h - T - 2), kLight);
  // The current tab draws the end edge its neighbour omits; the next whole tab has its start.
  EXPECT_EQ(at(61, h - T), kDark);
  EXPECT_EQ(at(60, h - T), kMid);
  EXPECT_EQ(at(62, h - T), kFace);
  EXPECT_EQ(at(122, h - T), kDark);
  EXPECT_EQ(at(123, h - T), kLight);
  // Outer corners cut by diagonals: light at the start, dark at the end.
  EXPECT_EQ(at(0, h - 2), kFace);
  EXPECT_EQ(at(1, h - 3), kLight);
  EXPECT_EQ(at(183, h - 4), kDark);
  // No buttons and nothing past the last tab; the page's frame on its other three sides.
  EXPECT_EQ(at(200, h - 5), kAround);
  EXPECT_EQ(at(0, 20), kLight);
  EXPECT_EQ(at(100, 0), kDark);
  EXPECT_EQ(at(100, 1), kMid);
  EXPECT_EQ(at(219, 20), kDark);
  // A click on the third tab makes it current: the page's edge opens under it instead.
  click(150, 5);
  EXPECT_EQ(value(), "p2");
  EXPECT_EQ(at(150, h - T - 2), kFace);
  EXPECT_EQ(at(30, h - T - 2), kLight);
  EXPECT_EQ(at(150, h - 2), kLight);
  EXPECT_EQ(at(30, h - 2), kAround);
}

// On every side the current tab opens the page's edge toward the strip, the edge runs on under
// the other tabs, and a click on the second tab through the input path selects it.
TEST_F(TabsTest, StripOnEachSide) {
  struct Side {
    const char* type;
    bool vertical;
    COLORREF edge;
  } sides[] = {{"TOP", false, kLight}, {"BOTTOM", false, kDark}, {"LEFT", true, kLight},
               {"RIGHT", true, kDark}};
  for (const Side& side : sides) {
    makePages(2);
    std::string attributes = std::string("TABSIZE=40, BGCOLOR=\"200 180 160\", TABTYPE=") + side.type;
    show(attributes.c_str());
    int charHeight = 0;
    zopwinGetCharSize(pages[0], nullptr, &charHeight);
    const int t = side.vertical ? 40 + 22 + 1 : T;
    const int e0 = side.vertical ? charHeight + 4 + 2 : 62, e1 = side.vertical ? charHeight + 4 + 1 : 61;
    const int w = W(), h = H();
    // The point on the page's edge toward the strip at `along`, in the control's coordinates.
    auto edgeAt = [&](int along) {
      if (side.type[0] == 'T') return at(along, h - t - 2);
      if (side.type[0] == 'B') return at(along, t);
      if (side.type[0] == 'L') return at(t, h - 1 - along);
      return at(w - t - 2, h - 1 - along);
    };
    EXPECT_EQ(edgeAt(e0 / 2), kFace) << side.type;
    EXPECT_EQ(edgeAt(e0 + e1 / 2), side.edge) << side.type;
    // Three pixels across from the strip's outer side, in the middle of the second tab.
    int along = e0 + e1 / 2, x = along, y = t - 4;
    if (side.type[0] == 'B') y = h - t + 3;
    if (side.type[0] == 'L') x = t - 4, y = along;
    if (side.type[0] == 'R') x = w - t + 3, y = along;
    click(x, y);
    EXPECT_EQ(value(), "p1") << side.type;
    EXPECT_EQ(edgeAt(e0 / 2), side.edge) << side.type;
    ZopDestroy(dialog);
  }
}

// Ten tabs on a strip of 300 with the sixth current: tabs 3 to 5 whole between partial tabs of
// 28 pixels, then the three buttons at 249.
TEST_F(TabsTest, PartialTabsAndButtonsWhenTheTabsDoNotFit) {
  makePages(10, "280x50");
  show();
  ZopSetAttribute(tabs, "VALUE", "p5");
  const int h = H();
  ASSERT_EQ(W(), 300);
  EXPECT_EQ(at(28, h - T), kLight);       // tab 3 starts after the partial tab before it
  EXPECT_EQ(at(151, h - T - 1), kLight);  // the current tab's start edge reaches the page
  EXPECT_EQ(at(213, h - T), kDark);       // and its end edge
  EXPECT_EQ(at(214, h - T), kFace);       // the partial tab after it omits its start edge
  const int by = h - T;  // the buttons' bottom row
  EXPECT_EQ(at(249 + 9, by + 8), kBlack);       // the previous button's arrow
  EXPECT_EQ(at(249 + 17 + 2, by + 7), kMid);    // the list button's first dot
  EXPECT_EQ(at(249 + 34 + 7, by + 8), kBlack);  // the next button's arrow
  const int row = T - 8;                        // across 7 from the strip's outer side
  click(290, row);
  EXPECT_EQ(value(), "p6");
  click(255, row);
  click(255, row);
  EXPECT_EQ(value(), "p4");
  // A press on a button released elsewhere does nothing.
  POINT next = plat_test_client_to_screen(hwnd(tabs), 290, row);
  POINT away = plat_test_client_to_screen(hwnd(tabs), 100, 80);
  plat_test_mouse_down(0, next.x, next.y);
  plat_test_mouse_up(0, away.x, away.y);
  plat_test_pump();
  EXPECT_EQ(value(), "p4");
  // The list button pops the list of titles up: the menu's id comes first, then its items.
  Zhandle* probe = ZopItem("probe", nullptr);
  int firstId = zopwinMenuIdAssign(probe);
  zopwinMenuIdFree(firstId);
  ZopDestroy(probe);
  plat_test_choose_menu_item(static_cast<UINT>(firstId + 1 + 9));
  click(270, row);
  EXPECT_EQ(value(), "p9");
  ASSERT_FALSE(plat_test_menu_log().empty());
  EXPECT_EQ(GetMenuItemCount(plat_test_menu_log().back().menu), -1);  // destroyed after use
}

TEST_F(TabsTest, NarrowStripShowsOnlyTheCurrentTabTorn) {
  makePages(10, "70x40");
  show();
  ZopSetAttribute(tabs, "VALUE", "p4");
  const int h = H();
  // The squeezed tab fills the space before the buttons with both edges torn.
  int mid = 0, dark = 0, light = 0;
  for (int y = h - T - 1; y < h - 1; ++y) {
    COLORREF c = at(0, y);
    mid += c == kMid, dark += c == kDark, light += c == kLight;
  }
  EXPECT_GT(mid, 0);
  EXPECT_GT(dark, 0);
  EXPECT_EQ(light, 0);
  EXPECT_EQ(at(W() - 51 + 9, h - T + 8), kBlack);
  click(10, 5);                               // the squeezed tab is the current one
  EXPECT_EQ(value(), "p4");
}

TEST_F(TabsTest, ArrowKeysWrapAndOthersArePassedOn) {
  makePages(3);
  show();
  for (const char* expected : {"p1", "p2", "p0"}) {
    key(VK_RIGHT);
    EXPECT_EQ(value(), expected);
  }
  key(VK_LEFT);
  EXPECT_EQ(value(), "p2");
  EXPECT_TRUE(passedOn.empty());
  key(VK_UP);  // not a key of a strip along the top
  EXPECT_EQ(value(), "p2");
  EXPECT_EQ(passedOn, std::vector<int>{328});
  ZopSetAttribute(tabs, "TABTYPE", "LEFT");
  key(VK_DOWN);
  EXPECT_EQ(value(), "p0");
  key(VK_UP);
  EXPECT_EQ(value(), "p2");
  key(VK_RIGHT);
  EXPECT_EQ(passedOn, (std::vector<int>{328, 333}));
}

TEST_F(TabsTest, TabchangeCallbackMayRefuse) {
  makePages(3);
  show("TABSIZE=40, BGCOLOR=\"200 180 160\", TABCHANGE_CB=onchange");
  answer = ZOP_IGNORE;
  click(90, 5);
  EXPECT_EQ(value(), "p0");
  ASSERT_EQ(changes.size(), 2u);  // asked at the press and again at the release
  EXPECT_EQ(changes[0].tabs, tabs);
  EXPECT_EQ(changes[0].to, pages[1]);
  EXPECT_EQ(changes[0].from, pages[0]);
  for (int code : {int{ZOP_DEFAULT}, int{ZOP_CLOSE}, 7}) {
    answer = code;
    key(VK_RIGHT);
  }
  EXPECT_EQ(value(), "p0");  // three changes accepted: 1, 2, then 0
  EXPECT_EQ(changes.size(), 5u);
  // VALUE selects without asking.
  ZopSetAttribute(tabs, "VALUE", "p2");
  EXPECT_EQ(value(), "p2");
  EXPECT_EQ(changes.size(), 5u);
}

TEST_F(TabsTest, InactivePageIsGreyAndOnlyValueSelectsIt) {
  makePages(3);
  ZopStoreAttribute(pages[1], "ACTIVE", "NO");
  show("TABSIZE=40, BGCOLOR=\"200 180 160\", TABCHANGE_CB=onchange");
  const int h = H();
  int grey = 0;
  for (int x = 64; x < 120; ++x)
    for (int y = h - T; y < h - 3; ++y) grey += at(x, y) == kGrey;
  EXPECT_GT(grey, 0);  // the title of the page that is not active
  click(90, 5);
  key(VK_RIGHT);
  EXPECT_EQ(value(), "p0");
  EXPECT_TRUE(changes.empty());
  ZopSetAttribute(tabs, "VALUE", "p1");
  EXPECT_EQ(value(), "p1");
}

TEST_F(TabsTest, MalformedAttributeTextsChangeNothingOrFallBack) {
  makePages(3);
  show();
  struct Case {
    const char* name;
    const char* value;
  } cases[] = {
      {"VALUE", "no such page"}, {"VALUE", "(dialog)"},   {"TABTYPE", "left"},
      {"FONT", "NO_SUCH_FONT"},  {"FONT_ACTIVE", ""},      {"WIN_FONT", ":::"},
      {"TABSIZE", "99999999999999999999"}, {"TABSIZE", "-7"}, {"TABSIZE", "abc"},
      {"FGCOLOR", "1 2"},        {"REPAINT", "yes"},       {"ALIGNMENT", "nowhere"},
      {"ACTION", "elsewhere"},
  };
  ZopSetHandle("(dialog)", dialog);
  for (const Case& c : cases) {
    ZopStoreAttribute(tabs, c.name, c.value);
    ZopSetAttribute(tabs, "TABTYPE", "TOP");  // lays the dialog out again with it
    EXPECT_EQ(value(), "p0") << c.name << "=" << c.value;
    EXPECT_LT(zopGetNaturalWidth(tabs), 1 << 24) << c.name << "=" << c.value;
  }
  EXPECT_STREQ(ZopGetAttribute(tabs, "ACTION"), "zoptabs_repaint_cb");  // the repaint stays
  ZopStoreAttribute(tabs, "TABTYPE", "sideways");  // any other side is the top
  EXPECT_EQ(at(10, H() - 2), kLight);
  ZopStoreAttribute(pages[2], "TABTITLE", std::string(5000, 'W').c_str());
  ZopStoreAttribute(tabs, "BGCOLOR", "not a colour");  // no colour: black
  ZopSetAttribute(tabs, "TABTYPE", "TOP");
  EXPECT_EQ(at(10, H() - T - 2), kBlack);
  click(10, 5);
}

TEST_F(TabsTest, ControlWithoutPagesDrawsThePageOnly) {
  show();
  EXPECT_EQ(value(), "(none)");
  EXPECT_EQ(at(W() / 2, H() - T - 2), kLight);
  click(5, 5);
  key(VK_RIGHT);
  EXPECT_EQ(passedOn, std::vector<int>{333});
  plat_test_mouse_move(0, 0);
  plat_test_pump();
}

TEST_F(TabsTest, DestroyedAndDuplicatePagesLeaveTheStrip) {
  makePages(3);
  show("TABSIZE=40, BGCOLOR=\"200 180 160\", TABCHANGE_CB=onchange");
  ZopSetAttribute(tabs, "VALUE", "p2");
  ZopDestroy(pages[1]);
  ZopSetAttribute(tabs, "REPAINT", "YES");
  EXPECT_EQ(value(), "p2");
  key(VK_RIGHT);
  EXPECT_EQ(value(), "p0");
  ZopDestroy(pages[0]);  // the current page goes: the one left becomes current
  EXPECT_EQ(value(), "p2");
  click(30, 5);
  key(VK_RIGHT);  // one page: the change to itself is no change
  EXPECT_EQ(changes.size(), 1u);
  ZopDestroy(dialog);
  // The same page twice is one page.
  makePages(1);
  Zhandle* twice[] = {pages[0], pages[0], nullptr};
  tabs = ZopTabsv(twice);
  EXPECT_EQ(ZopGetNextChild(ZopGetNextChild(tabs, nullptr), pages[0]), nullptr);
  ZopDestroy(tabs);
}

TEST_F(TabsTest, UnmappedTabsFreeTheirRecord) {
  EXPECT_TRUE(zopAttribIsPointer("TABS_DATA"));
  makePages(2);
  Zhandle* list[] = {pages[0], pages[1], nullptr};
  ZopDestroy(ZopTabsv(list));  // never mapped: the record goes too (the leak check sees it)
}

TEST_F(TabsTest, AForgedRecordIsNeverUsed) {
  makePages(2);
  show();
  ZopStoreAttribute(tabs, "TABS_DATA", "xy");
  ZopSetAttribute(tabs, "VALUE", "p1");  // no record: a plain canvas's attribute
  InvalidateRect(hwnd(tabs), nullptr, TRUE);
  UpdateWindow(hwnd(tabs));
  click(90, 5);
  EXPECT_STREQ(ZopGetAttribute(tabs, "VALUE"), "p1");
  EXPECT_STREQ(ZopGetAttribute(tabs, "TABS_DATA"), "xy");
  ZopDestroy(dialog);  // the record it was made with goes all the same
}

TEST_F(TabsTest, UnnamedPagesGetNames) {
  Zhandle* unnamed = ZopCanvas("");
  tabs = ZopTabs(unnamed, nullptr);
  EXPECT_NE(ZopGetName(unnamed), nullptr);  // pages get names the pages box can show
  ZopDestroy(tabs);
}

TEST_F(TabsTest, DescriptionFilesMakeTabsAndCannotForgeTheirRecord) {
  char path[] = "/tmp/tabsXXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  const char led[] =
      "t = tabs[TABTYPE=BOTTOM](vbox[TABTITLE=One](fill()), vbox[TABTITLE=Two](fill()))\n"
      "f = tabs[TABS_DATA=x](vbox(fill()))\n";
  ASSERT_EQ(write(fd, led, sizeof led - 1), static_cast<ssize_t>(sizeof led - 1));
  close(fd);
  EXPECT_EQ(ZopLoad(path), nullptr);
  unlink(path);
  Zhandle* t = ZopGetHandle("t");
  ASSERT_NE(t, nullptr);
  EXPECT_STREQ(ZopGetType(t), "tabs");
  Zhandle* box = ZopGetNextChild(t, nullptr);
  ASSERT_NE(box, nullptr);
  EXPECT_NE(ZopGetNextChild(box, ZopGetNextChild(box, nullptr)), nullptr);  // two pages
  Zhandle* forged = ZopGetHandle("f");
  ASSERT_NE(forged, nullptr);
  ZopSetAttribute(forged, "VALUE", "nothing");  // no record to write into
  Zhandle* d = mapped(ZopDialog(forged));
  ZopShowXY(d, 10, 10);
  plat_test_pump();
  ZopDestroy(d);  // the record it was made with goes too (leak check)
  ZopDestroy(t);
}

}  // namespace
