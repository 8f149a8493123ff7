// Value, list-item and text-editing setters on mapped controls.
#include <string>

#include "mapped_fixture.h"

namespace {

class ValueTest : public MappedTest {
 protected:
  static PlatListState list(Zhandle* e) {
    // The state helpers use EXPECT_TRUE because the ASSERT macros can't be used in a function that
    // returns a value.
    PlatListState s;
    EXPECT_TRUE(plat_test_list_state(hwnd(e), &s));
    return s;
  }
  static PlatEditState edit(HWND w) {
    PlatEditState s;
    EXPECT_TRUE(plat_test_edit_state(w, &s));
    return s;
  }
  static int check(Zhandle* e) {
    return static_cast<int>(SendMessageA(hwnd(e), BM_GETCHECK, 0, 0));
  }
};

TEST_F(ValueTest, NumberedItemsAppendPadReplaceAndRemove) {
  Zhandle* l = ZopList(nullptr);
  ZopSetAttributes(l, "1=a, 2=b");
  mapped(ZopDialog(l));
  // Item numbers count from 1. The list has two items, so 3 and 4 are filled with a single blank
  // to let "e" be the fifth.
  ZopSetAttribute(l, "5", "e");
  EXPECT_EQ(list(l).items, (std::vector<std::string>{"a", "b", " ", " ", "e"}));
  ZopSetAttribute(l, "2", "B");
  EXPECT_EQ(list(l).items, (std::vector<std::string>{"a", "B", " ", " ", "e"}));
  // A null value removes the item and everything after it, so the list is cut back to two and not
  // just closed up.
  ZopSetAttribute(l, "3", nullptr);
  EXPECT_EQ(list(l).items, (std::vector<std::string>{"a", "B"}));
  ZopSetAttribute(l, "9", nullptr);  // beyond the end: nothing
  ZopSetAttribute(l, "0", "x");      // no item 0
  EXPECT_EQ(list(l).items, (std::vector<std::string>{"a", "B"}));
}

TEST_F(ValueTest, ComboKeepsASelectionAndItsCurrentItemOnReplace) {
  Zhandle* l = ZopList(nullptr);
  ZopSetAttribute(l, "DROPDOWN", "YES");
  mapped(ZopDialog(l));
  ZopSetAttribute(l, "1", "first");
  // Unlike a plain list, a combo selects an item as soon as it has one. The native index counts
  // from 0, LISTSEL_ZOPWIN from 1.
  EXPECT_EQ(list(l).cur_sel, 0);
  EXPECT_STREQ(zopAttribGetLocal(l, "LISTSEL_ZOPWIN"), "1");
  ZopSetAttribute(l, "2", "second");
  ZopSetAttribute(l, "VALUE", "2");
  ZopSetAttribute(l, "2", "SECOND");
  // Replacing the current item's text must put the selection back. Index 1 is item 2, chosen just
  // before.
  EXPECT_EQ(list(l).cur_sel, 1);
  EXPECT_EQ(list(l).items[1], "SECOND");
  // Removing the first item takes the second with it, which leaves the combo empty.
  ZopSetAttribute(l, "1", nullptr);
  EXPECT_TRUE(list(l).items.empty());
}

TEST_F(ValueTest, MultipleSelectionValue) {
  Zhandle* l = ZopList(nullptr);
  ZopSetAttributes(l, "MULTIPLE=YES, 1=a, 2=b, 3=c, 4=d");
  mapped(ZopDialog(l));
  // One sign for each item: + selects and - doesn't. The value is shorter than the list, so the
  // fourth item counts as unselected and the stored text is filled up to "+-+-".
  ZopSetAttribute(l, "VALUE", "+-+");
  EXPECT_EQ(list(l).selected, (std::vector<bool>{true, false, true, false}));
  EXPECT_STREQ(zopAttribGetLocal(l, "LISTSEL_ZOPWIN"), "+-+-");
  // The list grows from four items to six, as item 5 is filled in, and the stored selection grows
  // by two minus signs to match.
  ZopSetAttribute(l, "6", "f");
  EXPECT_STREQ(zopAttribGetLocal(l, "LISTSEL_ZOPWIN"), "+-+---");
  // Items 3 to 6 go, and the stored selection is cut to the same length. Its + for item 3 must not
  // survive.
  ZopSetAttribute(l, "3", nullptr);
  EXPECT_STREQ(zopAttribGetLocal(l, "LISTSEL_ZOPWIN"), "+-");
  EXPECT_STREQ(ZopGetAttribute(l, "VALUE"), "+-");
}

TEST_F(ValueTest, ToggleValueOnIgnoresCaseAndARadioTurnsThePreviousOff) {
  Zhandle* lone = ZopToggle("lone", nullptr);
  Zhandle* a = ZopToggle("a", nullptr);
  Zhandle* b = ZopToggle("b", nullptr);
  ZopSetHandle("b", b);
  Zhandle* radio = ZopRadio(ZopVbox(a, b, nullptr));
  mapped(ZopDialog(ZopVbox(lone, radio, nullptr)));
  ZopSetAttribute(lone, "VALUE", "on");
  EXPECT_EQ(check(lone), BST_CHECKED);
  // Only ON, in whatever case, checks a toggle. Any other text unchecks it.
  ZopSetAttribute(lone, "VALUE", "yes");
  EXPECT_EQ(check(lone), BST_UNCHECKED);
  ZopSetAttribute(a, "VALUE", "ON");
  // The radio allows one toggle at a time. Turning b on unchecks a and also stores OFF in its
  // table, so the control and the table agree.
  ZopSetAttribute(b, "VALUE", "ON");
  EXPECT_EQ(check(a), BST_UNCHECKED);
  EXPECT_EQ(check(b), BST_CHECKED);
  EXPECT_STREQ(zopAttribGetLocal(a, "VALUE"), "OFF");
  // The attribute table holds plain pointers, and here the value is the element itself and not a
  // text, hence the cast.
  EXPECT_EQ(reinterpret_cast<Zhandle*>(zopAttribGetLocal(radio, "WIN_LASTTOGGLE")), b);
  // A radio's VALUE is the registered name of a toggle. An unknown name changes nothing, so b
  // stays on.
  ZopSetAttribute(radio, "VALUE", "nosuch");
  EXPECT_EQ(check(b), BST_CHECKED);
  // Turns b off directly, so the radio's VALUE has something to change in the next step.
  ZopSetAttribute(b, "VALUE", "OFF");
  ZopSetAttribute(radio, "VALUE", "b");
  EXPECT_EQ(check(b), BST_CHECKED);
}

TEST_F(ValueTest, TextValueRespectsItsMask) {
  Zhandle* t = ZopText(nullptr);
  ZopSetAttribute(t, "VALUE", "12x");
  mapped(ZopDialog(t));
  // Three digits. The existing "12x" can't satisfy it and is cleared, not cut down to the part
  // that fits.
  ZopSetAttribute(t, "MASK", "###");
  EXPECT_EQ(edit(hwnd(t)).text, "");  // the old text did not fit
  ZopSetAttribute(t, "VALUE", "42");
  EXPECT_EQ(edit(hwnd(t)).text, "42");
  // A value that doesn't fit is refused as a whole, so the earlier 42 remains.
  ZopSetAttribute(t, "VALUE", "4a");
  EXPECT_EQ(edit(hwnd(t)).text, "42");
  // This mask is fixed text only. The old 42 is dropped, and since nothing is left to be typed the
  // text is completed at once.
  ZopSetAttribute(t, "MASK", "ABC");
  EXPECT_EQ(edit(hwnd(t)).text, "ABC");  // completed from the empty text
  // Without a mask its stored data must go as well, or "free" below would still be checked against
  // it.
  ZopSetAttribute(t, "MASK", nullptr);
  EXPECT_EQ(zopAttribGetLocal(t, "__ZOPWIN_TXTINFO__"), nullptr);
  ZopSetAttribute(t, "VALUE", "free");
  EXPECT_EQ(edit(hwnd(t)).text, "free");
}

TEST_F(ValueTest, MultilineCaretLineColumnAndAppend) {
  Zhandle* m = ZopMultiline(nullptr);
  ZopSetAttribute(m, "VALUE", "ab\nc");
  mapped(ZopDialog(m));
  // The native multiline control breaks lines at carriage return and line feed, so the text is
  // converted on the way in. Reading VALUE converts it back.
  EXPECT_EQ(edit(hwnd(m)).text, "ab\r\nc");
  struct Case {
    const char* caret;
    int position;
  };
  const Case cases[] = {{"2,5", 5}, {"9,1", 5}, {"1,2", 1}, {"2", 0}, {"1,0", 0}};
  for (const Case& c : cases) {
    ZopSetAttribute(m, "CARET", c.caret);
    PlatEditState s = edit(hwnd(m));
    EXPECT_EQ(s.sel_start, c.position) << c.caret;
    EXPECT_EQ(s.sel_end, c.position) << c.caret;
  }
  EXPECT_EQ(GetFocus(), hwnd(m));
  ZopSetAttribute(m, "SELECTION", "1,2:2,1");
  EXPECT_EQ(edit(hwnd(m)).sel_start, 1);
  EXPECT_EQ(edit(hwnd(m)).sel_end, 4);
  ZopSetAttribute(m, "SELECTION", "0,1:2,1");  // not all above 0: unchanged
  EXPECT_EQ(edit(hwnd(m)).sel_start, 1);
  Zhandle* one = ZopMultiline(nullptr);
  ZopSetAttribute(one, "VALUE", "x");
  mapped(ZopDialog(one));
  // On a multiline the new text starts a line of its own. On a single-line text it simply follows
  // the old one.
  ZopSetAttribute(one, "APPEND", "y");
  EXPECT_EQ(edit(hwnd(one)).text, "x\r\ny");
  EXPECT_STREQ(ZopGetAttribute(one, "VALUE"), "x\ny");
}

TEST_F(ValueTest, TextCaretSelectionInsertAndTypedText) {
  Zhandle* t = ZopText(nullptr);
  ZopSetAttribute(t, "VALUE", "abcdef");
  mapped(ZopDialog(t));
  ZopSetAttribute(t, "CARET", "3");
  // Positions count from 1 in the attributes and from 0 in the control.
  EXPECT_EQ(edit(hwnd(t)).sel_start, 2);
  ZopSetAttribute(t, "SELECTION", "2:4");
  // 2:4 means offsets 1 to 3, with the end not included, so "bc" is selected.
  EXPECT_EQ(edit(hwnd(t)).sel_start, 1);
  EXPECT_EQ(edit(hwnd(t)).sel_end, 3);
  ZopSetAttribute(t, "SELECTION", "4");  // unreadable: unchanged
  EXPECT_EQ(edit(hwnd(t)).sel_end, 3);
  ZopSetAttribute(t, "INSERT", "XY");
  // INSERT replaces the selection, here "bc", with XY. It can be undone like typed text.
  EXPECT_EQ(edit(hwnd(t)).text, "aXYdef");
  EXPECT_TRUE(edit(hwnd(t)).can_undo);
  ZopSetAttribute(t, "READONLY", "YES");
  EXPECT_TRUE(edit(hwnd(t)).read_only);
  ZopSetAttribute(t, "SELECTION", "1:2");
  // A read-only control refuses typing, so the setter lifts that state, types Q over the selected
  // a and then sets it again.
  ZopSetAttribute(t, "SELECTEDTEXT", "Q");
  EXPECT_EQ(edit(hwnd(t)).text, "QXYdef");
  EXPECT_TRUE(edit(hwnd(t)).read_only);  // restored after typing
  // Only exactly YES makes the text read-only, so this lower-case value turns it off.
  ZopSetAttribute(t, "READONLY", "yes");
  EXPECT_FALSE(edit(hwnd(t)).read_only);
  ZopSetAttribute(t, "NC", "4");
  EXPECT_EQ(edit(hwnd(t)).limit, 4);
  // The limit of 4 holds for typing only. The six characters already there stay, and APPEND still
  // adds a seventh.
  ZopSetAttribute(t, "APPEND", "!");
  EXPECT_STREQ(ZopGetAttribute(t, "VALUE"), "QXYdef!");
}

TEST_F(ValueTest, EditableListUsesItsEditWindow) {
  Zhandle* l = ZopList(nullptr);
  ZopSetAttributes(l, "EDITBOX=YES, DROPDOWN=YES, 1=one");
  mapped(ZopDialog(l));
  // The edit window inside the combo belongs to no element of its own. Its handle is kept as a
  // bare pointer in the list's table.
  HWND e = reinterpret_cast<HWND>(zopAttribGetLocal(l, "_EDITBOX_ZOPWIN"));
  ASSERT_NE(e, nullptr);
  // The text isn't one of the list's items. With an edit box, VALUE is whatever the box holds, not
  // an item number.
  ZopSetAttribute(l, "VALUE", "typed");
  EXPECT_EQ(edit(e).text, "typed");
  EXPECT_STREQ(ZopGetAttribute(l, "VALUE"), "typed");
  ZopSetAttribute(l, "SELECTION", "2:4");
  EXPECT_EQ(edit(e).sel_start, 1);
  EXPECT_EQ(edit(e).sel_end, 3);
  // Offsets 1 to 3 of "typed" are y and p.
  EXPECT_STREQ(ZopGetAttribute(l, "SELECTEDTEXT"), "yp");
  ZopSetAttribute(l, "SHOWDROPDOWN", "YES");
  EXPECT_TRUE(list(l).dropped);
  // As with READONLY, only exactly YES counts, so this closes the list again.
  ZopSetAttribute(l, "SHOWDROPDOWN", "yes");
  EXPECT_FALSE(list(l).dropped);
}

TEST_F(ValueTest, ZboxValueSwitchesTheShownChild) {
  Zhandle* a = ZopLabel("a");
  Zhandle* b = ZopLabel("b");
  ZopSetHandle("za", a);
  ZopSetHandle("zb", b);
  Zhandle* zbox = ZopZbox(a, b, nullptr);
  Zhandle* dialog = mapped(ZopDialog(zbox));
  // No VALUE was given, so the first child is the one shown.
  ZopShowXY(dialog, 0, 0);
  EXPECT_TRUE(IsWindowVisible(hwnd(a)));
  EXPECT_FALSE(IsWindowVisible(hwnd(b)));
  // VALUE takes a child's registered name. The old child is hidden and the new one shown, and the
  // name is stored so that the next change knows which child to hide.
  ZopSetAttribute(zbox, "VALUE", "zb");
  EXPECT_FALSE(IsWindowVisible(hwnd(a)));
  EXPECT_TRUE(IsWindowVisible(hwnd(b)));
  EXPECT_STREQ(zopAttribGetLocal(zbox, "DRV_ZBOX_OLDVALUE"), "zb");
}

TEST_F(ValueTest, LineFeedsBecomeCarriageReturnLineFeeds) {
  struct Case {
    const char* in;
    const char* out;
    // Tells whether the result is a new buffer that the caller must free, or needed no conversion.
    int allocated;
  };
  const Case cases[] = {
      {"a\nb", "a\r\nb", 1}, {"a\r\nb", "a\r\nb", 0}, {"\n\n", "\r\n\r\n", 1}, {"", "", 0}};
  for (const Case& c : cases) {
    // Starts at -1, which is not a valid answer, so the checks fail if the function doesn't set
    // it.
    int allocated = -1;
    char* out = zopwinToCrLf(c.in, &allocated);
    EXPECT_STREQ(out, c.out);
    EXPECT_EQ(allocated, c.allocated);
    // Only a converted text may be freed. In the other cases nothing was allocated, and freeing
    // the pointer would hit a string literal.
    if (allocated) std::free(out);
  }
  int allocated = -1;
  // Null comes back as null with nothing to free, so callers can pass on a missing value
  // unchecked.
  EXPECT_EQ(zopwinToCrLf(nullptr, &allocated), nullptr);
  EXPECT_EQ(allocated, 0);
}

}  // namespace
