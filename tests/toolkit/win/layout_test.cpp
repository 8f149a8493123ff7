// Layout: size attributes, decorations, the three passes by class and moving native windows.
#include "win_fixture.h"

namespace {

// Builds element trees, runs the layout over them and compares the numbers it leaves in the
// elements. The natural size pass works out what an element needs, the current size pass hands out
// the available room and the position pass sets x and y; each builds on what the one before
// stored, so their order is fixed. zopLayoutCompute lays out a whole dialog and zopwinApplyLayout
// then moves the native windows, while tests of a single box call the passes by hand. Many
// expected values are written in terms of the measured character size instead of fixed pixels.
class LayoutTest : public DriverTest {
 protected:
  int cw = 0, ch = 0;
  void SetUp() override {
    DriverTest::SetUp();
    // A zero size would turn the expectations built from cw and ch into comparisons with zero, so
    // the asserts stop the test at once.
    zopwinGetCharSize(nullptr, &cw, &ch);
    ASSERT_GT(cw, 0);
    ASSERT_GT(ch, 0);
  }
  int textWidth(const char* text) {
    int w = 0;
    zopwinGetTextWidth(nullptr, text, &w);
    return w;
  }
  // A dialog of a fixed client size around the child, laid out.
  Zhandle* laidOut(Zhandle* child, const char* rastersize) {
    Zhandle* dialog = ZopDialog(child);
    ZopSetAttribute(dialog, "RASTERSIZE", rastersize);
    EXPECT_EQ(zopLayoutCompute(dialog), 0);
    return dialog;
  }
};

TEST_F(LayoutTest, SizeAttributeUnits) {
  // The bits are 1 for a given width and 2 for a given height. SIZE counts in quarters of a
  // character's width and eighths of its height: with an 8 x 16 character, 60x10 is 60 * 8 / 4 =
  // 120 by 10 * 16 / 8 = 20 pixels.
  struct Case {
    const char* name;
    const char* value;
    int bits, w, h;
  };
  Zhandle* canvas = ZopCanvas(nullptr);
  const Case cases[] = {
      {"RASTERSIZE", "100x50", 3, 100, 50},
      {"RASTERSIZE", "100", 1, 100, 0},
      {"RASTERSIZE", "x20", 2, 0, 20},
      {"RASTERSIZE", "axb", 0, 0, 0},
      {"SIZE", "60x10", 3, 60 * cw / 4, 10 * ch / 8},
      {"SIZE", "80x", 1, 80 * cw / 4, 0},
  };
  for (const Case& c : cases) {
    // Both are cleared, since a RASTERSIZE left from the case before would win over SIZE.
    ZopSetAttribute(canvas, "RASTERSIZE", nullptr);
    ZopSetAttribute(canvas, "SIZE", nullptr);
    ZopSetAttribute(canvas, c.name, c.value);
    // Start values that no case expects, so a missing dimension is seen to be set to 0 and not
    // just left alone.
    int w = -7, h = -7;
    EXPECT_EQ(zopGetSizeAttribute(canvas, &w, &h), c.bits) << c.value;
    EXPECT_EQ(w, c.w) << c.value;
    EXPECT_EQ(h, c.h) << c.value;
  }
  // RASTERSIZE wins over SIZE; neither gives 0.
  ZopSetAttribute(canvas, "SIZE", "4x4");
  ZopSetAttribute(canvas, "RASTERSIZE", "9x9");
  int w = 0, h = 0;
  zopGetSizeAttribute(canvas, &w, &h);
  EXPECT_EQ(w, 9);
  ZopSetAttribute(canvas, "RASTERSIZE", nullptr);
  ZopSetAttribute(canvas, "SIZE", nullptr);
  EXPECT_EQ(zopGetSizeAttribute(canvas, &w, &h), 0);
  EXPECT_EQ(zopGetSizeAttribute(nullptr, &w, &h), 0);
}

// Sizes, margins and gaps from scripts or LED files can be absurd; the layout clamps what it
// reads (to 2^20 pixels) so that none of its sums overflows.
TEST_F(LayoutTest, HugeSizesAreClampedBeforeTheyAreAdded) {
  Zhandle* a = ZopCanvas(nullptr);
  ZopSetAttribute(a, "RASTERSIZE", "99999999999x-99999999999");
  int w = 0, h = 0;
  EXPECT_EQ(zopGetSizeAttribute(a, &w, &h), 3);
  EXPECT_EQ(w, 1 << 20);
  EXPECT_EQ(h, -(1 << 20));
  Zhandle* b = ZopCanvas(nullptr);
  ZopSetAttribute(b, "SIZE", "2147483647x2147483647");
  EXPECT_EQ(zopGetSizeAttribute(b, &w, &h), 3);
  EXPECT_EQ(w, 1 << 20);
  Zhandle* box = ZopVbox(a, b, nullptr);
  ZopSetAttribute(box, "MARGIN", "2147483647x2147483647");
  ZopSetAttribute(box, "GAP", "2147483647");
  Zhandle* dialog = laidOut(box, "2147483647x2147483647");
  // One child and two margins of at most 2^20 each make 3 * 2^20, within the limit. Unclamped, the
  // two margins alone would overflow an int.
  EXPECT_LE(box->naturalWidth, 4 << 20);
  EXPECT_LE(box->naturalHeight, 8 << 20);
  ZopDestroy(dialog);
}

TEST_F(LayoutTest, ScreenKeywordsLeaveRoomForTheFrame) {
  Zhandle* dialog = ZopDialog(nullptr);
  ZopSetAttribute(dialog, "SIZE", "QUARTERxhalf");
  int w = 0, h = 0;
  EXPECT_EQ(zopGetSizeAttribute(dialog, &w, &h), 3);
  // The keyword is a share of the screen for the whole window, and the frame is taken off to get
  // the client size: in the default style 1025 / 4 - 8 = 248 wide and 769 / 2 - 27 = 357 high. The
  // keywords work in upper and lower case.
  EXPECT_EQ(w, 1025 / 4 - zopwinDecorationWidth(dialog));
  EXPECT_EQ(h, 769 / 2 - zopwinDecorationHeight(dialog));
}

TEST_F(LayoutTest, DecorationsFollowTheDialogStyle) {
  struct Case {
    const char* attributes;
    int width, height;
  };
  // Metrics: frame 4, dialog frame 3, border 1, caption 19, small caption 16, menu 19.
  const Case cases[] = {
      {"", 8, 19 + 8},
      {"RESIZE=NO", 6, 19 + 6},
      {"RESIZE=NO, MAXBOX=NO, MINBOX=NO, MENUBOX=NO", 2, 2},
      {"RESIZE=NO, MAXBOX=NO, MINBOX=NO, MENUBOX=NO, BORDER=NO", 0, 2},
      {"RESIZE=NO, MAXBOX=NO, MINBOX=NO, MENUBOX=NO, TITLE=t", 6, 19 + 6},
      {"RESIZE=NO, MENU=m", 6, 19 + 6 + 19},
      {"RESIZE=NO, TOOLBOX=YES, PARENTDIALOG=p", 6, 16 + 6},
      {"RESIZE=NO, TOOLBOX=YES", 6, 19 + 6},
  };
  // Frames count on both sides, caption and menu once: the default dialog adds 2 * 4 = 8 to the
  // width and 19 + 8 = 27 to the height. With resizing and the three boxes off only the border is
  // left, until a title brings back the caption and the dialog frame. TOOLBOX gets the small
  // caption only together with PARENTDIALOG.
  for (const Case& c : cases) {
    Zhandle* dialog = ZopDialog(nullptr);
    ZopSetAttributes(dialog, c.attributes);
    EXPECT_EQ(zopwinDecorationWidth(dialog), c.width) << c.attributes;
    EXPECT_EQ(zopwinDecorationHeight(dialog), c.height) << c.attributes;
  }
  EXPECT_EQ(zopwinDecorationWidth(nullptr), 0);
}

TEST_F(LayoutTest, VboxGivesExtraHeightToExpandingChildrenOnly) {
  Zhandle* label = ZopLabel("text");
  Zhandle* canvas = ZopCanvas(nullptr);
  laidOut(ZopVbox(label, canvas, nullptr), "300x400");
  EXPECT_EQ(label->currentHeight, ch);
  EXPECT_EQ(label->y, 0);
  EXPECT_EQ(canvas->y, ch);
  EXPECT_EQ(canvas->currentHeight, 400 - ch);
  EXPECT_EQ(canvas->currentWidth, 300);

  Zhandle* a = ZopCanvas(nullptr);
  Zhandle* b = ZopCanvas(nullptr);
  laidOut(ZopVbox(a, b, nullptr), "100x301");
  // Natural heights 2 ch each; the free height is split, the odd pixel lost.
  int share = (301 - 4 * ch) / 2;
  // With ch = 16 the free height is 301 - 64 = 237 and each share 118, so both canvases are 32 +
  // 118 = 150 high and fill 300 of the 301 pixels.
  EXPECT_EQ(a->currentHeight, 2 * ch + share);
  EXPECT_EQ(b->currentHeight, 2 * ch + share);
  EXPECT_EQ(b->y, a->currentHeight);
}

TEST_F(LayoutTest, FillsTakeTheFreeWidthUnlessSomethingExpands) {
  Zhandle* left = ZopButton("a", nullptr);
  Zhandle* fill = ZopFill();
  Zhandle* right = ZopButton("b", nullptr);
  laidOut(ZopHbox(left, fill, right, nullptr), "400x100");
  EXPECT_EQ(left->x, 0);
  EXPECT_EQ(fill->currentWidth, 400 - left->currentWidth - right->currentWidth);
  EXPECT_EQ(right->x, 400 - right->currentWidth);
  EXPECT_EQ(left->currentWidth, textWidth("a") + 4 * cw);
  EXPECT_EQ(left->currentHeight, ch + 13);

  Zhandle* l2 = ZopButton("a", nullptr);
  Zhandle* f2 = ZopFill();
  Zhandle* canvas = ZopCanvas(nullptr);
  laidOut(ZopHbox(l2, f2, canvas, nullptr), "400x100");
  // The canvas expands, so the fill gives way entirely instead of sharing the room.
  EXPECT_EQ(f2->currentWidth, 0);
  EXPECT_EQ(canvas->currentWidth, 400 - l2->currentWidth);
}

TEST_F(LayoutTest, ShrinkLetsExpandingChildrenGoBelowTheirNaturalSize) {
  Zhandle* canvas = ZopCanvas(nullptr);
  ZopSetAttribute(canvas, "RASTERSIZE", "200x200");
  Zhandle* box = ZopVbox(canvas, nullptr);
  Zhandle* dialog = ZopDialog(box);
  ZopSetAttribute(dialog, "SHRINK", "YES");
  ZopSetAttribute(dialog, "RASTERSIZE", "100x80");
  zopLayoutCompute(dialog);
  EXPECT_EQ(dialog->currentWidth, 100);
  EXPECT_EQ(canvas->currentWidth, 100);
  EXPECT_EQ(canvas->currentHeight, 80);
  // The global flag must be back at 0, or the next dialog laid out would shrink too.
  EXPECT_EQ(zopLayoutShrink, 0);

  ZopSetAttribute(dialog, "SHRINK", "ON");  // only YES counts
  zopLayoutCompute(dialog);
  // Without shrinking, the canvas keeps its natural 200 pixels although the dialog asks for only
  // 100.
  EXPECT_EQ(box->currentWidth, 200);
  EXPECT_EQ(canvas->currentHeight, 200);
}

TEST_F(LayoutTest, MarginsAndGaps) {
  struct Case {
    const char* margin;
    int h, v;
  };
  const Case cases[] = {{"10", 10, 0}, {"10x4", 10, 4}};
  for (const Case& c : cases) {
    Zhandle* a = ZopCanvas(nullptr);
    ZopSetAttribute(a, "EXPAND", "NO");
    Zhandle* b = ZopCanvas(nullptr);
    ZopSetAttribute(b, "EXPAND", "NO");
    Zhandle* box = ZopHbox(a, b, nullptr);
    ZopSetAttribute(box, "MARGIN", c.margin);
    ZopSetAttribute(box, "GAP", "5");
    zopLayoutNaturalSize(box);
    zopLayoutCurrentSize(box, 0, 0);
    zopLayoutPosition(box, 0, 0);
    // Two canvases of 2 * cw each, one gap between them and a margin on both sides: 10x4 adds 5 +
    // 20 to the width and 8 to the height. A margin of one number leaves the vertical one at 0.
    EXPECT_EQ(box->naturalWidth, 4 * cw + 5 + 2 * c.h) << c.margin;
    EXPECT_EQ(box->naturalHeight, 2 * ch + 2 * c.v) << c.margin;
    EXPECT_EQ(a->x, c.h);
    EXPECT_EQ(a->y, c.v);
    EXPECT_EQ(b->x, c.h + 2 * cw + 5);
  }
  Zhandle* empty = ZopHbox(nullptr);
  ZopSetAttribute(empty, "MARGIN", "6x2");
  ZopSetAttribute(empty, "GAP", "3");
  zopLayoutNaturalSize(empty);
  // The gaps are counted as children minus one, which gives minus one gap here: 2 * 6 - 3 = 9.
  EXPECT_EQ(empty->naturalWidth, 12 - 3);
  EXPECT_EQ(empty->naturalHeight, 4);
  EXPECT_EQ(empty->expandFlags, 0u);
}

TEST_F(LayoutTest, InheritedMarginComesFromTheNearestAncestor) {
  Zhandle* canvas = ZopCanvas(nullptr);
  Zhandle* inner = ZopVbox(canvas, nullptr);
  Zhandle* outer = ZopVbox(inner, nullptr);
  ZopSetAttribute(outer, "MARGIN", "3x3");
  zopLayoutNaturalSize(outer);
  // The inner box has no MARGIN of its own, so the 3 applies at both levels: 6 for the inner box
  // and another 6 for the outer.
  EXPECT_EQ(inner->naturalWidth, 2 * cw + 6);
  EXPECT_EQ(outer->naturalWidth, 2 * cw + 12);
}

TEST_F(LayoutTest, LabelLinesAndWidths) {
  Zhandle* two = ZopLabel("a\nbb");
  zopLayoutNaturalSize(two);
  EXPECT_EQ(two->naturalHeight, 2 * ch);
  EXPECT_EQ(two->naturalWidth, textWidth("bb") + 1);
  Zhandle* escaped = ZopLabel("a\\nbb");
  zopLayoutNaturalSize(escaped);
  // A backslash followed by n counts as a line break for the height, but the width is that of the
  // whole unsplit string. With a real newline the widest line decides.
  EXPECT_EQ(escaped->naturalHeight, 2 * ch);
  EXPECT_EQ(escaped->naturalWidth, textWidth("a\\nbb") + 1);
  Zhandle* untitled = ZopLabel(nullptr);
  zopLayoutNaturalSize(untitled);
  EXPECT_EQ(untitled->naturalWidth, 1);
  EXPECT_EQ(untitled->naturalHeight, 0);
}

TEST_F(LayoutTest, ZboxAlignment) {
  struct Case {
    const char* alignment;
    int x, y;
  };
  const Case cases[] = {
      {"SW", 0, 60}, {"NE", 80, 0}, {"ACENTER", 40, 30}, {"NORTH", 40, 0}, {"EAST", 80, 30},
      {"sw", 40, 30},  // names compare exactly
  };
  for (const Case& c : cases) {
    Zhandle* small = ZopCanvas(nullptr);
    ZopSetAttribute(small, "RASTERSIZE", "20x20");
    ZopSetAttribute(small, "EXPAND", "NO");
    Zhandle* big = ZopCanvas(nullptr);
    ZopSetAttribute(big, "RASTERSIZE", "100x80");
    Zhandle* z = ZopZbox(big, small, nullptr);
    ZopSetAttribute(z, "ALIGNMENT", c.alignment);
    zopLayoutNaturalSize(z);
    // Offered no room, the box still takes its natural size, which comes from the larger canvas.
    zopLayoutCurrentSize(z, 0, 0);
    zopLayoutPosition(z, 0, 0);
    EXPECT_EQ(z->currentWidth, 100);
    // The small canvas has 100 - 20 = 80 free pixels across and 80 - 20 = 60 down. NORTH or EAST
    // alone fixes one direction and centres the other, and the unmatched sw centres both.
    EXPECT_EQ(small->x, c.x) << c.alignment;
    EXPECT_EQ(small->y, c.y) << c.alignment;
  }
}

TEST_F(LayoutTest, ExpandValuesGiveTheirBits) {
  struct Case {
    const char* value;
    unsigned flags;
  };
  const Case cases[] = {{"YES", 0xF0}, {"NO", 0}, {"HORIZONTAL", 0xC0}, {"VERTICAL", 0x30},
                        {"yes", 0x30}};
  for (const Case& c : cases) {
    Zhandle* canvas = ZopCanvas(nullptr);
    ZopSetAttribute(canvas, "EXPAND", c.value);
    // The pass returns the flags: 0xC0 across and 0x30 down, together 0xF0 for YES. The lower-case
    // yes is not taken as YES and gives the vertical bits alone.
    EXPECT_EQ(static_cast<unsigned>(zopLayoutNaturalSize(canvas)), c.flags) << c.value;
  }
  Zhandle* button = ZopButton("x", nullptr);  // the class default is NO
  EXPECT_EQ(zopLayoutNaturalSize(button), 0);
}

TEST_F(LayoutTest, FillLengthFollowsItsBox) {
  Zhandle* fill = ZopFill();
  ZopSetAttribute(fill, "SIZE", "8");
  Zhandle* box = ZopVbox(fill, nullptr);
  zopLayoutNaturalSize(box);
  // In a vertical box the single number is a height: 8 eighths of a character are ch. The unsized
  // fill in the horizontal box below grows across instead, with only the 0x80 of the 0xC0 that
  // HORIZONTAL gives.
  EXPECT_EQ(fill->naturalHeight, ch);
  EXPECT_EQ(fill->naturalWidth, 0);
  EXPECT_EQ(fill->expandFlags, 0u);  // a sized fill does not grow

  Zhandle* free = ZopFill();
  Zhandle* row = ZopHbox(free, nullptr);
  zopLayoutNaturalSize(row);
  EXPECT_EQ(free->expandFlags, 0x80u);
}

TEST_F(LayoutTest, FramesAndTextControls) {
  Zhandle* text = ZopText(nullptr);
  Zhandle* frame = ZopFrame(text);
  ZopSetAttribute(frame, "TITLE", "t");
  zopLayoutNaturalSize(frame);
  EXPECT_EQ(text->naturalWidth, 6 * cw + 8);
  EXPECT_EQ(text->naturalHeight, ch + 10);
  // The frame takes 2 pixels on each side, and its title adds a line above the text. Placed at 5,
  // 6, the text therefore starts at 5 + 2 = 7 and 6 + ch + 2.
  EXPECT_EQ(frame->naturalWidth, text->naturalWidth + 4);
  EXPECT_EQ(frame->naturalHeight, ch + text->naturalHeight + 4);
  zopLayoutCurrentSize(frame, 0, 0);
  zopLayoutPosition(frame, 5, 6);
  EXPECT_EQ(text->x, 7);
  EXPECT_EQ(text->y, 6 + ch + 2);
}

TEST_F(LayoutTest, ListHeightsCountItems) {
  Zhandle* list = ZopList(nullptr);
  ZopSetAttributes(list, "1=one, 2=two, 3=three, 4=four");
  zopLayoutNaturalSize(list);
  int edge = GetSystemMetrics(SM_CYEDGE);
  EXPECT_EQ(list->naturalHeight, 4 * ch + 2 * edge + 2);
  // The widest item is measured in whole characters, the division dropping the rest, and three are
  // added: 43 pixels with cw = 8 give (5 + 3) * 8 = 64.
  EXPECT_EQ(list->naturalWidth, (textWidth("three") / cw + 3) * cw);
  ZopSetAttribute(list, "DROPDOWN", "YES");
  zopLayoutNaturalSize(list);
  EXPECT_EQ(list->naturalHeight, ch + 2 * edge + 4);
  EXPECT_EQ(list->naturalWidth, (textWidth("three") / cw + 3) * cw + 16);
  Zhandle* empty = ZopList(nullptr);
  zopLayoutNaturalSize(empty);
  EXPECT_EQ(empty->naturalHeight, 3 * ch + 2 * edge + 2);
}

TEST_F(LayoutTest, MultilineIsMeasuredOnlyWhileMapping) {
  Zhandle* m = ZopMultiline(nullptr);
  ZopSetAttribute(m, "VALUE", "abc\\ndefgh");
  // A marker the pass must leave alone: outside mapping, the multiline keeps the natural size it
  // already has.
  m->naturalWidth = 5;
  zopLayoutNaturalSize(m);
  EXPECT_EQ(m->naturalWidth, 5);
  zopAttribSet(m, "ZOPWIN_IS_MAPPING", "YES");
  zopLayoutNaturalSize(m);
  // The longest line has 5 characters; two more and 16 pixels are added. The height is two lines,
  // half a line and 2 pixels.
  EXPECT_EQ(m->naturalWidth, 5 * cw + 2 * cw + 16);
  EXPECT_EQ(m->naturalHeight, 2 * ch + ch / 2 + 2);
}

TEST_F(LayoutTest, DialogWithGivenWidthKeepsItAndTakesTheChildHeight) {
  Zhandle* canvas = ZopCanvas(nullptr);
  ZopSetAttribute(canvas, "RASTERSIZE", "50x60");
  Zhandle* dialog = ZopDialog(canvas);
  ZopSetAttribute(dialog, "RASTERSIZE", "300");
  zopLayoutCompute(dialog);
  EXPECT_EQ(dialog->naturalWidth, 300);
  // Only the width is given, so the height comes from the child. The canvas expands and is widened
  // from 50 to 300.
  EXPECT_EQ(dialog->naturalHeight, 60);
  EXPECT_EQ(dialog->currentWidth, 300);
  EXPECT_EQ(canvas->currentWidth, 300);
  EXPECT_EQ(zopLayoutCompute(nullptr), 1);
}

TEST_F(LayoutTest, ApplyMovesTheNativeWindows) {
  Zhandle* button = ZopButton("ok", nullptr);
  Zhandle* canvas = ZopCanvas(nullptr);
  Zhandle* dialog = ZopDialog(ZopVbox(button, canvas, nullptr));
  ZopSetAttribute(dialog, "RASTERSIZE", "200x120");
  HWND dw = nativeDialog(dialog);
  HWND bw = nativeControl(button, "BUTTON", BS_PUSHBUTTON, 100);
  HWND cwnd = nativeControl(canvas, "STATIC", 0, 101);
  // The native windows were created without a layout, so the sizes must be computed before
  // zopwinApplyLayout can move the windows to them.
  ASSERT_EQ(zopLayoutCompute(dialog), 0);
  zopwinApplyLayout(dialog);
  RECT client;
  GetClientRect(dw, &client);
  EXPECT_EQ(client.right, 200);
  EXPECT_EQ(client.bottom, 120);
  PlatWindowInfo b = plat_test_window_info(bw), c = plat_test_window_info(cwnd);
  PlatWindowInfo d = plat_test_window_info(dw);
  // Window rectangles are in screen coordinates, so the dialog's client origin is subtracted to
  // compare with the layout.
  EXPECT_EQ(b.window.left - d.client.left, 0);
  EXPECT_EQ(b.window.right - b.window.left, button->currentWidth);
  EXPECT_EQ(c.window.top - d.client.top, button->currentHeight);
  EXPECT_EQ(c.window.bottom - c.window.top, 120 - button->currentHeight);
}

TEST_F(LayoutTest, UserClassesTakeOverTheirOwnPasses) {
  Zclass* cls = zopClassCreate("square", nullptr);
  zopClassSetMethod(cls, "SETNATURALSIZE", +[](Zhandle* e) {
    e->naturalWidth = e->naturalHeight = 33;
    return 0;
  });
  Zhandle* user = ZopCreate("square");
  ASSERT_NE(user, nullptr);
  ZopSetAttribute(user, "EXPAND", "NO");
  Zhandle* box = ZopHbox(user, nullptr);
  zopLayoutNaturalSize(box);
  EXPECT_EQ(box->naturalWidth, 33);
  EXPECT_EQ(user->expandFlags, 0u);  // EXPAND is read before the method runs
}

}  // namespace

