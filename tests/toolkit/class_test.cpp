// User element classes: registry, default methods, method slots and dispatch.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "toolkit_fixture.h"
#include "zop.h"
#include "zophandle.h"

namespace {

using Classes = ToolkitTest;

// Registers small user classes, puts functions into their method slots one at a time or through a
// record, and checks how creation, attribute lookup, sizing and mapping reach them. The test
// methods, apart from popup, append to the shared calls vector. The dispatch test clears it,
// drives one element through its whole life and compares the complete sequence at the end, so an
// extra or missing call fails as surely as a wrong one.
std::vector<std::string> calls;

int fixedSize(Zhandle*, int* w, int* h) {
  calls.push_back("GETSIZE");
  *w = 40;
  *h = 30;
  // zopMethodSetNaturalSize passes this result on, which lets the dispatch test see that the value
  // came from here.
  return 0x20;
}
char* computed(Zhandle*, const char* name) {
  // The pointer is used after the function returns, so the text needs static storage. NULL for
  // other names lets the lookup go on to the attribute table.
  static char text[] = "computed";
  calls.push_back(std::string("GETATTR ") + name);
  return std::strcmp(name, "SPECIAL") == 0 ? text : nullptr;
}
void destroyed(Zhandle*) { calls.push_back("DESTROY"); }
int popup(Zhandle*, int x, int y) { return x + y; }
void mapped(Zhandle*, Zhandle*) { calls.push_back("MAP"); }

TEST_F(Classes, CreateRefusesDuplicatesAndNull) {
  Zclass* timer = zopClassCreate("timer", nullptr);
  ASSERT_NE(timer, nullptr);
  // The name alone decides: a different format does not make a second "timer" acceptable.
  EXPECT_EQ(zopClassCreate("timer", "c"), nullptr);
  EXPECT_EQ(zopClassCreate(nullptr, nullptr), nullptr);
  EXPECT_EQ(zopClassFind("timer"), timer);
  EXPECT_EQ(zopClassGetFormat(timer), nullptr);
  EXPECT_STREQ(zopClassGetName(timer), "timer");
  EXPECT_EQ(zopClassFind("Timer"), nullptr);
  zopClassDestroy(timer);
  EXPECT_EQ(zopClassFind("timer"), nullptr);
  // A registered class name is recognised as an LED keyword, as the next test shows; after the
  // class is destroyed its name must be unknown again.
  EXPECT_EQ(zopLedKeyword("timer"), zopClassName.unknown);
}

TEST_F(Classes, DefaultClassMakesACanvasWithAnEmptyAction) {
  Zclass* cls = zopClassCreate("Gadget", "s");
  ASSERT_NE(cls, nullptr);
  // The keyword lookup ignores case, unlike zopClassFind, which is why GADGET matches the class
  // registered as "Gadget".
  EXPECT_EQ(zopLedKeyword("GADGET"), zopClassName.control);
  // Creation by name converts the name to lower case, so the class is found under "gadget" only.
  EXPECT_EQ(ZopCreate("Gadget"), nullptr);
  // The registry treats "Gadget" and "gadget" as two classes, so this second registration succeeds
  // beside the first.
  Zclass* lower = zopClassCreate("gadget", nullptr);
  Zhandle* e = ZopCreate("GADGET");
  ASSERT_NE(e, nullptr);
  // The element's built-in class is canvas; the user class is attached through userClass, and that
  // is the name ZopGetType reports.
  EXPECT_EQ(e->className, zopClassName.canvas);
  EXPECT_EQ(e->userClass, lower);
  EXPECT_STREQ(ZopGetType(e), "gadget");
  EXPECT_STREQ(ZopGetAttribute(e, "ACTION"), "");
  ZopDestroy(e);
}

TEST_F(Classes, MethodNamesAreExact) {
  Zclass* cls = zopClassCreate("c1", nullptr);
  // A result of 1 means refused and 0 means stored. The lower-case name matches no slot, so
  // SETATTR keeps its default function.
  EXPECT_EQ(zopClassSetMethod(cls, "setattr", destroyed), 1);
  EXPECT_EQ(zopClassGetMethod(cls, "SETATTR"), reinterpret_cast<ZclassMethod>(zopClassDefaultSetAttr));
  EXPECT_EQ(zopClassSetMethod(cls, "DESTROY", destroyed), 0);
  EXPECT_EQ(zopClassGetMethod(cls, "DESTROY"), reinterpret_cast<ZclassMethod>(destroyed));
  EXPECT_EQ(zopClassSetMethod(nullptr, "DESTROY", destroyed), 1);
  EXPECT_EQ(zopClassSetMethod(cls, nullptr, destroyed), 1);
  // An unknown name and a known but empty slot both give NULL, so the result cannot tell them
  // apart.
  EXPECT_EQ(zopClassGetMethod(cls, "NOPE"), nullptr);
  EXPECT_EQ(zopClassGetMethod(cls, "POPUP"), nullptr);
}

TEST_F(Classes, AMethodRecordSetsWhatItNamesAndKeepsTheRest) {
  Zclass* cls = zopClassCreate("recorded", nullptr);
  // Designated initializers must follow the order in which the record declares its fields. A field
  // left out does not touch its slot, so SETATTR still holds the default.
  zopClassSetMethods(cls, {.getSize = fixedSize, .destroy = destroyed, .popup = popup});
  EXPECT_EQ(zopClassGetMethod(cls, "GETSIZE"), reinterpret_cast<ZclassMethod>(fixedSize));
  EXPECT_EQ(zopClassGetMethod(cls, "DESTROY"), reinterpret_cast<ZclassMethod>(destroyed));
  EXPECT_EQ(zopClassGetMethod(cls, "POPUP"), reinterpret_cast<ZclassMethod>(popup));
  EXPECT_EQ(zopClassGetMethod(cls, "SETATTR"), reinterpret_cast<ZclassMethod>(zopClassDefaultSetAttr));
  zopClassSetMethods(cls, {.getAttr = computed});  // a second record adds to the first
  EXPECT_EQ(zopClassGetMethod(cls, "GETATTR"), reinterpret_cast<ZclassMethod>(computed));
  EXPECT_EQ(zopClassGetMethod(cls, "DESTROY"), reinterpret_cast<ZclassMethod>(destroyed));
  zopClassSetMethods(nullptr, {.destroy = destroyed});  // no class: nothing happens
}

TEST_F(Classes, EmptySlotsGiveNeutralResults) {
  Zclass* cls = zopClassCreate("bare", nullptr);
  // Storing NULL is accepted and empties the slot, which a record with the field left out cannot
  // do.
  for (const char* m : {"SETATTR", "GETATTR", "GETDEFAULTATTR", "SETNATURALSIZE", "GETSIZE"})
    EXPECT_EQ(zopClassSetMethod(cls, m, static_cast<ZclassMethod>(nullptr)), 0);
  Zhandle* e = ZopCreate("bare");
  ASSERT_NE(e, nullptr);
  ZopSetAttribute(e, "SEPARATOR", "HORIZONTAL");  // no setter runs: only the table changes
  EXPECT_STREQ(zopAttribGetLocal(e, "SEPARATOR"), "HORIZONTAL");
  EXPECT_EQ(zopAttribGetLocal(e, "RASTERSIZE"), nullptr);
  Zhandle* box = ZopVbox(e, nullptr);
  ZopSetAttribute(box, "FGCOLOR", "1 2 3");
  EXPECT_STREQ(ZopGetAttribute(e, "FGCOLOR"), "1 2 3");  // inherited without a GETATTR
  EXPECT_EQ(ZopGetAttribute(e, "XMAX"), nullptr);       // no default without GETDEFAULTATTR
  EXPECT_EQ(zopMethodSetNaturalSize(e), 0);
  int w = -1, h = -1;
  EXPECT_EQ(zopMethodGetSize(e, &w, &h), 0);
  EXPECT_EQ(zopMethodPopup(e, 1, 2), 0);
  ZopDestroy(box);
}

TEST_F(Classes, DispatchReachesTheClassMethods) {
  Zclass* cls = zopClassCreate("custom", "c");
  zopClassSetMethod(cls, "GETSIZE", fixedSize);
  zopClassSetMethod(cls, "GETATTR", computed);
  zopClassSetMethod(cls, "DESTROY", destroyed);
  zopClassSetMethod(cls, "POPUP", popup);
  zopClassSetMethod(cls, "MAP", mapped);
  // Cleared before creation, so the expected sequence also states that creating the element calls
  // none of the logged methods.
  calls.clear();
  Zhandle* e = ZopCreate("custom");
  ASSERT_NE(e, nullptr);
  // Default SETNATURALSIZE asks GETSIZE into the natural size.
  EXPECT_EQ(zopMethodSetNaturalSize(e), 0x20);
  EXPECT_EQ(zopGetNaturalWidth(e), 40);
  EXPECT_EQ(zopGetNaturalHeight(e), 30);
  // Default SETCURRENTSIZE takes the offered size only on expanding axes.
  e->expandFlags = 0x20;
  // Offered 100x200, the element keeps its natural width of 40 and takes the height of 200, so
  // flag 0x20 opens the vertical axis only.
  zopMethodSetCurrentSize(e, 100, 200);
  EXPECT_EQ(zopGetCurrentWidth(e), 40);
  EXPECT_EQ(zopGetCurrentHeight(e), 200);
  ZopSetAttribute(e, "SPECIAL", "stored");
  EXPECT_STREQ(ZopGetAttribute(e, "SPECIAL"), "computed");  // the class answers first
  ZopSetAttribute(e, "PLAIN", "table");
  EXPECT_STREQ(ZopGetAttribute(e, "PLAIN"), "table");
  EXPECT_EQ(zopMethodPopup(e, 3, 4), 7);
  Zhandle* parent = ZopVbox(nullptr);
  // The mapped function only logs its call; the parent link is made by zopMethodMap around it.
  zopMethodMap(e, parent);
  EXPECT_EQ(ZopGetParent(e), parent);  // the parent is set when the element has none
  ZopDestroy(e);
  // GETSIZE appears once, so setting the current size worked from the stored natural size without
  // asking again. POPUP is absent because popup does not log.
  EXPECT_EQ(calls, (std::vector<std::string>{"GETSIZE", "GETATTR SPECIAL", "GETATTR PLAIN", "MAP",
                                             "DESTROY"}));
  EXPECT_EQ(zopMethodCreate(nullptr, nullptr), nullptr);
  ZopDestroy(parent);
}

}  // namespace
