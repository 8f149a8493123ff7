// Native menus: labels with their mnemonic, menu ids, entry states, a dialog's menu bar, popup
// menus and menu-bar choices reaching ACTION with the check-mark state, and unmapping.
#include <string>

#include "win/zopwinattr.h"
#include "win_fixture.h"

namespace {

// The item and check state of each recordAction call, in call order. SetUp empties it, so the
// sizes checked below count only the current test's calls.
std::vector<std::pair<Zhandle*, int>> actions;

int recordAction(Zhandle* item, int checked) {
  actions.emplace_back(item, checked);
  return ZOP_DEFAULT;
}

class MenuTest : public DriverTest {
 protected:
  void SetUp() override {
    DriverTest::SetUp();
    actions.clear();
    // Menu actions receive the check state as a second argument, so the function is stored under a
    // cast to the one-argument callback type.
    ZopSetFunction("record",
                   reinterpret_cast<Zcallback>(reinterpret_cast<void (*)()>(recordAction)));
  }
  static std::string entryText(HMENU menu, UINT id, UINT flags = MF_BYCOMMAND) {
    // Starts empty, so a missing or untitled entry reads as "". Text longer than 63 characters
    // would be cut off.
    char text[64] = "";
    GetMenuStringA(menu, id, text, sizeof text, flags);
    return text;
  }
  // For a menu this is its own handle, for an item or separator that of the menu it sits in, and
  // for a submenu the popup it opens.
  static HMENU native(Zhandle* e) { return static_cast<HMENU>(e->nativeHandle); }
};

TEST_F(MenuTest, LabelsTakeAnAmpersandBeforeTheKeyCharacter) {
  // A plain key uses its first character, so "Kx" marks the K of "Kilo". After "K_" a single
  // character is looked up in the title, as "K_i" gives "F&ile", while K_SP means a space and
  // K_plus a plus sign. Other longer names such as K_F1 and K_cK, and characters not in the title,
  // leave the label unmarked; a null title gives an empty label.
  struct Case {
    const char* title;
    const char* key;
    const char* label;
  } cases[] = {
      {"File", "F", "&File"},      {"File", "z", "File"},       {"File", nullptr, "File"},
      {"File", "K_i", "F&ile"},    {"File", "K_F", "&File"},    {"File", "K_F1", "File"},
      {"Save all", "K_SP", "Save& all"}, {"Kilo", "K_cK", "Kilo"}, {"Kilo", "Kx", "&Kilo"},
      {"a+b", "K_plus", "a&+b"},  {nullptr, "F", ""},
  };
  for (const Case& c : cases) {
    // The label is made from the title passed to zopwinMenuLabel, so the item's own title must not
    // show up in the result.
    Zhandle* item = ZopItem("unused", nullptr);
    if (c.key) ZopSetAttribute(item, "KEY", c.key);
    EXPECT_STREQ(zopwinMenuLabel(item, c.title), c.label) << (c.key ? c.key : "no key");
    // The label is also kept on the item, so both comparisons come before the item is destroyed.
    EXPECT_STREQ(zopAttribGetLocal(item, "WIN_MENULABEL"), c.label);
    ZopDestroy(item);
  }
}

TEST_F(MenuTest, MenuMappedFirstAfterOpenNumbersItselfAndItsChildrenFromTen) {
  Zhandle* a = ZopItem("Open", nullptr);
  Zhandle* sep = ZopSeparator();
  Zhandle* b = ZopItem("Quit", nullptr);
  Zhandle* menu = ZopMenu(a, sep, b, nullptr);
  ZopMap(menu);
  // One counter serves the menu and its entries, and the separator uses up a number too: 10, then
  // 11, 12 and 13.
  EXPECT_EQ(menu->id, 10);
  EXPECT_EQ(a->id, 11);
  EXPECT_EQ(sep->id, 12);
  EXPECT_EQ(b->id, 13);
  EXPECT_EQ(zopwinMenuItemFromId(11), a);
  EXPECT_EQ(zopwinMenuItemFromId(13), b);
  // Kept in a local because the element is destroyed below, where IsMenu has to show that the
  // native menu went with it.
  HMENU m = native(menu);
  ASSERT_TRUE(IsMenu(m));
  EXPECT_EQ(native(a), m);
  EXPECT_EQ(native(sep), m);
  EXPECT_EQ(GetMenuItemCount(m), 3);
  EXPECT_EQ(GetMenuState(m, 12, MF_BYCOMMAND), static_cast<UINT>(MF_SEPARATOR));
  EXPECT_EQ(entryText(m, 13), "Quit");

  // Unmapping frees the ids: a new menu starts from ten again.
  ZopDestroy(menu);
  EXPECT_EQ(zopwinMenuItemFromId(11), nullptr);
  EXPECT_FALSE(IsMenu(m));
  Zhandle* again = ZopMenu(ZopItem("x", nullptr), nullptr);
  ZopMap(again);
  EXPECT_EQ(again->id, 10);
}

TEST_F(MenuTest, EntriesAreCheckedGreyedAndSubmenusBecomePopups) {
  Zhandle* on = ZopItem("On", nullptr);
  ZopSetAttribute(on, "VALUE", "ON");
  Zhandle* lower = ZopItem("Lower", nullptr);
  // VALUE is compared with regard to case: "on" leaves the entry unchecked, as the state 0 below
  // shows.
  ZopSetAttribute(lower, "VALUE", "on");
  Zhandle* off = ZopItem("Off", nullptr);
  ZopSetAttribute(off, "ACTIVE", "NO");
  Zhandle* inner = ZopItem("Inner", nullptr);
  Zhandle* sub = ZopSubmenu("More", ZopMenu(inner, nullptr));
  ZopSetAttribute(sub, "ACTIVE", "NO");
  Zhandle* untitled = ZopSubmenu(nullptr, ZopMenu(ZopItem("y", nullptr), nullptr));
  Zhandle* menu = ZopMenu(on, lower, off, sub, untitled, nullptr);
  ZopMap(menu);
  HMENU m = native(menu);
  EXPECT_EQ(GetMenuState(m, static_cast<UINT>(on->id), MF_BYCOMMAND), static_cast<UINT>(MF_CHECKED));
  EXPECT_EQ(GetMenuState(m, static_cast<UINT>(lower->id), MF_BYCOMMAND), 0u);
  EXPECT_EQ(GetMenuState(m, static_cast<UINT>(off->id), MF_BYCOMMAND), static_cast<UINT>(MF_GRAYED));
  // Submenus are looked up by position, counted from 0: "More" is the fourth entry and the
  // untitled one, at 4, still takes a place.
  HMENU popup = GetSubMenu(m, 3);
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(native(sub), popup);
  EXPECT_EQ(native(sub->firstChild), popup);
  EXPECT_EQ(native(inner), popup);
  // For an entry that opens a submenu, GetMenuState puts the number of its items in the high byte,
  // so only the two flags are compared.
  EXPECT_EQ(GetMenuState(m, 3, MF_BYPOSITION) & (MF_POPUP | MF_GRAYED),
            static_cast<UINT>(MF_POPUP | MF_GRAYED));
  EXPECT_EQ(entryText(m, 3, MF_BYPOSITION), "More");
  EXPECT_EQ(entryText(m, 4, MF_BYPOSITION), "");
  EXPECT_EQ(entryText(popup, static_cast<UINT>(inner->id)), "Inner");
  EXPECT_EQ(zopwinMenuItemFromId(inner->id), inner);
}

TEST_F(MenuTest, PopupMenuChoiceCallsActionWithTheCheckMarkState) {
  Zhandle* plain = ZopItem("Plain", "record");
  Zhandle* checked = ZopItem("Checked", "record");
  ZopSetAttribute(checked, "VALUE", "ON");
  Zhandle* menu = ZopMenu(plain, checked, nullptr);
  // The popup's owner is the last window the dialog procedure served.
  ASSERT_EQ(ZopMap(ZopDialog(ZopButton("b", nullptr))), 0);
  // Mapping the dialog is enough to record a window here; it is never shown.
  ASSERT_NE(zopwinLastWindow, nullptr);
  // Built on first popup, then reused.
  plat_test_choose_menu_item(static_cast<UINT>(11));
  EXPECT_EQ(ZopPopup(menu, 10, 10), 0);
  ASSERT_NE(menu->nativeHandle, nullptr);
  EXPECT_EQ(plain->id, 11);
  // The ids exist only once the first popup has built the menu. That is why the first choice is
  // the literal 11 and this one can read checked->id.
  plat_test_choose_menu_item(static_cast<UINT>(checked->id));
  EXPECT_EQ(ZopPopup(menu, 10, 10), 0);
  // Cancelled: no action.
  plat_test_choose_menu_item(0);
  EXPECT_EQ(ZopPopup(menu, 10, 10), 0);
  ASSERT_EQ(actions.size(), 2u);
  EXPECT_EQ(actions[0], std::make_pair(plain, 0));
  EXPECT_EQ(actions[1], std::make_pair(checked, 1));
}

TEST_F(MenuTest, DialogMenuBarIsBuiltAtMappingAndReachesActionFromTheMenuBar) {
  Zhandle* item = ZopItem("Go", "record");
  ZopSetAttribute(item, "VALUE", "ON");
  Zhandle* menu = ZopMenu(ZopSubmenu("File", ZopMenu(item, nullptr)), nullptr);
  ZopSetHandle("mainmenu", menu);
  Zhandle* dialog = ZopDialog(ZopButton("b", nullptr));
  ZopSetAttribute(dialog, "MENU", "mainmenu");
  ASSERT_EQ(ZopMap(dialog), 0);
  HWND w = hwnd(dialog);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(GetMenu(w), native(menu));
  // The link goes one way: the menu points up to the dialog, which is how ZopGetDialog finds it
  // from an item, but the dialog's children do not include the menu.
  EXPECT_EQ(menu->parent, dialog);
  EXPECT_EQ(dialog->firstChild->brother, nullptr);  // not in the child list
  EXPECT_EQ(ZopGetDialog(item), dialog);
  EXPECT_EQ(static_cast<Zhandle*>(static_cast<void*>(zopAttribGetLocal(menu, "ZOPWIN_DIALOG"))),
            dialog);

  plat_test_choose_menu_item(static_cast<UINT>(item->id));
  // The system command opens the menu bar, where the prepared choice is taken. The pump then
  // dispatches the resulting command, so the action is checked only after it.
  SendMessageA(w, WM_SYSCOMMAND, SC_KEYMENU, 0);
  plat_test_pump();
  ASSERT_EQ(actions.size(), 1u);
  EXPECT_EQ(actions[0], std::make_pair(item, 1));

  // Destroying the dialog leaves the menu on its own, pointing at no freed dialog.
  ZopDestroy(dialog);
  EXPECT_EQ(menu->parent, nullptr);
  EXPECT_EQ(zopAttribGetLocal(menu, "ZOPWIN_DIALOG"), nullptr);
  EXPECT_EQ(ZopGetDialog(item), nullptr);
  // The menu outlives the dialog that used it and still has to be destroyed by its owner.
  EXPECT_EQ(ZopDestroy(menu), 0);
}

TEST_F(MenuTest, MenuSetterBuildsANewBarOrRemovesIt) {
  Zhandle* first = ZopMenu(ZopItem("a", nullptr), nullptr);
  Zhandle* second = ZopMenu(ZopItem("b", nullptr), nullptr);
  ZopSetHandle("first", first);
  ZopSetHandle("second", second);
  Zhandle* dialog = ZopDialog(ZopButton("b", nullptr));
  ZopSetAttribute(dialog, "MENU", "first");
  ASSERT_EQ(ZopMap(dialog), 0);
  HWND w = hwnd(dialog);
  ZopSetAttribute(dialog, "MENU", "second");
  EXPECT_EQ(GetMenu(w), native(second));
  EXPECT_EQ(second->parent, dialog);
  // No element is registered as "nothing", and such a name takes the bar off instead of keeping
  // the old one.
  ZopSetAttribute(dialog, "MENU", "nothing");
  EXPECT_EQ(GetMenu(w), nullptr);
}

}  // namespace
