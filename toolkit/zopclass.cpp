// User element classes: registry, default methods and method dispatch.
#include "zopclass.h"

#include <cctype>
#include <cstdlib>
#include <memory>
#include <cstring>
#include <vector>

#include "zophandle.h"
#include "zopled.h"
#include "zoptable.h"
#include "zopdriver.h"

namespace {

// Registers user element classes by name and routes every element operation to the right
// implementation. zopClassesOpen must run before zopClassCreate, which fills a record with default
// methods that zopClassSetMethod or zopClassSetMethods then replace. The zopMethod functions are
// the dispatch point: an element without a user class goes to the layout code or the driver, or
// needs nothing, while one with a class goes through its slot, and an empty slot does nothing or
// returns 0 or null. zopMethodCreate ties a new element to its class.
Ztable* classes = nullptr;

// Pairs each method's text with its field for lookup by name. A new method needs an entry here and
// also a line in zopClassSetMethods, which lists the fields by hand.
#define ZOP_CLASS_SLOTS(X)                                                                   \
  X("SETNATURALSIZE", setNaturalSize) X("SETCURRENTSIZE", setCurrentSize)                    \
  X("SETPOSITION", setPosition) X("CREATE", create) X("DESTROY", destroy) X("MAP", map)      \
  X("UNMAP", unmap) X("SETATTR", setAttr) X("GETATTR", getAttr)                              \
  X("GETDEFAULTATTR", getDefaultAttr) X("POPUP", popup) X("GETSIZE", getSize)

// Calls f with a reference to the slot of the named method; false for an unknown name.
template <typename F>
bool withSlot(Zclass* cls, const char* method, F&& f) {
// The match is case-sensitive, and each expansion hands f the field itself, so f can assign to it
// as well as read it.
#define ZOP_SLOT_CASE(text, field)        \
  if (std::strcmp(method, text) == 0) {   \
    f(cls->field);                        \
    return true;                          \
  }
  ZOP_CLASS_SLOTS(ZOP_SLOT_CASE)
#undef ZOP_SLOT_CASE
  return false;
}

// Frees the record and its own copy of the name, but not format, which belongs to the caller.
void freeClass(Zclass* cls) {
  std::free(cls->name);
  std::free(cls);
}

}  // namespace

void zopClassesOpen() {
  if (!classes) classes = zopTableNew(ZTABLE_STRING_KEYS);
}

void zopClassesClose() {
  // The records are gathered first and freed last, so the table never holds a pointer to a freed
  // class while it is being walked or destroyed.
  std::vector<Zclass*> all;
  for (void* key = zopTableFirst(classes); key; key = zopTableNext(classes))
    all.push_back(static_cast<Zclass*>(zopTableGetCurrent(classes)));
  zopTableDestroy(classes);
  // Null marks the registry as closed: zopClassCreate refuses to work until zopClassesOpen makes a
  // new table.
  classes = nullptr;
  for (Zclass* cls : all) freeClass(cls);
}

Zclass* zopClassCreate(const char* name, const char* format) {
  // A name can be registered once; a second class of the same name gets null and the first stays
  // in place.
  if (!name || !classes || zopTableGet(classes, name)) return nullptr;
  // Until release() below, each early return frees the half-built record. calloc leaves name null
  // at first, which free accepts.
  std::unique_ptr<Zclass, decltype(&freeClass)> made(
      static_cast<Zclass*>(std::calloc(1, sizeof(Zclass))), freeClass);
  Zclass* cls = made.get();
  if (!cls) return nullptr;
  cls->name = zopStrDup(name);
  if (!cls->name) return nullptr;
  // Only the pointer is kept, so the format text must live as long as the class.
  cls->format = format;
  cls->setNaturalSize = zopClassDefaultSetNaturalSize;
  cls->setCurrentSize = zopClassDefaultSetCurrentSize;
  cls->getSize = zopClassDefaultGetSize;
  cls->setPosition = zopClassDefaultSetPosition;
  cls->create = zopClassDefaultCreate;
  cls->destroy = zopClassDefaultDestroy;
  cls->map = zopClassDefaultMap;
  cls->unmap = zopClassDefaultUnmap;
  cls->setAttr = zopClassDefaultSetAttr;
  cls->getAttr = zopClassDefaultGetAttr;
  cls->getDefaultAttr = zopClassDefaultGetDefaultAttr;
  // The one method without a default: until a class sets it, zopMethodPopup returns 0.
  cls->popup = nullptr;
  zopTableSet(classes, name, cls, 0);
  // Reading the entry back detects a failed insertion; the record is then freed instead of being
  // returned without a registration.
  if (zopTableGet(classes, name) != cls) return nullptr;
  // From here on the record lives until zopClassDestroy or zopClassesClose frees it.
  zopLedRegisterClass(name, made.release());
  return cls;
}

