// Constructors of the built-in element classes.
#include "zopconstruct.h"

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "zopattrib.h"
#include "zophandle.h"
#include "zopregistry.h"

namespace {

// Each constructor here takes a bare element from zopHandleCreate, tags it with a class name and
// then adds attributes, children or data. The helpers are layered: make does the tagging, titled,
// withChild, fromArgs and fromArray build on it, and the public constructors mostly choose
// arguments for them. A null from make passes up through the layers, so a caller need test only
// the final result. Children given to a constructor that fails that way stay unattached and remain
// the caller's.
Zhandle* make(const char* className) {
  Zhandle* element = zopHandleCreate();
  if (element) element->className = className;
  return element;
}

// Accepts a null element so that callers can chain it after a failed make, and skips a null value
// so that an omitted title or action leaves the attribute unset.
void storeIf(Zhandle* element, const char* name, const char* value) {
  if (element && value) ZopStoreAttribute(element, name, value);
}

Zhandle* titled(const char* className, const char* title, const char* action) {
  Zhandle* element = make(className);
  storeIf(element, "TITLE", title);
  storeIf(element, "ACTION", action);
  return element;
}

Zhandle* withChild(const char* className, Zhandle* child) {
  Zhandle* element = make(className);
  if (element && child) zopChildAppend(element, child);
  return element;
}

// The first child comes apart from args because va_start needs a named parameter before the dots.
// The loop stops at the first null, so each call must end with one; a null first gives an empty
// box and args is never read.
Zhandle* fromArgs(const char* className, const char* alignment, Zhandle* first, va_list args) {
  Zhandle* element = make(className);
  if (!element) return nullptr;
  for (Zhandle* child = first; child; child = va_arg(args, Zhandle*)) zopChildAppend(element, child);
  if (alignment) ZopSetAttribute(element, "ALIGNMENT", alignment);
  return element;
}

// A null array means no children. Otherwise the array must end with a null entry, and a null in
// the middle hides the entries after it.
Zhandle* fromArray(const char* className, const char* alignment, Zhandle** children) {
  Zhandle* element = make(className);
  if (!element) return nullptr;
  for (Zhandle** c = children; c && *c; c++) zopChildAppend(element, *c);
  if (alignment) ZopSetAttribute(element, "ALIGNMENT", alignment);
  return element;
}

// Only the class name changes: children and attributes already on the element stay, and no default
// alignment is added.
Zhandle* classed(Zhandle* element, const char* className) {
  if (element) element->className = className;
  return element;
}

constexpr char kAtop[] = "ATOP";
constexpr char kAleft[] = "ALEFT";
constexpr char kNe[] = "NE";

// Sixteen bytes are ample for a 32-bit value: 4294967295 has ten digits, plus the terminator. The
// buffer is local, so the text must not be kept by address after the return.
void storeUnsigned(Zhandle* element, const char* name, unsigned value) {
  char text[16];
  std::snprintf(text, sizeof text, "%u", value);
  ZopStoreAttribute(element, name, text);
}

}  // namespace

Zhandle* ZopColor(unsigned red, unsigned green, unsigned blue) {
  Zhandle* element = make(zopClassName.color);
  if (!element) return nullptr;
  // Each component is stored under the name of its pure colour: ZopColor(200, 10, 0) puts "200"
  // under "255 0 0" and "10" under "0 255 0".
  storeUnsigned(element, "255 0 0", red);
  storeUnsigned(element, "0 255 0", green);
  storeUnsigned(element, "0 0 255", blue);
  return element;
}

// The checks come before the element is made, so a refusal leaves nothing to undo. The product is
// taken in 64 bits because 65536 x 65536 would wrap to 0 in 32. An image with no pixels is
// allowed, even with null pixels, and its data is left alone.
Zhandle* ZopImage(unsigned width, unsigned height, const unsigned char* pixels, size_t size) {
  uint64_t count = static_cast<uint64_t>(width) * height;
  // The sides are tested as well as the product, since a width of 3000000000 with height 0 gives a
  // count of 0 and would pass the first test.
  if (count > INT_MAX || width > INT_MAX || height > INT_MAX) return nullptr;
  if (count && (!pixels || size < count)) return nullptr;
  Zhandle* element = make(zopClassName.image);
  if (!element) return nullptr;
  storeUnsigned(element, "WIDTH", width);
  storeUnsigned(element, "HEIGHT", height);
  if (count) element->data = zopImagePixelsCreate(width, height, pixels);
  return element;
}

