// The tree control on the test surface: the node list and its ids, adding, deleting, states and
// marking with their callbacks, node images, rows in pixels, scrolling and navigation, and clicks,
// keys, renaming and drag and drop injected through the window.
#include "../toolkit/win/mapped_fixture.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <win32/testing_controls.h>

#include "led_text.h"
#include "zoptree.h"
#include "zoptreeint.h"

namespace {

std::vector<std::string> calls;
int selectionAnswer = ZOP_DEFAULT;
int refuseId = -100;  // SELECTION_CB answers -1 for this id
int branchAnswer = ZOP_DEFAULT;
int renameAnswer = ZOP_DEFAULT;

std::string join(const char* name, std::initializer_list<long> values, const char* text = nullptr) {
  std::string s = name;
  for (long v : values) s.append(" ").append(std::to_string(v));
  if (text) s.append(" '").append(text).append("'");
  return s;
}
int onSelection(Zhandle*, int id, int status) {
  calls.push_back(join("sel", {id, status}));
  return id == refuseId ? ZOP_IGNORE : selectionAnswer;
}
int onOpen(Zhandle*, int id) {
  calls.push_back(join("open", {id}));
  return branchAnswer;
}
int onClose(Zhandle*, int id) {
  calls.push_back(join("close", {id}));
  return branchAnswer;
}
int onExecute(Zhandle*, int id) {
  calls.push_back(join("exec", {id}));
  return ZOP_DEFAULT;
}
int onRenameNode(Zhandle*, int id, const char* name) {
  calls.push_back(join("renamenode", {id}, name));
  return ZOP_DEFAULT;
}
int onRename(Zhandle*, int id, const char* name) {
  calls.push_back(join("rename", {id}, name));
  return renameAnswer;
}
int onDrop(Zhandle*, int from, int to, int shift, int control) {
  calls.push_back(join("drop", {from, to, shift, control}));
  return ZOP_DEFAULT;
}
int onRight(Zhandle*, int id, const char*) {
  calls.push_back(join("right", {id}));
  return ZOP_DEFAULT;
}
int onKey(Zhandle*, int key) {
  calls.push_back(join("key", {key}));
  return key == 'q' ? ZOP_IGNORE : ZOP_DEFAULT;
}
// A selection callback that destroys the tree's dialog.
int destroyOnSelection(Zhandle* tree, int, int status) {
  if (status == 1) ZopDestroy(ZopGetDialog(tree));
  return ZOP_DEFAULT;
}
// A selection callback that deletes the node it is told about.
int deleteOnSelection(Zhandle* tree, int id, int status) {
  if (status == 1 && id > 0) {
    char name[32];
    std::snprintf(name, sizeof name, "DELNODE%d", id);
    ZopSetAttribute(tree, name, "SELECTED");
  }
  return ZOP_DEFAULT;
}

template <typename F>
Zcallback cb(F f) {
  return reinterpret_cast<Zcallback>(reinterpret_cast<void (*)()>(f));
}

const vekColor kGreyPixel = RGB(128, 128, 128);
const vekColor kWhitePixel = RGB(255, 255, 255);

class TreeTest : public MappedTest {
 protected:
  Zhandle* tree = nullptr;
  void SetUp() override {
    MappedTest::SetUp();
    zopTreeOpen();
    calls.clear();
    selectionAnswer = branchAnswer = renameAnswer = ZOP_DEFAULT;
    refuseId = -100;
    zopTreeCtrlMode = zopTreeShiftMode = 0;  // the modes are the process's
    ZopSetFunction("onsel", cb(onSelection));
    ZopSetFunction("onopen", cb(onOpen));
    ZopSetFunction("onclose", cb(onClose));
    ZopSetFunction("onexec", cb(onExecute));
    ZopSetFunction("onrenamenode", cb(onRenameNode));
    ZopSetFunction("onrename", cb(onRename));
    ZopSetFunction("ondrop", cb(onDrop));
    ZopSetFunction("onright", cb(onRight));
    ZopSetFunction("onkey", cb(onKey));
    ZopSetFunction("delonsel", cb(deleteOnSelection));
    ZopSetFunction("destroyonsel", cb(destroyOnSelection));
    tree = ZopTree();
    ASSERT_NE(tree, nullptr);
  }
  void TearDown() override {
    zopTreeClose();
    MappedTest::TearDown();
  }
  std::string get(const char* name) {
    const char* v = ZopGetAttribute(tree, name);
    return v ? v : "(null)";
  }
  void set(const char* name, const char* value) { ZopSetAttribute(tree, name, value); }
  // A mapped tree of 160x120 pixels without scroll bars (xmax 159, ymax 119).
  HWND show(const char* attributes = nullptr) {
    ZopSetAttributes(tree, "RASTERSIZE=160x120, SCROLLBAR=NO, BORDER=NO");
    if (attributes) ZopSetAttributes(tree, attributes);
    Zhandle* dialog = mapped(ZopDialog(tree));
    ZopShowXY(dialog, 10, 10);
    plat_test_pump();
    set("REDRAW", "YES");
    return hwnd(tree);
  }
  PlatPixels pixels() { return plat_test_window_pixels(hwnd(tree)); }
  // Registers "red16": a 16x16 image all in red.
  static void registerRed16() {
    unsigned char red[256];
    std::memset(red, 2, sizeof red);
    Zhandle* image = ZopImage(16, 16, red, sizeof red);
    ZopSetAttribute(image, "2", "255 0 0");
    ZopSetHandle("red16", image);
  }
  // Names of the nodes in list order with their depths: "name:depth".
  std::string outline() {
    std::string s;
    for (int id = 0;; ++id) {
      std::string depth = ZopTreeGetAttribute(tree, "DEPTH", id);
      if (depth == "-1") break;
      const char* name = ZopTreeGetAttribute(tree, "NAME", id);
      if (!s.empty()) s.append(" ");
      s.append(name && *name ? name : "-").append(":").append(depth);
    }
    return s;
  }
  // Client point of a row's part: rows count the shown nodes from 1 (the root).
  static int rowY(int row) { return 18 * row - 6; }
  static int imageX(int depth) { return depth * 20 + 10; }
  static int nameX(int depth) { return depth * 20 + 24; }
  static int boxX(int depth) { return depth * 20 - 9; }
  // Root 0, leaf b 1, branch x 2 with leaf y 3, leaf c 4.
  void sample() {
    set("ADDLEAF", "c");
    set("ADDBRANCH0", "x");
    set("ADDLEAF1", "y");
    set("ADDLEAF0", "b");
    ASSERT_EQ(outline(), "-:0 b:1 x:1 y:2 c:1");
  }
  void click(int x, int y) {
    plat_test_click_client(hwnd(tree), x, y);
    plat_test_pump();
  }
  void doubleClick(int x, int y) {
    POINT p = plat_test_client_to_screen(hwnd(tree), x, y);
    plat_test_double_click(p.x, p.y);
    plat_test_pump();
  }
  void key(int vk) {
    SetFocus(hwnd(tree));
    plat_test_key(vk);
    plat_test_pump();
  }
};

TEST_F(TreeTest, NewTreeHasTheMarkedRootAlone) {
  EXPECT_EQ(get("VALUE"), "0");
  EXPECT_EQ(get("KIND0"), "BRANCH");
  EXPECT_EQ(get("DEPTH0"), "0");
  EXPECT_EQ(get("STATE0"), "EXPANDED");
  EXPECT_EQ(get("MARKED0"), "YES");
  EXPECT_EQ(get("NAME0"), "");
  EXPECT_EQ(get("PARENT0"), "(null)");
  EXPECT_EQ(get("KIND1"), "(null)");
  EXPECT_EQ(get("DEPTH1"), "-1");
  EXPECT_EQ(get("STARTING"), "0");
}

TEST_F(TreeTest, AddedNodesFollowTheirReference) {
  set("ADDLEAF", "a");
  EXPECT_EQ(outline(), "-:0 a:1");
  set("ADDLEAF1", "b");
  set("ADDBRANCH0", "c");
  EXPECT_EQ(outline(), "-:0 c:1 a:1 b:1");
  EXPECT_EQ(get("KIND1"), "BRANCH");
  EXPECT_EQ(get("PARENT3"), "0");
  set("ADDBRANCH1", "d");
  set("ADDBRANCH1", "e");  // directly after the reference: before the first one
  EXPECT_EQ(outline(), "-:0 c:1 e:2 d:2 a:1 b:1");
  EXPECT_EQ(get("PARENT3"), "1");
  set("ADDLEAF99", "lost");
  set("ADDLEAF-1", "lost");
  EXPECT_EQ(outline(), "-:0 c:1 e:2 d:2 a:1 b:1");
  set("ADDEXPANDED", "NO");
  set("ADDBRANCH0", "f");
  EXPECT_EQ(get("STATE1"), "COLLAPSED");
  set("ADDEXPANDED", "maybe");
  set("ADDBRANCH0", "g");
  EXPECT_EQ(get("STATE1"), "COLLAPSED");
}

TEST_F(TreeTest, UserIntegersMoveWithTheirNodes) {
  set("ADDLEAF", "a");
  set("ADDLEAF1", "b");
  EXPECT_EQ(ZopTreeGetId(tree, 0), 0);
  EXPECT_EQ(ZopTreeSetUserId(tree, 2, 77), 1);
  EXPECT_EQ(ZopTreeSetUserId(tree, 1, 77), 1);
  EXPECT_EQ(ZopTreeSetUserId(tree, 3, 5), 0);
  EXPECT_EQ(ZopTreeGetId(tree, 77), 1);
  set("ADDLEAF0", "new");
  EXPECT_EQ(ZopTreeGetUserId(tree, 1), 0);
  EXPECT_EQ(ZopTreeGetUserId(tree, 2), 77);
  EXPECT_EQ(ZopTreeGetId(tree, 12345), -1);
  EXPECT_EQ(ZopTreeGetUserId(tree, -1), 0);
}

TEST_F(TreeTest, NodeAttributeFunctionsComposeBoundedNames) {
  set("ADDLEAF", "a");
  ZopTreeSetAttribute(tree, "NAME", 1, "b");
  EXPECT_STREQ(ZopTreeGetAttribute(tree, "NAME", 1), "b");
  ZopTreeSetfAttribute(tree, "COLOR", 1, "%d %d %d", 1, 2, 3);
  EXPECT_STREQ(ZopTreeGetAttribute(tree, "COLOR", 1), "1 2 3");
  EXPECT_EQ(ZopTreeGetInt(tree, "DEPTH", 1), 1);
  std::string longName(80, 'N');
  ZopTreeSetAttribute(tree, longName.c_str(), 1, "x");  // does not fit: addresses nothing
  EXPECT_EQ(ZopTreeGetAttribute(tree, longName.c_str(), 1), nullptr);
}

TEST_F(TreeTest, DeletingNodes) {
  struct Case {
    const char* name;
    const char* value;
    const char* current;
    const char* left;
    const char* currentAfter;
    const char* anchorAfter;  // a deleted current node takes the anchor along
  } cases[] = {
      {"DELNODE0", "SELECTED", "0", "-:0 b:1 x:1 y:2 c:1", "0", "0"},  // never the root
      {"DELNODE0", "CHILDREN", "3", "-:0", "0", "0"},
      {"DELNODE1", "SELECTED", "3", "-:0 x:1 y:2 c:1", "2", "0"},
      {"DELNODE2", "SELECTED", "3", "-:0 b:1 c:1", "1", "1"},  // a branch goes with its children
      {"DELNODE2", "CHILDREN", "3", "-:0 b:1 x:1 c:1", "2", "2"},
      {"DELNODE1", "CHILDREN", "1", "-:0 b:1 x:1 y:2 c:1", "1", "0"},  // a leaf has none
      {"DELNODE", "SELECTED", "4", "-:0 b:1 x:1 y:2", "3", "3"},       // the current node
      {"DELNODE", "ANYTHING", "4", "-:0 b:1 x:1 y:2 c:1", "4", "0"},
      {"DELNODE9", "SELECTED", "4", "-:0 b:1 x:1 y:2 c:1", "4", "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + "=" + c.value);
    ZopDestroy(tree);
    tree = ZopTree();
    sample();
    set("VALUE", c.current);
    set(c.name, c.value);
    EXPECT_EQ(outline(), c.left);
    EXPECT_EQ(get("VALUE"), c.currentAfter);
    EXPECT_EQ(get("STARTING"), c.anchorAfter);
  }
}

TEST_F(TreeTest, DeletingMarkedNodesKeepsTheRoot) {
  sample();
  set("MARKED1", "YES");
  set("MARKED4", "YES");
  set("MARKED0", "YES");
  set("DELNODE", "MARKED");
  EXPECT_EQ(outline(), "-:0 x:1 y:2");
  EXPECT_EQ(get("MARKED0"), "YES");
  set("MARKED1", "YES");  // a marked branch takes its unmarked children
  set("DELNODE", "MARKED");
  EXPECT_EQ(outline(), "-:0");
}

TEST_F(TreeTest, AnAnchorThatIsDeletedMovesToTheNodeBefore) {
  sample();
  set("STARTING", "1");
  set("VALUE", "4");
  EXPECT_EQ(get("STARTING"), "1");
  set("DELNODE1", "SELECTED");
  EXPECT_EQ(get("VALUE"), "3");
  EXPECT_EQ(get("STARTING"), "0");
  set("STARTING", "7");  // no such node: unchanged
  EXPECT_EQ(get("STARTING"), "0");
}

TEST_F(TreeTest, DeepChainsAreDeletedWithoutRecursion) {
  constexpr int kDepth = 60000;
  for (int id = 0; id < kDepth; ++id) ZopTreeSetAttribute(tree, "ADDBRANCH", id, "n");
  EXPECT_EQ(ZopTreeGetInt(tree, "DEPTH", kDepth), kDepth);
  set("VALUE", "LAST");
  set("DELNODE0", "CHILDREN");
  EXPECT_EQ(outline(), "-:0");
  EXPECT_EQ(get("VALUE"), "0");
}

TEST_F(TreeTest, BranchCallbacksDecideStates) {
  sample();
  ZopSetAttributes(tree, "BRANCHOPEN_CB=onopen, BRANCHCLOSE_CB=onclose");
  set("STATE2", "COLLAPSED");
  EXPECT_EQ(get("STATE2"), "COLLAPSED");
  set("STATE2", "COLLAPSED");  // already collapsed: no callback
  branchAnswer = ZOP_IGNORE;
  set("STATE2", "EXPANDED");
  EXPECT_EQ(get("STATE2"), "COLLAPSED");
  branchAnswer = 5;  // only -2 lets it change
  set("STATE2", "EXPANDED");
  EXPECT_EQ(get("STATE2"), "COLLAPSED");
  set("STATE1", "COLLAPSED");  // a leaf: no callback, the flag follows
  EXPECT_EQ(get("STATE1"), "COLLAPSED");
  set("STATE2", "OPEN");
  EXPECT_EQ(calls, (std::vector<std::string>{"close 2", "open 2", "open 2"}));
}

TEST_F(TreeTest, CollapsedBranchesHideTheirRunFromNavigation) {
  sample();
  set("VALUE", "2");
  set("STATE2", "COLLAPSED");
  set("VALUE", "NEXT");  // y is hidden: c is next
  EXPECT_EQ(get("VALUE"), "4");
  set("STATE0", "COLLAPSED");
  set("VALUE", "0");
  set("VALUE", "NEXT");  // nothing shown after the root
  EXPECT_EQ(get("VALUE"), "0");
  set("STATE0", "EXPANDED");
  set("VALUE", "NEXT");
  EXPECT_EQ(get("VALUE"), "1");
  set("VALUE", "LAST");  // the last node, shown or not
  EXPECT_EQ(get("VALUE"), "4");
  set("VALUE", "PREVIOUS");
  EXPECT_EQ(get("VALUE"), "2");  // y stays hidden under x
  set("VALUE", "ROOT");
  set("VALUE", "PREVIOUS");
  EXPECT_EQ(get("VALUE"), "0");
  set("VALUE", "9");
  EXPECT_EQ(get("VALUE"), "0");
}

TEST_F(TreeTest, ValueSelectsTheNodeAloneAndMarkingKeywords) {
  sample();
  set("SELECTION_CB", "onsel");
  set("VALUE", "2");
  EXPECT_EQ(get("MARKED0"), "NO");
  EXPECT_EQ(get("MARKED2"), "YES");
  EXPECT_EQ(calls, (std::vector<std::string>{"sel 2 1"}));  // the clearing is silent
  calls.clear();
  refuseId = 3;
  set("VALUE", "MARKALL");  // keywords of the attribute run without callbacks
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(get("MARKED3"), "YES");
  EXPECT_TRUE(calls.empty());
  set("VALUE", "INVERT1");
  EXPECT_EQ(get("MARKED1"), "NO");
  EXPECT_EQ(get("MARKED2"), "YES");
  set("MARKED3", "NO");
  set("MARKED3", "SOMETIMES");
  EXPECT_EQ(get("MARKED3"), "NO");
  EXPECT_EQ(ZopGetAttribute(tree, "MARKED9"), nullptr);
}

TEST_F(TreeTest, BlockMarkingAsksForEachUnmarkedNode) {
  sample();
  set("SELECTION_CB", "onsel");
  set("STARTING", "4");
  set("VALUE", "1");  // marks 1
  calls.clear();
  refuseId = 3;
  set("VALUE", "BLOCK");
  // "VALUE" clears the marks first, silently: the block asks for node 1 again.
  EXPECT_EQ(calls, (std::vector<std::string>{"sel 1 1", "sel 2 1", "sel 3 1", "sel 4 1"}));
  EXPECT_EQ(get("MARKED2"), "YES");
  EXPECT_EQ(get("MARKED3"), "NO");
  EXPECT_EQ(get("MARKED4"), "YES");
  EXPECT_EQ(get("MARKED0"), "NO");
}

TEST_F(TreeTest, ColoursKeepTheLowBitsAndDefaultMissingParts) {
  set("ADDLEAF", "a");
  struct { const char* in; const char* out; } cases[] = {
      {"255 0 0", "255 0 0"}, {"256 0 0", "0 0 0"}, {"7", "7 0 0"}, {"1 2", "1 2 0"},
      {"-1 300 12", "255 44 12"}, {"junk", "0 0 0"}};
  for (const auto& c : cases) {
    set("COLOR1", c.in);
    EXPECT_EQ(get("COLOR1"), c.out) << c.in;
  }
  EXPECT_EQ(ZopGetAttribute(tree, "COLOR5"), nullptr);
}

TEST_F(TreeTest, HugeAndNegativeDepthsAreKeptAndDrawn) {
  show();
  sample();
  set("DEPTH1", "2000000000");
  set("DEPTH3", "-2000000000");
  set("DEPTH4", "99999999999999999999");
  EXPECT_EQ(get("DEPTH1"), "2000000000");
  EXPECT_EQ(get("DEPTH4"), "2147483647");
  set("REDRAW", "YES");
  set("VALUE", "LAST");
  set("REDRAW", "YES");
  ZopSetAttribute(tree, "DX", "0");
  ZopSetAttribute(tree, "DY", "-3");
  ZopSetAttribute(tree, "POSX", "1e300");
  ZopSetAttribute(tree, "POSY", "nan");
  set("REDRAW", "YES");
  set("VALUE", "PGDN");
  set("VALUE", "PGUP");
  EXPECT_EQ(get("DEPTH1"), "2000000000");
  ZopSetAttribute(tree, "DY", "1e-310");  // an endless quotient
  ZopSetAttribute(tree, "POSY", "1");
  set("REDRAW", "YES");
  click(10, 10);
}

TEST_F(TreeTest, AOnePixelTreeDrawsAndTakesClicks) {
  show("RASTERSIZE=1x1");
  sample();
  ZopSetAttribute(tree, "DY", "1e-310");
  ZopSetAttribute(tree, "POSY", "0.5");
  set("REDRAW", "YES");
  click(0, 0);
  set("VALUE", "NEXT");
  set("VALUE", "PGDN");
  EXPECT_EQ(get("DEPTH1"), "1");
}

TEST_F(TreeTest, KeyCallbackOfTheApplicationIsKeptAside) {
  set("K_ANY", "onkey");
  EXPECT_EQ(get("K_ANY"), "zop_tree_key");
  EXPECT_EQ(get("ZOP_TREE_APP_K_ANY"), "onkey");
}

TEST_F(TreeTest, TheTreesOwnKeyHandlerAsTheApplicationsIsNotCalledAgain) {
  show("K_ANY=zop_tree_key");
  sample();
  key(VK_DOWN);
  EXPECT_EQ(get("VALUE"), "1");
}

TEST_F(TreeTest, NaturalSizeWithoutScrollBars) {
  set("SCROLLBAR", "NO");
  zopMethodSetNaturalSize(tree);
  EXPECT_EQ(tree->naturalWidth, 400);
  EXPECT_EQ(tree->naturalHeight, 200);
  set("SCROLLBAR", "VERTICAL");
  zopMethodSetNaturalSize(tree);
  EXPECT_EQ(tree->naturalWidth, 400 + GetSystemMetrics(SM_CXVSCROLL));
  EXPECT_EQ(tree->naturalHeight, 200);
}

TEST_F(TreeTest, InternalCallbacksIgnoreOtherElements) {
  Zhandle* canvas = ZopCanvas("zop_tree_repaint");
  ZopSetAttribute(canvas, "TREE_DATA", "forged");
  typedef int (*Button)(Zhandle*, int, int, int, int, const char*);
  auto button = reinterpret_cast<Button>(reinterpret_cast<void (*)()>(ZopGetFunction("zop_tree_button")));
  EXPECT_EQ(button(canvas, '1', 0, 5, 5, "  1   "), ZOP_DEFAULT);
  typedef int (*Key)(Zhandle*, int);
  auto keycb = reinterpret_cast<Key>(reinterpret_cast<void (*)()>(ZopGetFunction("zop_tree_key")));
  EXPECT_EQ(keycb(canvas, 336), ZOP_DEFAULT);
  auto killfocus = reinterpret_cast<Key>(reinterpret_cast<void (*)()>(ZopGetFunction("zop_tree_text_killfocus")));
  EXPECT_EQ(killfocus(canvas, 0), ZOP_DEFAULT);
  Zhandle* dialog = mapped(ZopDialog(canvas));
  ZopShowXY(dialog, 10, 10);
  plat_test_pump();
  ZopDestroy(dialog);
}

// Window rows count from the top; the tree draws upwards from the canvas bottom (ymax 119).
TEST_F(TreeTest, RowsInPixels) {
  show();
  sample();
  set("COLOR4", "255 0 0");
  set("MARKED4", "YES");
  set("REDRAW", "YES");
  PlatPixels p = pixels();
  ASSERT_EQ(p.width, 160);
  ASSERT_EQ(p.height, 120);
  // The root: the expanded image, marked (blue outline), at x 2, rows 3..18; the focus mark around
  // it (no name), dotted from x 1: grey first at the bottom, white first at the top.
  EXPECT_EQ(p.at(2, 9), RGB(0, 0, 255));
  EXPECT_EQ(p.at(2, 16), kWhitePixel);
  EXPECT_EQ(p.at(1, 19), kGreyPixel);
  EXPECT_EQ(p.at(2, 19), kWhitePixel);
  EXPECT_EQ(p.at(1, 2), kWhitePixel);
  EXPECT_EQ(p.at(2, 2), kGreyPixel);
  // Leaf b at depth 1: its image's light centre, its dotted link from x 9 to 20 on row 29.
  EXPECT_EQ(p.at(29, 28), RGB(222, 222, 222));
  EXPECT_EQ(p.at(9, 29), kGreyPixel);
  EXPECT_EQ(p.at(10, 29), kWhitePixel);
  EXPECT_EQ(p.at(19, 29), kGreyPixel);
  EXPECT_EQ(p.at(21, 29), kWhitePixel);
  // Branch x with a child: the minus box at x 5..13, rows 43..51.
  EXPECT_EQ(p.at(9, 47), RGB(0, 0, 0));
  EXPECT_EQ(p.at(9, 49), kWhitePixel);
  EXPECT_EQ(p.at(5, 51), RGB(136, 136, 136));
  EXPECT_EQ(p.at(6, 51), RGB(119, 119, 119));
  // Marked leaf c: its name on a box of its colour; its image tinted blue but its background.
  EXPECT_EQ(p.at(39, 89), RGB(255, 0, 0));
  EXPECT_EQ(p.at(29, 82), RGB(222, 222, 255));
  EXPECT_EQ(p.at(23, 82), kWhitePixel);
  set("STATE2", "COLLAPSED");
  set("REDRAW", "YES");
  EXPECT_EQ(pixels().at(9, 49), RGB(0, 0, 0));  // the plus box
  set("DELNODE2", "CHILDREN");
  set("REDRAW", "YES");
  p = pixels();
  EXPECT_EQ(p.at(9, 47), kWhitePixel);  // no children: the empty box
  EXPECT_EQ(p.at(5, 51), RGB(136, 136, 136));
}

TEST_F(TreeTest, NodeImagesComeFromRegisteredSixteenBySixteenImages) {
  show();
  set("ADDLEAF", "a");
  registerRed16();
  set("IMAGE1", "red16");
  set("REDRAW", "YES");
  EXPECT_EQ(pixels().at(29, 28), RGB(255, 0, 0));
  EXPECT_EQ(ZopGetAttribute(tree, "IMAGE1"), nullptr);
  // A 16x24 image, and a 2x2 one whose size texts claim 16: both leave the image as it was.
  unsigned char tall[16 * 24] = {};
  Zhandle* wrong = ZopImage(16, 24, tall, sizeof tall);
  ZopSetHandle("tall", wrong);
  set("IMAGE1", "tall");
  unsigned char small[4] = {0, 0, 0, 0};
  Zhandle* liar = ZopImage(2, 2, small, sizeof small);
  ZopSetAttribute(liar, "WIDTH", "16");
  ZopSetAttribute(liar, "HEIGHT", "16");
  ZopSetHandle("liar", liar);
  set("IMAGE1", "liar");
  set("IMAGE1", "nothing-by-that-name");
  set("REDRAW", "YES");
  EXPECT_EQ(pixels().at(29, 28), RGB(255, 0, 0));
  set("IMAGELEAF", "red16");  // the tree's default for leaves
  set("ADDLEAF1", "b");
  set("REDRAW", "YES");
  EXPECT_EQ(pixels().at(29, 46), RGB(255, 0, 0));
  EXPECT_EQ(get("IMAGELEAF"), "red16");
}

// Indices without a colour show as the toolkit draws them elsewhere: the standard colours for
// 0 to 15, black above.
TEST_F(TreeTest, UnsetImageColoursShowTheStandardColours) {
  show();
  set("ADDLEAF", "a");
  struct Case {
    unsigned char index;
    COLORREF shown;
  } cases[] = {{12, RGB(0, 0, 255)}, {7, RGB(192, 192, 192)}, {20, RGB(0, 0, 0)}};
  for (const Case& c : cases) {
    unsigned char pixels16[256];
    std::memset(pixels16, c.index, sizeof pixels16);
    Zhandle* image = ZopImage(16, 16, pixels16, sizeof pixels16);
    const std::string name = "plain" + std::to_string(c.index);
    ZopSetHandle(name.c_str(), image);
    set("IMAGE1", name.c_str());
    set("REDRAW", "YES");
    EXPECT_EQ(pixels().at(29, 28), c.shown) << int(c.index);
  }
}

TEST_F(TreeTest, ScrollFractions) {
  show("RASTERSIZE=160x91");  // ymax 90: a page of 5 rows
  for (int i = 0; i < 9; ++i) set("ADDLEAF", "n");
  set("REDRAW", "YES");
  EXPECT_EQ(get("DY"), "0.485437");  // 5 / 10.3
  set("DELNODE0", "CHILDREN");
  ZopSetAttribute(tree, "POSY", "0.5");
  set("REDRAW", "YES");
  EXPECT_EQ(get("DY"), "1.000000");
  EXPECT_EQ(get("POSY"), "0");
}

TEST_F(TreeTest, NavigationScrollsTheCurrentRowIntoView) {
  show("RASTERSIZE=160x91");
  for (int i = 0; i < 19; ++i) set("ADDLEAF", "n");
  set("REDRAW", "YES");
  set("VALUE", "LAST");
  EXPECT_EQ(get("VALUE"), "19");
  double posy = std::atof(get("POSY").c_str()), dy = std::atof(get("DY").c_str());
  EXPECT_NEAR(posy, 1 - dy, 1e-6);
  set("VALUE", "ROOT");
  EXPECT_EQ(get("POSY"), "0.0");
  set("VALUE", "PGDN");
  EXPECT_EQ(get("VALUE"), "5");
  set("VALUE", "PGUP");
  EXPECT_EQ(get("VALUE"), "0");
  set("VALUE", "NEXT");
  EXPECT_EQ(get("VALUE"), "1");
  EXPECT_EQ(get("MARKED1"), "YES");
  EXPECT_EQ(get("MARKED0"), "NO");
}

// Every move draws what a full repaint draws: moves that keep the view, scroll it by a row or
// jump, with marks, colours, an image, nameless and collapsed nodes in the rows changed.
TEST_F(TreeTest, MovesDrawWhatTheFullRepaintDraws) {
  show("RASTERSIZE=160x91");
  for (int b = 0; b < 3; ++b) {
    set("ADDBRANCH0", "branch with a long name");
    for (int l = 0; l < 5; ++l) set("ADDLEAF1", l == 2 ? "" : "leaf");
    set("ADDBRANCH1", "sub");
    set("ADDLEAF2", "deep");
  }
  registerRed16();
  set("IMAGE3", "red16");
  set("COLOR4", "0 0 255");
  set("STATE17", "COLLAPSED");
  const std::vector<std::pair<const char*, int>> steps = {
      {"NEXT", 9}, {"INVERT4", 1}, {"NEXT", 3},     {"PREVIOUS", 14}, {"NEXT", 12},
      {"LAST", 1}, {"PREVIOUS", 4}, {"ROOT", 1},    {"PGDN", 1},      {"NEXT", 2},
      {"PGUP", 1}, {"NEXT", 1},     {"INVERT1", 1}, {"PREVIOUS", 2}};
  auto run = [&](bool incremental) {
    zopTreeIncremental = incremental;
    set("VALUE", "ROOT");
    set("REDRAW", "YES");
    std::vector<PlatPixels> shown;
    for (auto [value, times] : steps)
      for (int i = 0; i < times; ++i) {
        set("VALUE", value);
        shown.push_back(pixels());
      }
    zopTreeIncremental = true;
    return shown;
  };
  std::vector<PlatPixels> moved = run(true), full = run(false);
  ASSERT_EQ(moved.size(), full.size());
  for (size_t i = 0; i < moved.size(); ++i) {
    ASSERT_EQ(moved[i].width, full[i].width);
    size_t differ = 0;
    for (size_t k = 0; k < moved[i].px.size(); ++k) differ += moved[i].px[k] != full[i].px[k];
    EXPECT_EQ(differ, 0u) << "pixels differ after move " << i;
  }
}

// A move within the view copies what did not change: a pixel drawn into the buffer away from the
// two rows stays until the next full repaint.
TEST_F(TreeTest, AMoveRedrawsOnlyTheRowsThatChanged) {
  show();
  for (int i = 0; i < 4; ++i) set("ADDLEAF", "n");
  set("REDRAW", "YES");
  TreeData* d = zopTreeOf(tree);
  ASSERT_NE(d, nullptr);
  vekCanvas* active = vekActiveCanvas();
  ASSERT_EQ(vekActivate(d->buffer), VEK_OK);
  vekPixel(100, 10, vekEncodeColor(255, 0, 0));  // the fifth row, bottom left up
  if (active) vekActivate(active);
  else vekActivate(nullptr);
  set("VALUE", "NEXT");
  EXPECT_EQ(get("VALUE"), "1");
  EXPECT_EQ(pixels().at(100, 109), RGB(255, 0, 0));
  set("REDRAW", "YES");
  EXPECT_EQ(pixels().at(100, 109), kWhitePixel);
}

TEST_F(TreeTest, ClicksSelectMarkAndToggle) {
  show("SELECTION_CB=onsel, BRANCHCLOSE_CB=onclose, CTRL=YES, SHIFT=YES");
  sample();
  set("REDRAW", "YES");
  click(nameX(1), rowY(2));  // the name of b
  EXPECT_EQ(calls, (std::vector<std::string>{"sel 0 0", "sel 1 1"}));
  EXPECT_EQ(get("VALUE"), "1");
  EXPECT_EQ(get("STARTING"), "1");
  calls.clear();
  plat_test_key_down(VK_CONTROL);
  click(imageX(1), rowY(5));  // control: c's mark flips, the others stay
  plat_test_key_up(VK_CONTROL);
  EXPECT_EQ(calls, (std::vector<std::string>{"sel 4 1"}));
  EXPECT_EQ(get("MARKED1"), "YES");
  EXPECT_EQ(get("MARKED4"), "YES");
  calls.clear();
  click(boxX(1), rowY(3));  // the box of x: collapses it, nothing else changes
  EXPECT_EQ(calls, (std::vector<std::string>{"close 2"}));
  EXPECT_EQ(get("STATE2"), "COLLAPSED");
  EXPECT_EQ(get("VALUE"), "4");
  EXPECT_EQ(get("MARKED1"), "YES");
  calls.clear();
  click(nameX(0) + 100, rowY(1));  // empty space: a plain click clears the marks
  EXPECT_EQ(get("MARKED1"), "NO");
  EXPECT_EQ(get("MARKED4"), "NO");
  click(imageX(1), rowY(2));       // b, the anchor
  plat_test_key_down(VK_SHIFT);
  click(nameX(1), rowY(4));  // c, now on row 4: the block from b
  plat_test_key_up(VK_SHIFT);
  for (const char* marked : {"MARKED1", "MARKED2", "MARKED3", "MARKED4"})
    EXPECT_EQ(get(marked), "YES") << marked;  // hidden y included
  EXPECT_EQ(get("MARKED0"), "NO");
  EXPECT_EQ(get("STARTING"), "1");
}

TEST_F(TreeTest, CollapsingTheCurrentNodesBranchMovesItUp) {
  show();
  sample();
  set("VALUE", "3");
  set("REDRAW", "YES");
  click(boxX(1), rowY(3));
  EXPECT_EQ(get("VALUE"), "2");
  EXPECT_EQ(get("MARKED2"), "YES");
}

TEST_F(TreeTest, DoubleClicksAndTheRightButton) {
  show("EXECUTELEAF_CB=onexec, RENAMENODE_CB=onrenamenode, RIGHTCLICK_CB=onright");
  sample();
  set("REDRAW", "YES");
  doubleClick(imageX(1), rowY(5));
  EXPECT_EQ(get("VALUE"), "4");
  EXPECT_NE(std::find(calls.begin(), calls.end(), "exec 4"), calls.end());
  calls.clear();
  doubleClick(nameX(1), rowY(2));
  EXPECT_NE(std::find(calls.begin(), calls.end(), "renamenode 1 'b'"), calls.end());
  calls.clear();
  HWND w = hwnd(tree);
  POINT at = plat_test_client_to_screen(w, 150, 110);
  plat_test_mouse_down(1, at.x, at.y);
  plat_test_mouse_up(1, at.x, at.y);
  plat_test_pump();
  EXPECT_EQ(calls, (std::vector<std::string>{"right 1"}));  // nothing there: the current node
  calls.clear();
  at = plat_test_client_to_screen(w, imageX(1), rowY(3));
  plat_test_mouse_down(1, at.x, at.y);
  plat_test_mouse_up(1, at.x, at.y);
  plat_test_pump();
  EXPECT_EQ(calls, (std::vector<std::string>{"right 2"}));
}

TEST_F(TreeTest, KeysMoveAndMark) {
  show("SELECTION_CB=onsel, SHIFT=YES");
  sample();
  set("REDRAW", "YES");
  key(VK_DOWN);
  EXPECT_EQ(get("VALUE"), "1");
  EXPECT_EQ(get("STARTING"), "1");
  EXPECT_EQ(get("MARKED0"), "NO");
  plat_test_key_down(VK_SHIFT);
  key(VK_DOWN);  // shift: the next node joins the marks, the anchor stays
  plat_test_key_up(VK_SHIFT);
  EXPECT_EQ(get("VALUE"), "2");
  EXPECT_EQ(get("MARKED1"), "YES");
  EXPECT_EQ(get("MARKED2"), "YES");
  EXPECT_EQ(get("STARTING"), "1");
  key(VK_LEFT);
  EXPECT_EQ(get("STATE2"), "COLLAPSED");
  key(VK_RETURN);
  EXPECT_EQ(get("STATE2"), "EXPANDED");
  key(VK_END);
  EXPECT_EQ(get("VALUE"), "4");
  key(VK_HOME);
  EXPECT_EQ(get("VALUE"), "0");
  calls.clear();
  plat_test_key_down(VK_CONTROL);
  key(VK_SPACE);  // CTRL is not "YES": nothing
  plat_test_key_up(VK_CONTROL);
  EXPECT_TRUE(calls.empty());
  TreeData* d = zopTreeOf(tree);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(zopTreeKey(d, TREE_K_cSP), ZOP_IGNORE);
  EXPECT_EQ(zopTreeKey(d, TREE_K_F1), ZOP_CONTINUE);
}

TEST_F(TreeTest, TheApplicationSeesKeysFirst) {
  show("K_ANY=onkey");
  sample();
  key('Q');  // 'q' is ignored by the application
  key(VK_DOWN);
  EXPECT_EQ(get("VALUE"), "1");
  EXPECT_EQ(calls, (std::vector<std::string>{"key 113", "key 336"}));
}

TEST_F(TreeTest, RenamingInPlace) {
  show("SHOWRENAME=1, RENAME_CB=onrename");
  sample();
  set("VALUE", "1");
  set("REDRAW", "YES");
  key(VK_F2);
  Zhandle* text = ZopGetFirstChild(tree);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(std::string(ZopGetAttribute(text, "VISIBLE")), "YES");
  EXPECT_STREQ(ZopGetAttribute(text, "VALUE"), "b");
  plat_test_key(VK_END);
  plat_test_type("ee\n");
  plat_test_pump();
  EXPECT_EQ(calls, (std::vector<std::string>{"rename 1 'bee'"}));
  EXPECT_EQ(get("NAME1"), "bee");
  EXPECT_EQ(std::string(ZopGetAttribute(text, "VISIBLE")), "NO");
  calls.clear();
  key(VK_F2);
  plat_test_type("zz");
  plat_test_key(VK_ESCAPE);
  plat_test_pump();
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(get("NAME1"), "bee");
  EXPECT_EQ(std::string(ZopGetAttribute(text, "VISIBLE")), "NO");
  // A refusing callback leaves the name; a press in the tree confirms an open box.
  renameAnswer = ZOP_IGNORE;
  key(VK_F2);
  plat_test_type("x\n");
  plat_test_pump();
  EXPECT_EQ(get("NAME1"), "bee");
  renameAnswer = ZOP_DEFAULT;
  key(VK_F2);
  plat_test_key(VK_END);
  plat_test_type("s");
  click(150, 110);
  EXPECT_EQ(get("NAME1"), "bees");
}

TEST_F(TreeTest, DestroyingTheTreeWhileRenaming) {
  show("SHOWRENAME=1, RENAME_CB=onrename");
  sample();
  set("VALUE", "1");
  set("REDRAW", "YES");
  key(VK_F2);
  ZopDestroy(ZopGetDialog(tree));
  plat_test_pump();
  EXPECT_TRUE(calls.empty());
  tree = nullptr;
}

TEST_F(TreeTest, DraggingANameOntoAnother) {
  show("SHOWDRAGDROP=YES, DRAGDROP_CB=ondrop");
  sample();
  set("REDRAW", "YES");
  HWND w = hwnd(tree);
  auto drag = [&](int x1, int y1, int x2, int y2) {
    SCOPED_TRACE(std::to_string(x1) + "," + std::to_string(y1) + " to " + std::to_string(x2) + "," + std::to_string(y2));
    POINT a = plat_test_client_to_screen(w, x1, y1), b = plat_test_client_to_screen(w, x2, y2);
    plat_test_advance_clock(2000);  // two drags from one place are no double click
    plat_test_mouse_down(0, a.x, a.y);
    plat_test_pump();
    plat_test_mouse_move(b.x, b.y);
    plat_test_pump();
    EXPECT_EQ(std::string(ZopGetAttribute(tree, "CURSOR")), "treeDragCursor");
    plat_test_mouse_up(0, b.x, b.y);
    plat_test_pump();
    EXPECT_EQ(std::string(ZopGetAttribute(tree, "CURSOR")), "ARROW");
  };
  drag(nameX(1), rowY(2), nameX(1), rowY(5));
  EXPECT_EQ(calls, (std::vector<std::string>{"drop 1 4 0 0"}));
  EXPECT_EQ(get("VALUE"), "4");  // the release clicks where it dropped
  calls.clear();
  drag(nameX(1), rowY(2), nameX(1) + 2, rowY(2));  // onto itself: no drop
  EXPECT_TRUE(calls.empty());
}

TEST_F(TreeTest, ACallbackThatDeletesTheClickedNode) {
  show("SELECTION_CB=delonsel");
  sample();
  set("REDRAW", "YES");
  click(nameX(1), rowY(5));
  EXPECT_EQ(outline(), "-:0 b:1 x:1 y:2");
  EXPECT_EQ(get("VALUE"), "3");
}

TEST_F(TreeTest, TheScrollBarMovesTheRows) {
  ZopSetAttributes(tree, "RASTERSIZE=160x120, BORDER=NO");
  Zhandle* dialog = mapped(ZopDialog(tree));
  ZopShowXY(dialog, 10, 10);
  plat_test_pump();
  for (int i = 0; i < 29; ++i) set("ADDLEAF", "n");
  set("REDRAW", "YES");
  double dy = std::atof(get("DY").c_str());
  ASSERT_GT(dy, 0.1);
  ASSERT_LT(dy, 0.3);
  // The root's focus mark is on the first row before the scroll, not after a page down.
  auto rootMarkShown = [&] { return pixels().at(1, 19) == kGreyPixel; };
  EXPECT_TRUE(rootMarkShown());
  ASSERT_TRUE(plat_test_scroll_page(hwnd(tree), SB_VERT, 1));
  plat_test_pump();
  EXPECT_GT(std::atof(get("POSY").c_str()), 0.1);
  EXPECT_FALSE(rootMarkShown());
  ASSERT_TRUE(plat_test_scroll_page(hwnd(tree), SB_VERT, -1));
  plat_test_pump();
  EXPECT_TRUE(rootMarkShown());
}

TEST_F(TreeTest, ControlSpaceFlipsTheCurrentMarkWhenAllowed) {
  show("CTRL=YES");
  sample();
  set("VALUE", "2");
  set("REDRAW", "YES");
  plat_test_key_down(VK_CONTROL);
  key(VK_SPACE);
  plat_test_key_up(VK_CONTROL);
  EXPECT_EQ(get("MARKED2"), "NO");
  EXPECT_EQ(get("STARTING"), "2");
}

TEST_F(TreeTest, HiddenNodesAreNotHit) {
  show("SELECTION_CB=onsel");
  sample();
  set("NAME2", "");  // x without a name: nothing of its row reaches y's place
  set("STATE2", "COLLAPSED");
  set("REDRAW", "YES");
  calls.clear();
  click(imageX(2), rowY(3));  // where y's image would be, right of the collapsed x
  EXPECT_EQ(get("MARKED3"), "NO");
  EXPECT_EQ(get("VALUE"), "0");
  EXPECT_EQ(calls, (std::vector<std::string>{"sel 0 0"}));  // a click on nothing clears
}

TEST_F(TreeTest, AForgedRecordFromADescriptionFileIsIgnored) {
  EXPECT_EQ(loadLedText("forged = tree[TREE_DATA=x, ADDLEAF=a]()\n"), "");
  Zhandle* forged = ZopGetHandle("forged");
  ASSERT_NE(forged, nullptr);
  EXPECT_STREQ(ZopGetAttribute(forged, "NAME1"), "a");
  ZopSetAttribute(forged, "TREE_DATA", "y");
  EXPECT_STREQ(ZopGetAttribute(forged, "KIND1"), "LEAF");
  ZopDestroy(forged);  // frees the record it was made with
}

TEST_F(TreeTest, ACallbackThatDestroysTheTree) {
  for (int how = 0; how < 3; ++how) {
    SCOPED_TRACE(how);
    if (!tree) tree = ZopTree();
    show("SELECTION_CB=destroyonsel");
    sample();
    set("REDRAW", "YES");  // leaves the tree's buffer the active drawing canvas
    HWND w = hwnd(tree);
    if (how == 0) {
      click(nameX(1), rowY(2));
    } else if (how == 1) {
      SetFocus(w);
      plat_test_key(VK_DOWN);
      plat_test_pump();
    } else {
      set("SELECTION_CB", "");
      set("STATE2", "COLLAPSED");
      set("VALUE", "3");  // y: hidden, the repaint moves up and asks
      set("SELECTION_CB", "destroyonsel");
      set("REDRAW", "YES");
    }
    EXPECT_FALSE(IsWindow(w));
    tree = nullptr;
    vekActivate(nullptr);
  }
}

}  // namespace