void zopClassDestroy(Zclass* cls) {
  if (!cls) return;
  // The entry is removed only if it is this very record, so another class registered under the
  // same name is left alone. All uses of cls->name must come before freeClass.
  if (zopTableGet(classes, cls->name) == cls) zopTableRemove(classes, cls->name);
  zopLedUnregisterClass(cls);
  freeClass(cls);
}

Zclass* zopClassFind(const char* name) { return static_cast<Zclass*>(zopTableGet(classes, name)); }
const char* zopClassGetName(Zclass* cls) { return cls ? cls->name : nullptr; }
const char* zopClassGetFormat(Zclass* cls) { return cls ? cls->format : nullptr; }

// Returns 0 when the slot was set and 1 for a null argument or an unknown name. A null function is
// stored as given, which switches the method off.
int zopClassSetMethod(Zclass* cls, const char* method, ZclassMethod function) {
  if (!cls || !method) return 1;
  bool known = withSlot(cls, method, [&](auto& slot) {
    // The generic pointer is cast to the slot's own type, so the function must really have that
    // signature: nothing checks it, and it is called through the slot's type.
    slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(function);
  });
  return known ? 0 : 1;
}

void zopClassSetMethods(Zclass* cls, const ZclassMethods& m) {
  if (!cls) return;
  auto set = [](auto& slot, auto function) {
    // Null members keep the current method, so a class lists just what it overrides. Unlike
    // zopClassSetMethod, this cannot empty a slot.
    if (function) slot = function;
  };
  set(cls->setNaturalSize, m.setNaturalSize);
  set(cls->setCurrentSize, m.setCurrentSize);
  set(cls->getSize, m.getSize);
  set(cls->setPosition, m.setPosition);
  set(cls->create, m.create);
  set(cls->destroy, m.destroy);
  set(cls->map, m.map);
  set(cls->unmap, m.unmap);
  set(cls->setAttr, m.setAttr);
  set(cls->getAttr, m.getAttr);
  set(cls->getDefaultAttr, m.getDefaultAttr);
  set(cls->popup, m.popup);
}

// Null stands for an unknown name as well as for an empty slot, such as POPUP in a new class. The
// result must be cast back to its real type before it is called.
ZclassMethod zopClassGetMethod(Zclass* cls, const char* method) {
  if (!cls || !method) return nullptr;
  ZclassMethod result = nullptr;
  withSlot(cls, method, [&](auto& slot) { result = reinterpret_cast<ZclassMethod>(slot); });
  return result;
}

int zopClassDefaultSetNaturalSize(Zhandle* element) {
  // Goes through the dispatcher rather than straight to the default, so a class that overrides
  // only getSize still gets its natural size from it.
  return zopMethodGetSize(element, &element->naturalWidth, &element->naturalHeight);
}

// Takes the offered size only in directions the element expands in. With a natural size of 80 by
// 20, horizontal expansion only and an offer of 200 by 100, the result is 200 by 20.
void zopClassDefaultSetCurrentSize(Zhandle* element, int width, int height) {
  uint32_t f = element->expandFlags;
  element->currentWidth = (f & ZOP_EXPAND_HORIZONTAL) ? width : element->naturalWidth;
  element->currentHeight = (f & ZOP_EXPAND_VERTICAL) ? height : element->naturalHeight;
}

int zopClassDefaultGetSize(Zhandle* element, int* width, int* height) {
  return zopGetSizeAttribute(element, width, height);
}