// The caller vouches for the buffer's length here, as the size passed on is derived from the same
// dimensions.
Zhandle* ZopImage(unsigned width, unsigned height, const unsigned char* pixels) {
  return ZopImage(width, height, pixels, static_cast<size_t>(width) * height);
}

Zhandle* ZopButton(const char* title, const char* action) { return titled(zopClassName.button, title, action); }
Zhandle* ZopItem(const char* title, const char* action) { return titled(zopClassName.item, title, action); }
Zhandle* ZopToggle(const char* title, const char* action) { return titled(zopClassName.toggle, title, action); }
Zhandle* ZopCanvas(const char* action) { return titled(zopClassName.canvas, nullptr, action); }
Zhandle* ZopList(const char* action) { return titled(zopClassName.list, nullptr, action); }

Zhandle* ZopText(const char* action) {
  Zhandle* element = titled(zopClassName.text, nullptr, action);
  if (element) ZopSetAttribute(element, "ALIGNMENT", kAleft);
  return element;
}

Zhandle* ZopMultiline(const char* action) {
  Zhandle* element = titled(zopClassName.multiline, nullptr, action);
  if (element) ZopSetAttribute(element, "ALIGNMENT", kAleft);
  return element;
}

Zhandle* ZopLabel(const char* title) {
  Zhandle* element = titled(zopClassName.label, title, nullptr);
  if (element) ZopSetAttribute(element, "ALIGNMENT", kAleft);
  return element;
}

// No null test is needed before the dialog is listed, because zopDialogListAdd ignores null.
Zhandle* ZopDialog(Zhandle* child) {
  Zhandle* element = withChild(zopClassName.dialog, child);
  zopDialogListAdd(element);
  return element;
}

Zhandle* ZopFrame(Zhandle* child) { return withChild(zopClassName.frame, child); }
Zhandle* ZopRadio(Zhandle* child) { return withChild(zopClassName.radio, child); }

Zhandle* ZopSubmenu(const char* title, Zhandle* menu) {
  Zhandle* element = withChild(zopClassName.submenu, menu);
  storeIf(element, "TITLE", title);
  return element;
}

Zhandle* ZopFill() { return make(zopClassName.fill); }
Zhandle* ZopSeparator() { return make(zopClassName.separator); }
Zhandle* ZopUser() { return make(zopClassName.user); }

// The element holds the caller's table itself, not a copy, so the table must live as long as the
// element uses it.
Zhandle* ZopKeyaction(Ztable* keys) {
  Zhandle* element = make(zopClassName.keyaction);
  if (element) element->data = keys;
  return element;
}

// C++ cannot forward the dots to another function, so each box needs its own va_start and va_end
// around fromArgs. A null alignment, as for the menu, leaves ALIGNMENT unset.
#define ZOP_VARIADIC_BOX(Name, cls, alignment)          \
  Zhandle* Name(Zhandle* first, ...) {                  \
    va_list args;                                       \
    va_start(args, first);                              \
    Zhandle* e = fromArgs(cls, alignment, first, args); \
    va_end(args);                                       \
    return e;                                           \
  }
ZOP_VARIADIC_BOX(ZopHbox, zopClassName.hbox, kAtop)
ZOP_VARIADIC_BOX(ZopVbox, zopClassName.vbox, kAleft)
ZOP_VARIADIC_BOX(ZopZbox, zopClassName.zbox, kNe)
ZOP_VARIADIC_BOX(ZopMenu, zopClassName.menu, nullptr)
#undef ZOP_VARIADIC_BOX

Zhandle* zopHboxFromList(Zhandle* element) { return classed(element, zopClassName.hbox); }
Zhandle* zopVboxFromList(Zhandle* element) { return classed(element, zopClassName.vbox); }
Zhandle* zopZboxFromList(Zhandle* element) { return classed(element, zopClassName.zbox); }
Zhandle* zopMenuFromList(Zhandle* element) { return classed(element, zopClassName.menu); }
// The array forms set the same default alignments as the variadic ones, unlike the FromList forms
// above.
Zhandle* zopHboxFromArray(Zhandle** children) { return fromArray(zopClassName.hbox, kAtop, children); }
Zhandle* zopVboxFromArray(Zhandle** children) { return fromArray(zopClassName.vbox, kAleft, children); }
Zhandle* zopZboxFromArray(Zhandle** children) { return fromArray(zopClassName.zbox, kNe, children); }
Zhandle* zopMenuFromArray(Zhandle** children) { return fromArray(zopClassName.menu, nullptr, children); }

// There is no built-in entry named "timer", so ZopCreate looks for it among the registered classes
// and gives null if it is not there.
Zhandle* ZopTimer() { return ZopCreate("timer"); }