namespace {

std::string attribute(Zhandle* e, const char* name) {
  const char* value = ZopGetAttribute(e, name);
  // A missing attribute becomes a visible text, since a std::string must not be built from a null
  // pointer.
  return value ? value : "(null)";
}

// A dialog built from elements, mapped and shown: sizes and positions read back.
TEST_F(LayoutTest, MappedDialogReadsBackItsLayout) {
  Zhandle* label = ZopLabel("Name");
  Zhandle* canvas = ZopCanvas(nullptr);
  Zhandle* dialog = ZopDialog(ZopVbox(label, canvas, nullptr));
  ZopSetAttribute(dialog, "RASTERSIZE", "300x200");
  ASSERT_EQ(ZopShowXY(dialog, 100, 50), 0);
  // Hides the member of the same name: the label is measured in its own font, which may differ
  // from the one used in SetUp.
  int ch = 0;
  zopwinGetCharSize(label, nullptr, &ch);  // in the label's own font
  ASSERT_GT(ch, 0);
  EXPECT_EQ(attribute(dialog, "X"), "100");
  EXPECT_EQ(attribute(dialog, "Y"), "50");
  EXPECT_EQ(attribute(dialog, "RASTERSIZE"), "300x200");
  EXPECT_EQ(attribute(canvas, "RASTERSIZE"), "300x" + std::to_string(200 - ch));
  RECT client, canvasRect;
  GetClientRect(hwnd(dialog), &client);
  EXPECT_EQ(client.right, 300);
  GetWindowRect(hwnd(canvas), &canvasRect);
  POINT origin = plat_test_client_to_screen(hwnd(dialog), 0, 0);
  EXPECT_EQ(canvasRect.top - origin.y, ch);

  // The user makes it larger: the canvas takes the extra room.
  SetWindowPos(hwnd(dialog), nullptr, 0, 0, 400 + zopwinDecorationWidth(dialog),
               260 + zopwinDecorationHeight(dialog), SWP_NOMOVE | SWP_NOZORDER);
  // The window was resized to 400 x 260 plus its decorations, so that is the new client area. The
  // label keeps its one line and the canvas gets the remaining 260 - ch.
  EXPECT_EQ(attribute(canvas, "RASTERSIZE"), "400x" + std::to_string(260 - ch));
  EXPECT_EQ(attribute(label, "RASTERSIZE"), std::to_string(label->currentWidth) + "x" +
                                                std::to_string(ch));

  // Shown again, it stays where it is.
  ZopHide(dialog);
  ASSERT_EQ(ZopShow(dialog), 0);
  EXPECT_EQ(attribute(dialog, "X"), "100");
  EXPECT_EQ(attribute(dialog, "Y"), "50");
}

TEST_F(LayoutTest, FirstShowOfAnUnmappedDialogCentresIt) {
  Zhandle* dialog = ZopDialog(ZopCanvas(nullptr));
  ZopSetAttribute(dialog, "RASTERSIZE", "200x100");
  ASSERT_EQ(ZopShow(dialog), 0);
  RECT r;
  GetWindowRect(hwnd(dialog), &r);
  // Centring uses the outer size, frame included, on a 1024 x 768 screen.
  EXPECT_EQ(r.left, (1024 - (r.right - r.left)) / 2);
  EXPECT_EQ(r.top, (768 - (r.bottom - r.top)) / 2);
}

}  // namespace

