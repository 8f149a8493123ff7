// Function and name registries and the dialog list.
#include <gtest/gtest.h>

#include "toolkit_fixture.h"
#include "zop.h"
#include "zophandle.h"

namespace {

using Registry = ToolkitTest;

// Exercises the registries that map names to callbacks and to elements, and the list of open
// dialogs. The callbacks are compared by address and not called. Setting a name returns what it
// stood for before, and setting it to null removes it, which the tests use to see each
// replacement. The registries are shared state, so the order of calls within a test matters, while
// the fixture opens and closes them around each test.
int callbackA(Zhandle*) { return 1; }
int callbackB(Zhandle*) { return 2; }
int fallback(Zhandle*) { return 3; }

TEST_F(Registry, FunctionsFallBackToDefaultButNotForIdle) {
  EXPECT_EQ(ZopGetFunction("missing"), nullptr);
  EXPECT_EQ(ZopSetFunction("zop-default", fallback), nullptr);
  EXPECT_EQ(ZopGetFunction("missing"), fallback);
  // The name that was asked for is remembered, not "zop-default", which supplied the function.
  EXPECT_STREQ(zopGetLastFunctionName(), "missing");
  // With only the default set, the idle name still gives null, so a caller can tell that no idle
  // function was registered.
  EXPECT_EQ(ZopGetFunction("zop-idle"), nullptr);
  ZopSetFunction("zop-idle", callbackA);
  EXPECT_EQ(ZopGetFunction("zop-idle"), callbackA);
  EXPECT_EQ(ZopSetFunction("cb", callbackA), nullptr);
  EXPECT_EQ(ZopSetFunction("cb", callbackB), callbackA);
  EXPECT_EQ(ZopGetFunction("cb"), callbackB);
  EXPECT_EQ(ZopSetFunction("cb", nullptr), callbackB);
  // Once its own entry is gone, "cb" falls back to the default like a name that was not set.
  EXPECT_EQ(ZopGetFunction("cb"), fallback);
  EXPECT_EQ(ZopSetFunction(nullptr, callbackA), nullptr);
  // A null name does not reach the default, and the lookup also clears the remembered name.
  EXPECT_EQ(ZopGetFunction(nullptr), nullptr);
  EXPECT_EQ(zopGetLastFunctionName(), nullptr);
}

TEST_F(Registry, NamesMoveAndUnregister) {
  Zhandle* e = ZopFill();
  Zhandle* f = ZopFill();
  EXPECT_EQ(ZopSetHandle("a", e), nullptr);
  // Names lead to elements in one table and elements to a name in another. Moving "a" changes the
  // first for both elements, but e keeps its reverse entry.
  EXPECT_EQ(ZopSetHandle("a", f), e);
  EXPECT_EQ(ZopGetHandle("a"), f);
  EXPECT_STREQ(ZopGetName(f), "a");
  EXPECT_STREQ(ZopGetName(e), "a");  // the reverse entry keeps the last name set
  EXPECT_EQ(ZopSetHandle("a", nullptr), f);
  EXPECT_EQ(ZopGetName(f), nullptr);
  EXPECT_EQ(ZopGetHandle("a"), nullptr);
  EXPECT_EQ(ZopGetHandle(nullptr), nullptr);
  // Removing an older name leaves the element its later one.
  ZopSetHandle("old", e);
  ZopSetHandle("new", e);
  // The reverse entry of e is "new" by now, so removing "old" must not clear it.
  EXPECT_EQ(ZopSetHandle("old", nullptr), e);
  EXPECT_STREQ(ZopGetName(e), "new");
  EXPECT_EQ(ZopGetHandle("new"), e);
  ZopDestroy(e);
  ZopDestroy(f);
}

TEST_F(Registry, AllNamesAndDialogsRespectTheRoom) {
  Zhandle* d1 = ZopDialog(nullptr);
  Zhandle* d2 = ZopDialog(nullptr);
  Zhandle* d3 = ZopDialog(nullptr);
  Zhandle* label = ZopLabel("x");
  ZopSetHandle("d1", d1);
  ZopSetHandle("d2", d2);
  ZopSetHandle("d3", d3);
  ZopSetHandle("lbl", label);
  char* names[5];
  EXPECT_EQ(ZopGetAllDialogs(names, 2), 2);
  // The label is left out of the count, and with room to spare a null follows the last name.
  EXPECT_EQ(ZopGetAllDialogs(names, 5), 3);
  EXPECT_EQ(names[3], nullptr);
  // Looks each name up instead of expecting a fixed order of names.
  for (int i = 0; i < 3; i++) EXPECT_EQ(ZopGetHandle(names[i])->className, zopClassName.dialog);
  EXPECT_EQ(ZopGetAllNames(names, 5), 4);
  EXPECT_EQ(names[4], nullptr);
  EXPECT_EQ(ZopGetAllNames(names, 0), 0);
  for (Zhandle* e : {d1, d2, d3, label}) ZopDestroy(e);
}

TEST_F(Registry, DialogListIsNewestFirst) {
  Zhandle* d1 = ZopDialog(nullptr);
  Zhandle* d2 = ZopDialog(nullptr);
  Zhandle* d3 = ZopDialog(nullptr);
  EXPECT_EQ(zopDialogListFirst(), d3);
  EXPECT_EQ(zopDialogListNext(), d2);
  // Removing the dialog under the cursor does not break the iteration.
  zopDialogListRemove(d1);
  // The iteration stood at d2 with only d1 to come, and d1 has just been removed.
  EXPECT_EQ(zopDialogListNext(), nullptr);
  zopDialogListAdd(d1);
  // Adding puts a dialog at the front, so d1 is now the first one out although it is the oldest.
  EXPECT_EQ(zopDialogListPop(), d1);
  EXPECT_EQ(zopDialogListFirst(), d3);
  EXPECT_EQ(zopDialogListNext(), d2);
  EXPECT_EQ(zopDialogListNext(), nullptr);
  // d1 is no longer in the list at this point, so destroying a dialog also has to work when it is
  // not listed.
  for (Zhandle* e : {d1, d2, d3}) ZopDestroy(e);
}

}  // namespace
