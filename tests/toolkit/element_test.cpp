// Element records and trees: linking, navigation, destruction with names and the dialog list.
#include <gtest/gtest.h>

#include <vector>

#include "toolkit_fixture.h"
#include "zop.h"
#include "zophandle.h"

namespace {

using Element = ToolkitTest;

// Builds small element trees, changes their links and reads the result back through the navigation
// calls, the name registry and the dialog list. An element without a parent is a root, and
// destroying a root takes everything below it along, so the tests end by destroying their roots
// and leave out the children. Elements that are not linked to each other have to be destroyed one
// by one. Pointers are compared for identity, so an expected child is the very element that was
// appended.
TEST_F(Element, NewElementIsUnknownAndUnlinked) {
  Zhandle* e = zopHandleCreate();
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->className, zopClassName.unknown);
  EXPECT_EQ(e->id, -1);
  EXPECT_NE(e->attributes, nullptr);
  EXPECT_EQ(ZopGetParent(e), nullptr);
  EXPECT_EQ(e->nativeHandle, nullptr);
  ZopDestroy(e);
}

TEST_F(Element, AppendDetachAndNavigate) {
  Zhandle* box = ZopVbox(nullptr);
  Zhandle* a = ZopFill();
  Zhandle* b = ZopFill();
  // A null parent or a null child is refused with a null result; a successful append returns the
  // parent instead.
  EXPECT_EQ(ZopAppend(nullptr, a), nullptr);
  EXPECT_EQ(ZopAppend(box, nullptr), nullptr);
  EXPECT_EQ(ZopGetFirstChild(box), nullptr);
  EXPECT_EQ(ZopAppend(box, a), box);
  EXPECT_EQ(ZopAppend(box, b), box);
  EXPECT_EQ(childrenOf(box), (std::vector<Zhandle*>{a, b}));
  EXPECT_EQ(ZopGetNextChild(box, b), nullptr);
  EXPECT_EQ(zopChildLast(box), b);
  EXPECT_EQ(ZopGetParent(b), box);
  // From here on a is a root of its own, so destroying box no longer reaches it and it needs its
  // own destroy call below.
  ZopDetach(a);
  EXPECT_EQ(childrenOf(box), (std::vector<Zhandle*>{b}));
  EXPECT_EQ(ZopGetParent(a), nullptr);
  EXPECT_EQ(ZopGetBrother(a), nullptr);
  ZopDetach(a);  // no parent: nothing
  ZopDestroy(a);
  ZopDestroy(box);
}

TEST_F(Element, AppendMovesALinkedChildAndRefusesCycles) {
  Zhandle* first = ZopVbox(nullptr);
  Zhandle* second = ZopHbox(nullptr);
  Zhandle* inner = ZopVbox(nullptr);
  ZopAppend(first, inner);
  // An element has one parent at most, so appending inner to second also has to take it out of the
  // list of first.
  ZopAppend(second, inner);
  EXPECT_EQ(childrenOf(first), std::vector<Zhandle*>{});
  EXPECT_EQ(childrenOf(second), std::vector<Zhandle*>{inner});
  // Accepting this link would close a loop, and a walk up the parents would then not end.
  EXPECT_EQ(ZopAppend(inner, second), nullptr);  // second is inner's parent
  EXPECT_EQ(ZopAppend(inner, inner), nullptr);
  EXPECT_EQ(ZopGetParent(second), nullptr);
  ZopDestroy(first);
  ZopDestroy(second);
}

TEST_F(Element, DestroyingAChildKeepsTheOthersInOrder) {
  Zhandle* a = ZopFill();
  Zhandle* b = ZopFill();
  Zhandle* c = ZopFill();
  Zhandle* box = ZopVbox(a, b, c, nullptr);
  Zhandle* dialog = ZopDialog(box);
  // The middle child is the hard case: the link from a has to be led past b to c.
  ZopDestroy(b);
  EXPECT_EQ(childrenOf(box), (std::vector<Zhandle*>{a, c}));
  EXPECT_FALSE(zopHandleIsAlive(b));
  EXPECT_TRUE(zopHandleIsAlive(a));
  EXPECT_EQ(zopDialogListFirst(), dialog);
  // Takes box, a and c along and leaves the dialog list empty. The missing root at the end shows
  // that nothing was left behind.
  ZopDestroy(dialog);
  EXPECT_EQ(zopDialogListFirst(), nullptr);
  EXPECT_FALSE(zopHandleIsAlive(a));
  EXPECT_EQ(zopHandleAnyRoot(), nullptr);
}