namespace {

TEST_F(LayoutTest, DropDownListsAreSizedWithTheirOpenList) {
  struct Case {
    const char* visibleItems;
    int rows;
  };
  const Case cases[] = {{"3", 5}, {"0", 10}};
  for (const Case& c : cases) {
    Zhandle* list = ZopList(nullptr);
    ZopSetAttributes(list, "1=one, 2=two, DROPDOWN=YES");
    ZopSetAttribute(list, "VISIBLE_ITEMS", c.visibleItems);
    Zhandle* dialog = ZopDialog(list);
    ASSERT_EQ(ZopShowXY(dialog, 0, 0), 0);
    int ch = 0;
    zopwinGetCharSize(list, nullptr, &ch);
    RECT r;
    GetWindowRect(hwnd(list), &r);
    EXPECT_EQ(r.right - r.left, list->currentWidth);
    RECT open = {0, 0, 0, 0};
    SendMessageA(hwnd(list), CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&open));
    // VISIBLE_ITEMS 3 gives a total of 5 rows, while 0 does not mean an empty list but gives 10.
    // The height has 7 more pixels in both cases.
    EXPECT_EQ(open.bottom - open.top, c.rows * ch + 7) << c.visibleItems;
    ZopHide(dialog);
  }
}

}  // namespace
