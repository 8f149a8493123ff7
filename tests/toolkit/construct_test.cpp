// Element constructors and creation by class name.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "toolkit_fixture.h"
#include "zop.h"
#include "zopconstruct.h"
#include "zophandle.h"

namespace {

using Constructors = ToolkitTest;

// Calls the element constructors and checks the class, own attributes and children of what they
// return, then does the same for creation by name and for the array and list forms. The helper
// reads the element's own table, so an inherited value or a default cannot pass for one that the
// constructor stored. Class names are compared as pointers with the entries of zopClassName.
// Children handed to a container are destroyed through it, so the tests destroy only the roots.
const char* local(Zhandle* e, const char* name) { return zopAttribGetLocal(e, name); }

TEST_F(Constructors, ClassesAndAttributes) {
  struct Case {
    Zhandle* element;
    const char* className;
    const char* title;
    const char* action;
    const char* alignment;
  };
  // The initializer builds every element before the first check runs. A lone nullptr given to a
  // container ends its variadic child list at once and makes it empty; a nullptr title or action
  // must leave the attribute out, which EXPECT_STREQ accepts only as NULL.
  const Case cases[] = {
      {ZopButton("OK", "ok_cb"), zopClassName.button, "OK", "ok_cb", nullptr},
      {ZopItem("Open", "open_cb"), zopClassName.item, "Open", "open_cb", nullptr},
      {ZopToggle("T", nullptr), zopClassName.toggle, "T", nullptr, nullptr},
      {ZopCanvas("draw"), zopClassName.canvas, nullptr, "draw", nullptr},
      {ZopList("pick"), zopClassName.list, nullptr, "pick", nullptr},
      {ZopText("typed"), zopClassName.text, nullptr, "typed", "ALEFT"},
      {ZopMultiline(nullptr), zopClassName.multiline, nullptr, nullptr, "ALEFT"},
      {ZopLabel("L"), zopClassName.label, "L", nullptr, "ALEFT"},
      {ZopHbox(nullptr), zopClassName.hbox, nullptr, nullptr, "ATOP"},
      {ZopVbox(nullptr), zopClassName.vbox, nullptr, nullptr, "ALEFT"},
      {ZopZbox(nullptr), zopClassName.zbox, nullptr, nullptr, "NE"},
      {ZopMenu(nullptr), zopClassName.menu, nullptr, nullptr, nullptr},
      {ZopFill(), zopClassName.fill, nullptr, nullptr, nullptr},
      {ZopSeparator(), zopClassName.separator, nullptr, nullptr, nullptr},
      {ZopUser(), zopClassName.user, nullptr, nullptr, nullptr},
      {ZopFrame(nullptr), zopClassName.frame, nullptr, nullptr, nullptr},
      {ZopRadio(nullptr), zopClassName.radio, nullptr, nullptr, nullptr},
      {ZopSubmenu("Sub", nullptr), zopClassName.submenu, "Sub", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    // ASSERT leaves the test here, because the checks below read through the pointer.
    ASSERT_NE(c.element, nullptr);
    EXPECT_EQ(c.element->className, c.className);
    EXPECT_STREQ(local(c.element, "TITLE"), c.title) << c.className;
    EXPECT_STREQ(local(c.element, "ACTION"), c.action) << c.className;
    EXPECT_STREQ(local(c.element, "ALIGNMENT"), c.alignment) << c.className;
    EXPECT_EQ(ZopGetFirstChild(c.element), nullptr) << c.className;
    EXPECT_EQ(c.element->naturalWidth, 0);
    EXPECT_EQ(c.element->expandFlags, 0u);
    ZopDestroy(c.element);
  }
}

TEST_F(Constructors, TitlesAreCopies) {
  char title[] = "before";
  Zhandle* b = ZopButton(title, nullptr);
  // Both words have six characters, so the new text and its terminator exactly fill the seven-byte
  // array.
  std::strcpy(title, "after!");
  EXPECT_STREQ(local(b, "TITLE"), "before");
  ZopDestroy(b);
}

TEST_F(Constructors, ContainersTakeTheirChildren) {
  Zhandle* a = ZopFill();
  Zhandle* b = ZopFill();
  // The trailing nullptr ends the variadic list; without it the call would read arguments that
  // were not passed.
  Zhandle* box = ZopHbox(a, b, nullptr);
  EXPECT_EQ(childrenOf(box), (std::vector<Zhandle*>{a, b}));
  Zhandle* menu = ZopMenu(ZopItem("i", nullptr), nullptr);
  Zhandle* sub = ZopSubmenu("S", menu);
  EXPECT_EQ(childrenOf(sub), std::vector<Zhandle*>{menu});
  Zhandle* dialog = ZopDialog(box);
  EXPECT_EQ(childrenOf(dialog), std::vector<Zhandle*>{box});
  // A dialog joins the toolkit's dialog list as soon as it is made, and this one is at its head.
  EXPECT_EQ(zopDialogListFirst(), dialog);
  // The box with both fills now belongs to the dialog, and the menu with its item to the submenu,
  // so destroying these two covers everything.
  ZopDestroy(dialog);
  ZopDestroy(sub);
}

TEST_F(Constructors, ColorStoresItsComponents) {
  Zhandle* c = ZopColor(255, 0, 128);
  EXPECT_EQ(c->className, zopClassName.color);
  // Each component is stored as decimal text under a name that spells the pure colour it stands
  // for: "255 0 0" holds red, "0 255 0" green and "0 0 255" blue.
  EXPECT_STREQ(local(c, "255 0 0"), "255");
  EXPECT_STREQ(local(c, "0 255 0"), "0");
  EXPECT_STREQ(local(c, "0 0 255"), "128");
  ZopDestroy(c);
}

TEST_F(Constructors, ImageCopiesItsPixels) {
  unsigned char pixels[] = {0, 1, 2, 3};
  Zhandle* image = ZopImage(2, 2, pixels);
  ASSERT_NE(image, nullptr);
  EXPECT_STREQ(local(image, "WIDTH"), "2");
  EXPECT_STREQ(local(image, "HEIGHT"), "2");
  // Two by two at one byte per pixel makes the four bytes read below. Changing the caller's array
  // afterwards shows that the element has its own.
  auto* data = static_cast<unsigned char*>(zopGetImagePixels(image));
  ASSERT_NE(data, nullptr);
  EXPECT_NE(data, pixels);
  pixels[0] = 9;
  EXPECT_EQ(std::vector<int>(data, data + 4), (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(zopAttribTableGetWidth(image->attributes), 2);
  EXPECT_EQ(zopAttribTableGetHeight(image->attributes), 2);
  ZopDestroy(image);
}

TEST_F(Constructors, ImageSizesAreChecked) {
  unsigned char pixels[4] = {};
  // Three by two needs six bytes and the array has four.
  EXPECT_EQ(ZopImage(3, 2, pixels, sizeof pixels), nullptr);     // short data
  EXPECT_EQ(ZopImage(2, 2, nullptr, 4), nullptr);                // no data
  // 65536 * 65536 is 2^32, which wraps to 0 in 32 bits; a size check on the wrapped product would
  // let four bytes pass as enough.
  EXPECT_EQ(ZopImage(65536, 65536, pixels, sizeof pixels), nullptr);  // product overflows
  EXPECT_EQ(ZopImage(0x80000000u, 1, pixels, sizeof pixels), nullptr);
  // An image without area needs no data, so a null pointer is accepted here and the element simply
  // has no pixels.
  Zhandle* empty = ZopImage(0, 5, nullptr, 0);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(zopGetImagePixels(empty), nullptr);
  ZopDestroy(empty);
}

TEST_F(Constructors, CreateByName) {
  // Creation by name ignores case, so "Dialog", "frame" and "LABEL" all find their class.
  Zhandle* dialog = ZopCreate("Dialog");
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->className, zopClassName.dialog);
  EXPECT_EQ(ZopGetFirstChild(dialog), nullptr);
  EXPECT_EQ(zopDialogListFirst(), dialog);
  Zhandle* frame = ZopCreate("frame");
  EXPECT_EQ(frame->className, zopClassName.frame);
  EXPECT_EQ(ZopGetFirstChild(frame), nullptr);
  // Creation by name passes no title, so none is stored, but the alignment that the class starts
  // with is still set.
  Zhandle* label = ZopCreate("LABEL");
  EXPECT_EQ(local(label, "TITLE"), nullptr);
  EXPECT_STREQ(local(label, "ALIGNMENT"), "ALEFT");
  Zhandle* a = ZopFill();
  Zhandle* b = ZopFill();
  Zhandle* vbox = ZopCreateWithChildren("vbox", a, b, nullptr);
  EXPECT_EQ(childrenOf(vbox), (std::vector<Zhandle*>{a, b}));
  EXPECT_STREQ(local(vbox, "ALIGNMENT"), "ALEFT");
  Zhandle* submenu = ZopCreate("submenu");
  EXPECT_EQ(submenu->className, zopClassName.submenu);
  EXPECT_EQ(local(submenu, "TITLE"), nullptr);
  // The first three are real classes, but their constructors need components, pixels or a table,
  // which a bare name cannot supply.
  for (const char* missing : {"color", "image", "keyaction", "nosuchclass", ""})
    EXPECT_EQ(ZopCreate(missing), nullptr) << missing;
  EXPECT_EQ(ZopCreate(nullptr), nullptr);
  // The fills a and b are missing from this list because the vbox destroys them.
  for (Zhandle* e : {dialog, frame, label, vbox, submenu}) ZopDestroy(e);
}

TEST_F(Constructors, LongNamesAreNotLookedUp) {
  // The two lengths sit on either side of the limit. Both classes register, so the refusal of the
  // 30-character name comes from ZopCreate and not from the registry.
  std::string name29(29, 'k'), name30(30, 'k');
  ASSERT_NE(zopClassCreate(name29.c_str(), nullptr), nullptr);
  ASSERT_NE(zopClassCreate(name30.c_str(), nullptr), nullptr);
  Zhandle* e = ZopCreate(name29.c_str());
  EXPECT_NE(e, nullptr);
  EXPECT_EQ(ZopCreate(name30.c_str()), nullptr);
  ZopDestroy(e);
}

TEST_F(Constructors, TimerIsCreatedThroughItsClass) {
  EXPECT_EQ(ZopTimer(), nullptr);  // no class registered
  Zclass* timer = zopClassCreate("timer", nullptr);
  // The unary plus turns the captureless lambda into a plain function pointer, the form in which a
  // method is stored.
  zopClassSetMethod(timer, "CREATE", +[](Zclass*, void**) { return ZopUser(); });
  Zhandle* t = ZopTimer();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->className, zopClassName.user);
  // The class is attached to whatever its CREATE method returns: the element stays a user element
  // inside but reports its type as "timer".
  EXPECT_STREQ(ZopGetType(t), "timer");
  ZopDestroy(t);
}

TEST_F(Constructors, ArrayAndListVariants) {
  Zhandle* a = ZopFill();
  // The array form has no count, so a null entry must end it.
  Zhandle* children[] = {a, nullptr};
  Zhandle* z = zopZboxFromArray(children);
  EXPECT_STREQ(local(z, "ALIGNMENT"), "NE");
  EXPECT_EQ(childrenOf(z), std::vector<Zhandle*>{a});
  // A null array is taken as no children, not as a failure.
  Zhandle* m = zopMenuFromArray(nullptr);
  EXPECT_EQ(m->className, zopClassName.menu);
  Zhandle* raw = zopHandleCreate();
  // The list form turns the blank element it receives into the hbox instead of making a new one,
  // and sets no alignment, where ZopHbox sets ATOP.
  Zhandle* h = zopHboxFromList(raw);
  EXPECT_EQ(h, raw);
  EXPECT_EQ(h->className, zopClassName.hbox);
  EXPECT_EQ(local(h, "ALIGNMENT"), nullptr);
  for (Zhandle* e : {z, m, h}) ZopDestroy(e);
}

TEST_F(Constructors, KeyactionKeepsItsTable) {
  Ztable* keys = zopTableNew(ZTABLE_STRING_KEYS);
  zopTableSet(keys, "K_F1", "help_cb", 1);
  Zhandle* k = ZopKeyaction(keys);
  EXPECT_EQ(k->className, zopClassName.keyaction);
  // The element holds the caller's table itself, not a copy, so the test must not destroy keys on
  // its own.
  EXPECT_EQ(k->data, keys);
  ZopDestroy(k);  // frees the table with the element
}

}  // namespace
