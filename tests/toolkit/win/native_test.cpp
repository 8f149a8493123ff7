// Native creation: the windows mapping makes for each element class, their classes, styles,
// ids, initial contents, scroll bars and radio groups.
#include <cctype>
#include <string>

#include "mapped_fixture.h"

namespace {

class NativeTest : public MappedTest {
 protected:
  // The window's class name in upper case (system class names compare ignoring case).
  static std::string cls(Zhandle* e) {
    std::string name = plat_test_window_info(hwnd(e)).class_name;
    // Goes through unsigned char because std::toupper is undefined for negative values other than
    // EOF.
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name;
  }
  static int id(Zhandle* e) { return static_cast<int>(GetWindowLongPtrA(hwnd(e), GWLP_ID)); }
};

TEST_F(NativeTest, ControlIdsStartAt51AndAreSharedByAllDialogs) {
  Zhandle* a = ZopButton("a", nullptr);
  Zhandle* b = ZopLabel("b");
  mapped(ZopDialog(ZopVbox(a, b, nullptr)));
  Zhandle* c = ZopText(nullptr);
  Zhandle* d = ZopToggle("d", nullptr);
  mapped(ZopDialog(ZopHbox(c, d, nullptr)));
  // Numbering runs on from the first dialog into the second: 51 and 52, then 53 and 54. The two
  // boxes leave no gap because they take no id.
  EXPECT_EQ(id(a), 51);
  EXPECT_EQ(id(b), 52);
  EXPECT_EQ(id(c), 53);
  EXPECT_EQ(id(d), 54);
  // Boxes record the dialog's window and take no id.
  EXPECT_EQ(a->parent->nativeHandle, ZopGetDialog(a)->nativeHandle);
}

TEST_F(NativeTest, DialogStyleFollowsDecorationBorderAndParent) {
  struct Case {
    const char* attributes;
    bool popup, border, caption;
  };
  // Without a title or any of the three boxes there is no caption, and the window becomes a popup
  // whose border follows BORDER. A title or the default boxes give a caption, which brings a
  // border even with BORDER=NO. In the last row PARENTDIALOG names a button: that still makes a
  // popup, but one without an owner.
  const Case cases[] = {
      {"MAXBOX=NO, MINBOX=NO, MENUBOX=NO, BORDER=NO", true, false, false},
      {"MAXBOX=NO, MINBOX=NO, MENUBOX=NO", true, true, false},
      {"TITLE=t, MAXBOX=NO, MINBOX=NO, MENUBOX=NO, BORDER=NO", false, true, true},
      {"", false, true, true},
      {"PARENTDIALOG=notadialog", true, true, true},
  };
  ZopSetHandle("notadialog", ZopButton("x", nullptr));
  for (const Case& c : cases) {
    Zhandle* dialog = ZopDialog(ZopFill());
    ZopSetAttributes(dialog, c.attributes);
    mapped(dialog);
    DWORD s = style(dialog);
    EXPECT_EQ((s & WS_POPUP) != 0, c.popup) << c.attributes;
    EXPECT_EQ((s & WS_BORDER) != 0, c.border) << c.attributes;
    // WS_CAPTION consists of two bits, one of them WS_BORDER, so the whole mask has to match; a
    // test for non-zero would take a mere border for a caption.
    EXPECT_EQ((s & WS_CAPTION) == WS_CAPTION, c.caption) << c.attributes;
    EXPECT_EQ(plat_test_window_info(hwnd(dialog)).owner, nullptr) << c.attributes;
  }
  Zhandle* plain = mapped(ZopDialog(ZopFill()));
  // With no attributes set, all four decorations are on, and a missing title gives an empty window
  // text.
  EXPECT_EQ(style(plain) & (WS_MAXIMIZEBOX | WS_MINIMIZEBOX | WS_SYSMENU | WS_THICKFRAME),
            static_cast<DWORD>(WS_MAXIMIZEBOX | WS_MINIMIZEBOX | WS_SYSMENU | WS_THICKFRAME));
  EXPECT_EQ(plat_test_window_info(hwnd(plain)).text, "");
}

TEST_F(NativeTest, DialogOwnedByItsParentDialogGetsItsOwnClass) {
  Zhandle* owner = ZopDialog(ZopFill());
  ZopSetHandle("owner", owner);
  Zhandle* dialog = ZopDialog(ZopFill());
  ZopSetAttributes(dialog, "PARENTDIALOG=owner, TITLE=Hello, TOOLBOX=YES");
  mapped(dialog);
  ASSERT_NE(hwnd(owner), nullptr);  // mapped on the way
  PlatWindowInfo info = plat_test_window_info(hwnd(dialog));
  EXPECT_EQ(info.owner, hwnd(owner));
  EXPECT_EQ(info.text, "Hello");
  EXPECT_TRUE(info.style & WS_POPUP);
  EXPECT_TRUE(info.exstyle & WS_EX_TOOLWINDOW);
  // The search is limited to position 0, so this tests that the class name begins with ZOP.
  EXPECT_EQ(info.class_name.rfind("ZOP", 0), 0u);
  // An owned dialog is registered under another window class than one without an owner.
  EXPECT_NE(info.class_name, plat_test_window_info(hwnd(owner)).class_name);
  EXPECT_EQ(zopwinElementFromWindow(hwnd(dialog)), dialog);
}

TEST_F(NativeTest, ControlClassesAndStyles) {
  Zhandle* button = ZopButton("b", nullptr);
  Zhandle* framed = ZopFrame(ZopFill());
  ZopSetAttribute(framed, "TITLE", "group");
  Zhandle* plainFrame = ZopFrame(ZopFill());
  Zhandle* separator = ZopLabel(nullptr);
  ZopSetAttribute(separator, "SEPARATOR", "VERTICAL");
  Zhandle* label = ZopLabel("right");
  ZopSetAttribute(label, "ALIGNMENT", "ARIGHT");
  Zhandle* text = ZopText(nullptr);
  ZopSetAttributes(text, "READONLY=yes, PASSWORD=YES, VALUE=abc");
  Zhandle* multi = ZopMultiline(nullptr);
  ZopSetAttribute(multi, "VALUE", "a\nb\r\nc");
  Zhandle* hidden = ZopButton("h", nullptr);
  ZopSetAttributes(hidden, "VISIBLE=NO, ACTIVE=NO");
  mapped(ZopDialog(ZopVbox(button, framed, plainFrame, separator, label, text, multi, hidden,
                           nullptr)));
  EXPECT_EQ(cls(button), "BUTTON");
  // The low four bits of a button style hold one kind as a number and not separate flags, so they
  // are masked out and compared as a whole.
  EXPECT_EQ(style(button) & 0xF, static_cast<DWORD>(BS_OWNERDRAW));  // common controls 5
  EXPECT_TRUE(style(button) & WS_TABSTOP);
  EXPECT_EQ(cls(framed), "BUTTON");
  EXPECT_EQ(style(framed) & 0xF, static_cast<DWORD>(BS_GROUPBOX));
  EXPECT_EQ(plat_test_window_info(hwnd(framed)).text, "group");
  // A frame with a title is a group box of the BUTTON class, while one without a title is a STATIC
  // control.
  EXPECT_EQ(cls(plainFrame), "STATIC");
  EXPECT_EQ(style(plainFrame) & 0x1F, 0x12u);
  EXPECT_EQ(style(separator) & 0x1F, 0x11u);
  EXPECT_EQ(style(label) & 0x3, 2u);
  EXPECT_EQ(cls(text), "EDIT");
  EXPECT_TRUE(style(text) & ES_READONLY);
  EXPECT_TRUE(style(text) & ES_PASSWORD);
  EXPECT_TRUE(plat_test_window_info(hwnd(text)).exstyle & WS_EX_CLIENTEDGE);
  PlatEditState edit;
  ASSERT_TRUE(plat_test_edit_state(hwnd(multi), &edit));
  // The value was set with one bare newline and one CR LF pair; the edit control needs CR LF for
  // each line break, and the existing pair is not doubled.
  EXPECT_EQ(edit.text, "a\r\nb\r\nc");
  EXPECT_TRUE(edit.multiline);
  EXPECT_STREQ(ZopGetAttribute(multi, "VALUE"), "a\nb\nc");  // carriage returns are dropped
  // The text is set behind the toolkit's back, so reading VALUE has to fetch it from the window.
  // Dropping each carriage return, stray ones included, leaves x, a newline and y.
  SetWindowTextA(hwnd(multi), "\r\rx\r\n\ry\r");
  EXPECT_STREQ(ZopGetAttribute(multi, "VALUE"), "x\ny");
  // The style bit is tested because IsWindowVisible also depends on the parent dialog being
  // visible.
  EXPECT_FALSE(style(hidden) & WS_VISIBLE);
  EXPECT_FALSE(IsWindowEnabled(hwnd(hidden)));
  EXPECT_TRUE(IsWindowEnabled(hwnd(button)));
}

TEST_F(NativeTest, CommonControlsSixGivesPlainPushButtons) {
  // The toolkit is closed and opened again around the version change, so that opening finds
  // version 6; the button below is then a plain push button and not owner-drawn.
  ZopClose();
  plat_test_set_comctl_version(6, 0);
  ASSERT_EQ(ZopOpen(), 0);
  EXPECT_EQ(zopwinCommonControls6(), 1);
  Zhandle* button = ZopButton("b", nullptr);
  Zhandle* list = ZopList(nullptr);
  ZopSetAttribute(list, "DROPDOWN", "YES");
  mapped(ZopDialog(ZopVbox(button, list, nullptr)));
  EXPECT_EQ(style(button) & 0xF, static_cast<DWORD>(BS_PUSHBUTTON));
  EXPECT_TRUE(style(list) & CBS_NOINTEGRALHEIGHT);
  // The attribute holds a window handle stored as a pointer. That inner window must lead back to
  // the list element, so that its messages reach the right one.
  HWND dropList = reinterpret_cast<HWND>(zopAttribGetLocal(list, "_COMBOBOX_ZOPWIN"));
  ASSERT_NE(dropList, nullptr);
  EXPECT_EQ(zopwinElementFromWindow(dropList), list);
}

TEST_F(NativeTest, ListKindsItemsAndSelection) {
  struct Case {
    const char* attributes;
    const char* cls;
    DWORD kind;  // low style bits
  };
  // DROPDOWN and EDITBOX choose among three kinds of combo box. Lower-case "yes" counts as set,
  // but "TRUE" does not, so the last row is a plain list box.
  const Case cases[] = {
      {"DROPDOWN=YES", "COMBOBOX", 0x3},
      {"EDITBOX=YES", "COMBOBOX", 0x41},
      {"DROPDOWN=YES, EDITBOX=YES", "COMBOBOX", 0x42},
      {"DROPDOWN=yes", "COMBOBOX", 0x3},
      {"DROPDOWN=TRUE", "LISTBOX", LBS_NOTIFY},
  };
  for (const Case& c : cases) {
    Zhandle* list = ZopList(nullptr);
    ZopSetAttributes(list, c.attributes);
    // Items are read from 1 upwards until one is missing: without a 4 the list ends at "three" and
    // "five" is never added. VALUE counts from 1 and the native selection from 0, so 2 becomes 1.
    ZopSetAttributes(list, "1=one, 2=two, 3=three, 5=five, VALUE=2");
    mapped(ZopDialog(list));
    EXPECT_EQ(cls(list), c.cls) << c.attributes;
    EXPECT_EQ(style(list) & 0xFF, c.kind) << c.attributes;
    PlatListState state;
    ASSERT_TRUE(plat_test_list_state(hwnd(list), &state));
    EXPECT_EQ(state.items, (std::vector<std::string>{"one", "two", "three"})) << c.attributes;
    EXPECT_EQ(state.cur_sel, 1) << c.attributes;
  }
  Zhandle* multiple = ZopList(nullptr);
  // With MULTIPLE, VALUE has one character per item, and a plus sign selects it: here the first
  // and the third.
  ZopSetAttributes(multiple, "MULTIPLE=YES, 1=a, 2=b, 3=c, VALUE=+-+");
  Zhandle* combo = ZopList(nullptr);
  ZopSetAttributes(combo, "DROPDOWN=YES, 1=a, 2=b");
  Zhandle* editable = ZopList(nullptr);
  ZopSetAttributes(editable, "EDITBOX=YES, NC=4, READONLY=YES");
  mapped(ZopDialog(ZopVbox(multiple, combo, editable, nullptr)));
  EXPECT_TRUE(style(multiple) & LBS_EXTENDEDSEL);
  PlatListState state;
  ASSERT_TRUE(plat_test_list_state(hwnd(multiple), &state));
  EXPECT_EQ(state.selected, (std::vector<bool>{true, false, true}));
  ASSERT_TRUE(plat_test_list_state(hwnd(combo), &state));
  EXPECT_EQ(state.cur_sel, 0);  // a combo box without VALUE selects its first item
  // NC and READONLY act on the edit window inside the combo box, which is reached through this
  // attribute and must lead back to the same element.
  HWND edit = reinterpret_cast<HWND>(zopAttribGetLocal(editable, "_EDITBOX_ZOPWIN"));
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(zopwinElementFromWindow(edit), editable);
  PlatEditState editState;
  ASSERT_TRUE(plat_test_edit_state(edit, &editState));
  EXPECT_EQ(editState.limit, 4);
  EXPECT_TRUE(editState.read_only);
}

TEST_F(NativeTest, CanvasScrollBarsAndTheirRange) {
  struct Case {
    const char* attributes;
    bool horizontal, vertical;
  };
  // SCROLLBAR is compared with regard to case here, so "yes" gives no bars. SBH and SBV add to it:
  // SBH=YES with SCROLLBAR=VERTICAL yields both.
  const Case cases[] = {
      {"SCROLLBAR=YES", true, true},         {"SCROLLBAR=yes", false, false},
      {"SBH=YES, SCROLLBAR=VERTICAL", true, true}, {"SCROLLBAR=HORIZONTAL", true, false},
      {"SBV=YES", false, true},              {"", false, false},
  };
  for (const Case& c : cases) {
    Zhandle* canvas = ZopCanvas(nullptr);
    ZopSetAttributes(canvas, c.attributes);
    mapped(ZopDialog(canvas));
    EXPECT_EQ(cls(canvas).rfind("ZOPCNV", 0), 0u);
    EXPECT_EQ(plat_test_window_info(hwnd(canvas)).text, "canvas");
    EXPECT_EQ((style(canvas) & WS_HSCROLL) != 0, c.horizontal) << c.attributes;
    EXPECT_EQ((style(canvas) & WS_VSCROLL) != 0, c.vertical) << c.attributes;
    EXPECT_TRUE(style(canvas) & WS_BORDER);
    if (!c.horizontal) {
      // A canvas without a horizontal bar has its position reset to "0.0", as there is nothing to
      // scroll with.
      EXPECT_STREQ(zopAttribGetLocal(canvas, "POSX"), "0.0") << c.attributes;
    }
  }
  struct Range {
    const char* attributes;
    int pos, page;
  };
  // The bar runs from 1 to 30000. POSX 0.5 of a range of 1 becomes 15000, and without DX the page
  // is a tenth, 3000. DX=2 is wider than the range, so the page is held at 30000 and leaves only
  // position 1. POSX=0 would give 0 and is raised to the minimum, 1.
  const Range ranges[] = {
      {"XMIN=0, XMAX=1, POSX=0.5", 15000, 3000},
      {"XMIN=0, XMAX=1, POSX=0.5, DX=2", 1, 30000},
      {"XMIN=0, XMAX=1, POSX=0", 1, 3000},
      {"XMIN=2, XMAX=2, POSX=2", 1, 30000},  // an empty range scrolls nothing
  };
  for (const Range& r : ranges) {
    Zhandle* canvas = ZopCanvas(nullptr);
    ZopSetAttributes(canvas, "SCROLLBAR=HORIZONTAL");
    ZopSetAttributes(canvas, r.attributes);
    mapped(ZopDialog(canvas));
    PlatScrollState bar;
    ASSERT_TRUE(plat_test_scroll_state(hwnd(canvas), SB_HORZ, &bar)) << r.attributes;
    EXPECT_EQ(bar.min, 1);
    EXPECT_EQ(bar.max, 30000);
    EXPECT_EQ(bar.pos, r.pos) << r.attributes;
    EXPECT_EQ(bar.page, r.page) << r.attributes;
  }
}

TEST_F(NativeTest, RadioTogglesShareOneGroupAndTheLastHoldsTheTabStop) {
  Zhandle* t[3];
  // Takes each slot by reference, so the array itself is filled.
  for (Zhandle*& e : t) e = ZopToggle("t", nullptr);
  Zhandle* outside = ZopToggle("o", nullptr);
  Zhandle* radio = ZopRadio(ZopVbox(t[0], t[1], t[2], nullptr));
  mapped(ZopDialog(ZopVbox(radio, outside, nullptr)));
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(style(t[i]) & 0xF, static_cast<DWORD>(BS_AUTORADIOBUTTON)) << i;
    // Windows treats the controls from one WS_GROUP up to the next as a group for the arrow keys,
    // so only the first toggle may carry it; on each of them it would split the radio group into
    // single buttons.
    EXPECT_EQ((style(t[i]) & WS_GROUP) != 0, i == 0) << i;
    EXPECT_EQ((style(t[i]) & WS_TABSTOP) != 0, i == 2) << i;
  }
  // The radio element remembers the toggle that holds the tab stop, which right after mapping is
  // the last one.
  EXPECT_EQ(reinterpret_cast<Zhandle*>(zopAttribGetLocal(radio, "WIN_LASTTOGGLE")), t[2]);
  EXPECT_EQ(style(outside) & 0xF, static_cast<DWORD>(BS_AUTOCHECKBOX));
  EXPECT_TRUE(style(outside) & WS_TABSTOP);
  EXPECT_FALSE(style(outside) & WS_GROUP);
  // The radio box has no window of its own and records the dialog's, as the other boxes do.
  EXPECT_EQ(radio->nativeHandle, ZopGetDialog(radio)->nativeHandle);
}