TEST_F(Element, DestroyReleasesEveryNameOfTheElement) {
  Zhandle* e = ZopFill();
  Zhandle* other = ZopFill();
  ZopSetHandle("one", e);
  ZopSetHandle("two", e);
  ZopSetHandle("moved", e);
  // The name now belongs to other, so destroying e must release "one" and "two" but leave "moved"
  // alone.
  ZopSetHandle("moved", other);
  ZopDestroy(e);
  EXPECT_EQ(ZopGetHandle("one"), nullptr);
  EXPECT_EQ(ZopGetHandle("two"), nullptr);
  EXPECT_EQ(ZopGetHandle("moved"), other);
  EXPECT_STREQ(ZopGetName(other), "moved");
  ZopDestroy(other);
  EXPECT_EQ(ZopGetHandle("moved"), nullptr);
}

TEST_F(Element, GetDialogFollowsParentsAndMenus) {
  Zhandle* item = ZopItem("Open", "open_cb");
  Zhandle* menu = ZopMenu(item, nullptr);
  Zhandle* lonely = ZopItem("x", nullptr);
  Zhandle* unused = ZopMenu(lonely, nullptr);
  Zhandle* label = ZopLabel("l");
  Zhandle* dialog = ZopDialog(ZopVbox(label, nullptr));
  ZopSetHandle("main_menu", menu);
  // The menu is not a child of the dialog. The only connection is the attribute, which holds the
  // name registered for the menu, so the search goes from item to menu and from there by name to
  // the dialog.
  ZopSetAttribute(dialog, "MENU", "main_menu");
  EXPECT_EQ(ZopGetDialog(label), dialog);
  EXPECT_EQ(ZopGetDialog(dialog), dialog);
  EXPECT_EQ(ZopGetDialog(item), dialog);
  EXPECT_EQ(ZopGetDialog(lonely), nullptr);
  EXPECT_EQ(ZopGetDialog(nullptr), nullptr);
  Zhandle* box = ZopHbox(nullptr);
  EXPECT_EQ(ZopGetDialog(box), nullptr);
  for (Zhandle* e : {menu, unused, dialog, box}) ZopDestroy(e);
}

TEST_F(Element, TreeFindIsDepthFirstBelowTheRoot) {
  Zhandle* deep = ZopLabel("deep");
  Zhandle* inner = ZopVbox(deep, nullptr);
  Zhandle* later = ZopLabel("later");
  Zhandle* root = ZopHbox(inner, later, nullptr);
  auto isLabel = [](Zhandle*, Zhandle* c) { return c->className == zopClassName.label ? 1 : 0; };
  // later is nearer to the root, but deep comes first because the whole subtree of inner is
  // searched before its brother.
  EXPECT_EQ(zopTreeFind(root, isLabel), deep);
  auto isHbox = [](Zhandle*, Zhandle* c) { return c->className == zopClassName.hbox ? 1 : 0; };
  EXPECT_EQ(zopTreeFind(root, isHbox), nullptr);  // the root itself is not tested
  EXPECT_EQ(zopTreeFind(later, isLabel), nullptr);
  ZopDestroy(root);
}

TEST_F(Element, RadioIsFoundUpTheTree) {
  Zhandle* toggle = ZopToggle("t", nullptr);
  Zhandle* radio = ZopRadio(ZopVbox(toggle, nullptr));
  // The search passes the vbox between toggle and radio. It also accepts the element it starts
  // from, as the next check shows.
  EXPECT_EQ(zopGetRadio(toggle), radio);
  EXPECT_EQ(zopGetRadio(radio), radio);
  Zhandle* alone = ZopToggle("u", nullptr);
  EXPECT_EQ(zopGetRadio(alone), nullptr);
  ZopDestroy(radio);
  ZopDestroy(alone);
}

}  // namespace