void zopClassDefaultSetPosition(Zhandle*, int, int) {}
void zopClassDefaultDestroy(Zhandle*) {}
void zopClassDefaultUnmap(Zhandle*) {}

// A class without its own create method is built on a canvas.
Zhandle* zopClassDefaultCreate(Zclass*, void**) { return ZopCanvas(""); }

void zopClassDefaultMap(Zhandle* element, Zhandle* parent) { zopwinMapWithParent(element, parent); }
// The default attribute methods pass straight to the driver, so a class that overrides one can
// call the default for names it does not handle.
void zopClassDefaultSetAttr(Zhandle* element, const char* name, const char* value) {
  zopwinSetAttr(element, name, value);
}
char* zopClassDefaultGetAttr(Zhandle* element, const char* name) {
  return zopwinGetAttr(element, name);
}
char* zopClassDefaultGetDefaultAttr(Zhandle* element, const char* name) {
  return zopwinGetDefaultAttr(element, name);
}

int zopMethodSetNaturalSize(Zhandle* element) {
  if (!element->userClass) return zopLayoutNaturalSize(element);
  return element->userClass->setNaturalSize ? element->userClass->setNaturalSize(element) : 0;
}

void zopMethodSetCurrentSize(Zhandle* element, int width, int height) {
  // Elements without a user class are sized by the layout code; for a class with an empty slot the
  // current size stays as it was.
  if (!element->userClass) return zopLayoutCurrentSize(element, width, height);
  if (element->userClass->setCurrentSize) element->userClass->setCurrentSize(element, width, height);
}

int zopMethodGetSize(Zhandle* element, int* width, int* height) {
  if (!element->userClass) return zopGetSizeAttribute(element, width, height);
  return element->userClass->getSize ? element->userClass->getSize(element, width, height) : 0;
}

void zopMethodSetPosition(Zhandle* element, int x, int y) {
  if (!element->userClass) return zopLayoutPosition(element, x, y);
  if (element->userClass->setPosition) element->userClass->setPosition(element, x, y);
}

void zopMethodDestroy(Zhandle* element) {
  // Unlike the size and attribute methods, elements without a user class need no work here;
  // zopMethodUnmap follows the same rule.
  if (element->userClass && element->userClass->destroy) element->userClass->destroy(element);
}

void zopMethodUnmap(Zhandle* element) {
  if (element->userClass && element->userClass->unmap) element->userClass->unmap(element);
}

void zopMethodMap(Zhandle* element, Zhandle* parent) {
  // Set before mapping so that the map method can already follow the parent link; an existing
  // parent is not replaced.
  if (!element->parent) element->parent = parent;
  if (!element->userClass) {
    zopwinMapWithParent(element, parent);
    return;
  }
  if (element->userClass->map) element->userClass->map(element, parent);
}

void zopMethodSetAttr(Zhandle* element, const char* name, const char* value) {
  if (!element->userClass) return zopwinSetAttr(element, name, value);
  if (element->userClass->setAttr) element->userClass->setAttr(element, name, value);
}

// Null means the class has no answer, and ZopGetAttribute then goes on to the tables and the
// default.
char* zopMethodGetAttr(Zhandle* element, const char* name) {
  if (!element->userClass) return zopwinGetAttr(element, name);
  return element->userClass->getAttr ? element->userClass->getAttr(element, name) : nullptr;
}

char* zopMethodGetDefaultAttr(Zhandle* element, const char* name) {
  if (!element->userClass) return zopwinGetDefaultAttr(element, name);
  return element->userClass->getDefaultAttr ? element->userClass->getDefaultAttr(element, name)
                                            : nullptr;
}

int zopMethodPopup(Zhandle* element, int x, int y) {
  if (!element->userClass || !element->userClass->popup) return 0;
  return element->userClass->popup(element, x, y);
}

Zhandle* zopMethodCreate(Zclass* cls, void** arguments) {
  if (!cls || !cls->create) return nullptr;
  Zhandle* element = cls->create(cls, arguments);
  // The class is attached only after create returns, so attribute calls made inside create go to
  // the driver and not to the class's own methods, unless create sets the field itself.
  if (element) element->userClass = cls;
  return element;
}