TEST_F(NativeTest, ToggleValueIsCheckedAtCreation) {
  Zhandle* on = ZopToggle("on", nullptr);
  ZopSetAttribute(on, "VALUE", "ON");
  Zhandle* off = ZopToggle("off", nullptr);
  mapped(ZopDialog(ZopVbox(on, off, nullptr)));
  // VALUE was set before there was a window, so creation has to pass it on to the native control.
  EXPECT_EQ(SendMessageA(hwnd(on), BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(SendMessageA(hwnd(off), BM_GETCHECK, 0, 0), BST_UNCHECKED);
}

TEST_F(NativeTest, ZboxShowsTheNamedChildOrGivesUp) {
  Zhandle* a = ZopLabel("a");
  Zhandle* b = ZopLabel("b");
  ZopSetHandle("za", a);
  ZopSetHandle("zb", b);
  Zhandle* zbox = ZopZbox(a, b, nullptr);
  // The child is chosen by its handle name, not its title, so both labels are registered first.
  ZopSetAttribute(zbox, "VALUE", "zb");
  mapped(ZopDialog(zbox));
  EXPECT_STREQ(zopAttribGetLocal(zbox, "DRV_ZBOX_OLDVALUE"), "zb");
  EXPECT_STREQ(zopAttribGetLocal(a, "VISIBLE"), "NO");
  // Only the children that are not chosen get VISIBLE=NO; the chosen one keeps the attribute
  // unset.
  EXPECT_EQ(zopAttribGetLocal(b, "VISIBLE"), nullptr);
  EXPECT_FALSE(style(a) & WS_VISIBLE);
  EXPECT_TRUE(style(b) & WS_VISIBLE);

  Zhandle* unnamed = ZopLabel("u");
  Zhandle* empty = ZopZbox(unnamed, nullptr);
  // No child has a handle name, so there is nothing to choose from. Neither the zbox nor its child
  // gets a window, yet mapping the dialog still succeeds, as mapped() checks.
  mapped(ZopDialog(empty));
  EXPECT_EQ(empty->nativeHandle, nullptr);
  EXPECT_EQ(unnamed->nativeHandle, nullptr);
}

TEST_F(NativeTest, ElementsAlreadyMappedKeepTheirWindows) {
  Zhandle* button = ZopButton("b", nullptr);
  Zhandle* dialog = mapped(ZopDialog(ZopVbox(button, nullptr)));
  HWND first = hwnd(button);
  Zhandle* added = ZopLabel("new");
  ZopAppend(button->parent, added);
  // Mapping a second time goes through the tree again and makes windows only for elements that
  // have none. Making the button's again would leave callers with an old handle.
  EXPECT_EQ(ZopMap(dialog), 0);
  EXPECT_EQ(hwnd(button), first);
  ASSERT_NE(hwnd(added), nullptr);
  // The parent window is the dialog's, although the element's parent is the box.
  EXPECT_EQ(GetParent(hwnd(added)), hwnd(dialog));
}

TEST_F(NativeTest, DllVersionOfAMissingLibraryIsZero) {
  EXPECT_EQ(zopwinDllVersion("no-such-library.dll"), 0u);
  plat_test_set_comctl_version(6, 10);
  // The major version sits in the high 16 bits and the minor in the low: 6 and 10 give 0x6000A, so
  // versions can be compared as plain numbers.
  EXPECT_EQ(zopwinDllVersion("comctl32.dll"), 0x6000Au);
}

}  // namespace

namespace {

TEST_F(NativeTest, ImagesNamedByAButtonAreMappedBeforeIt) {
  // One byte for each pixel of a 2 x 2 image, so its size must be width times height.
  const unsigned char pixels[4] = {0, 1, 1, 0};
  Zhandle* image = ZopImage(2, 2, pixels, sizeof pixels);
  Zhandle* pressed = ZopImage(2, 2, pixels, sizeof pixels);
  ZopSetHandle("img", image);
  ZopSetHandle("pressed", pressed);
  Zhandle* button = ZopButton("b", nullptr);
  ZopSetAttributes(button, "IMAGE=img, IMPRESS=pressed");
  // Only the dialog is mapped here; the images are outside its tree and get their native handles
  // because the button names them.
  mapped(ZopDialog(button));
  EXPECT_NE(image->nativeHandle, nullptr);
  EXPECT_NE(pressed->nativeHandle, nullptr);
  EXPECT_EQ(style(button) & 0xF, static_cast<DWORD>(BS_OWNERDRAW));
}

}  // namespace
