// Element record: creation, destruction, linking and navigation, and the field accessors.
#include "zophandle.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <unordered_set>

#include "zopattrib.h"
#include "zopclass.h"
#include "zopregistry.h"
#include "zopdriver.h"

namespace {
// Creates and frees element records, links them into trees through parent, firstChild and brother,
// and gives access to their fields. Creation zeroes a record, adds an attribute table and enters
// its address in a set of live elements; destruction unlinks an element, destroys its children,
// then takes its address out of the set. Class names are compared by address, so className must
// hold a pointer out of zopClassName. An image's data points past a size header, which is why its
// pixels have their own create and destroy functions.
#define ZOP_CLASS_TEXT(n) constexpr char k_##n[] = #n;
ZOP_CLASS_NAMES(ZOP_CLASS_TEXT)
#undef ZOP_CLASS_TEXT

// Every element that exists. Never destroyed: elements outlive the toolkit's close (the program
// leaves them to the end of the process) and stay reachable through it until then.
std::unordered_set<const Zhandle*>& alive() {
  static auto* set = new std::unordered_set<const Zhandle*>;
  return *set;
}
}  // namespace

// Fields and initialisers expand from the same list, so each field gets the text of its own name.
const ZopClassNames zopClassName = {
#define ZOP_CLASS_INIT(n) k_##n,
    ZOP_CLASS_NAMES(ZOP_CLASS_INIT)
#undef ZOP_CLASS_INIT
};

namespace {
// Frees an element whose making failed part way: its attribute table (if made), then itself.
struct HalfMadeElement {
  void operator()(Zhandle* element) const {
    zopTableDestroy(element->attributes);
    std::free(element);
  }
};
}  // namespace

// Returns NULL on failure, with everything made so far freed by the guard. On success the caller
// gets an element with no parent, children or native object, since calloc leaves those links zero.
Zhandle* zopHandleCreate() {
  std::unique_ptr<Zhandle, HalfMadeElement> element(
      static_cast<Zhandle*>(std::calloc(1, sizeof(Zhandle))));
  if (!element) return nullptr;
  element->attributes = zopTableNew(ZTABLE_STRING_KEYS);
  if (!element->attributes) return nullptr;
  // The insertion can throw when memory runs out; callers expect NULL instead of an exception.
  try {
    alive().insert(element.get());
  } catch (...) {
    return nullptr;
  }
  element->id = -1;
  element->className = zopClassName.unknown;
  return element.release();
}

namespace {
ZopDestroyHook destroyHook = nullptr;
}  // namespace

void zopHandleSetDestroyHook(ZopDestroyHook hook) { destroyHook = hook; }

// Destroys the whole subtree. The order matters: the hook runs while parent, children and
// attributes are intact, and the attribute table goes after the last step that is handed the
// element. The result is 0 in every case.
int zopHandleDestroy(Zhandle* element) {
  if (!element) return 0;
  if (destroyHook) destroyHook(element);
  // This also drives the parent's loop over its children: with children A and B, destroying A
  // unlinks it and makes B the firstChild, until none is left.
  ZopDetach(element);
  zopMethodDestroy(element);
  while (element->firstChild) zopHandleDestroy(element->firstChild);
  if (element->nativeHandle) zopwinUnmap(element);
  if (element->className == zopClassName.dialog) {
    zopDialogListRemove(element);
  } else if (element->className == zopClassName.image && element->data) {
    // The data pointer lies inside its block, so a plain free on it would be invalid.
    zopImagePixelsDestroy(element->data);
    element->data = nullptr;
  } else if (element->className == zopClassName.keyaction) {
    zopTableDestroy(static_cast<Ztable*>(element->data));  // the key table stays with its element
    element->data = nullptr;
  }
  zopNamesRelease(element);
  zopTableDestroy(element->attributes);
  alive().erase(element);
  std::free(element);
  return 0;
}

// Looks up the address without reading through it, so a pointer to a destroyed element may be
// passed. An element created later at the same address counts as alive.
int zopHandleIsAlive(const Zhandle* element) { return element && alive().count(element) ? 1 : 0; }

// The set has no order, so which root comes back is unspecified. Destroying the result and asking
// again reaches every tree in turn.
Zhandle* zopHandleAnyRoot() {
  for (const Zhandle* e : alive())
    if (!e->parent) return const_cast<Zhandle*>(e);
  return nullptr;
}

int ZopDestroy(Zhandle* element) { return zopHandleDestroy(element); }

void ZopDetach(Zhandle* element) {
  if (!element || !element->parent) return;
  // Walks the links rather than the elements, so removing the first child and removing a later one
  // are the same assignment.
  Zhandle** link = &element->parent->firstChild;
  while (*link && *link != element) link = &(*link)->brother;
  if (!*link) return;
  *link = element->brother;
  element->brother = nullptr;
  element->parent = nullptr;
}

// Adds the child at the end of the list. Appending a child to the container it already has moves
// it to the end: A, B becomes B, A when A is appended again. Returns the container, or NULL when
// refused, in which case nothing has changed.
Zhandle* zopChildAppend(Zhandle* container, Zhandle* child) {
  if (!container || !child) return nullptr;
  // An element appended inside its own subtree would make a cycle.
  for (Zhandle* e = container; e; e = e->parent)
    if (e == child) return nullptr;
  // A child still linked elsewhere moves here.
  ZopDetach(child);
  Zhandle** link = &container->firstChild;
  while (*link) link = &(*link)->brother;
  *link = child;
  child->parent = container;
  return container;
}

Zhandle* ZopAppend(Zhandle* container, Zhandle* child) { return zopChildAppend(container, child); }

Zhandle* zopChildLast(Zhandle* container) {
  if (!container || !container->firstChild) return nullptr;
  Zhandle* child = container->firstChild;
  while (child->brother) child = child->brother;
  return child;
}

// A NULL child starts the walk at the first child; after that the container is not looked at. The
// child's brother link is read, so fetch the next one before destroying or moving the current one.
Zhandle* ZopGetNextChild(Zhandle* container, Zhandle* child) {
  if (child) return child->brother;
  return container ? container->firstChild : nullptr;
}

Zhandle* ZopGetBrother(Zhandle* element) { return element ? element->brother : nullptr; }
Zhandle* ZopGetParent(Zhandle* element) { return element ? element->parent : nullptr; }
Zhandle* ZopGetFirstChild(Zhandle* element) { return element ? element->firstChild : nullptr; }

// Climbs to the root, which is the answer when it is a dialog. A menu has no dialog above it, so
// for a menu root the dialogs are searched for one whose MENU attribute names that root.
Zhandle* ZopGetDialog(Zhandle* element) {
  if (!element) return nullptr;
  Zhandle* root = element;
  while (root->parent) root = root->parent;
  if (root->className == zopClassName.dialog) return root;
  if (root->className != zopClassName.menu) return nullptr;
  for (Zhandle* dialog = zopDialogListFirst(); dialog; dialog = zopDialogListNext()) {
    const char* menu = ZopGetAttribute(dialog, "MENU");
    if (menu && ZopGetHandle(menu) == root) return dialog;
  }
  return nullptr;
}

const char* ZopGetType(Zhandle* element) {
  if (!element) return nullptr;
  // A user class's own name takes precedence over className.
  if (element->userClass) return zopClassGetName(element->userClass);
  return element->className;
}

// The search begins with the element itself, so a radio answers with itself.
Zhandle* zopGetRadio(Zhandle* element) {
  for (Zhandle* e = element; e; e = e->parent)
    if (ZopGetType(e) == zopClassName.radio) return e;
  return nullptr;
}

namespace {
// Goes depth first, testing a child before its descendants and those before its next brother. The
// starting root is passed to the predicate but is not tested as a candidate.
Zhandle* findBelow(Zhandle* root, Zhandle* node, int (*predicate)(Zhandle*, Zhandle*)) {
  for (Zhandle* child = node->firstChild; child; child = child->brother) {
    if (predicate(root, child)) return child;
    if (Zhandle* found = findBelow(root, child, predicate)) return found;
  }
  return nullptr;
}
}  // namespace

Zhandle* zopTreeFind(Zhandle* root, int (*predicate)(Zhandle*, Zhandle*)) {
  if (!root || !predicate) return nullptr;
  return findBelow(root, root, predicate);
}

// An image's pixel block carries the size it was made with in a header in front of the pixels,
// so that readers never size the block from the script-writable "WIDTH" and "HEIGHT".
namespace {
// The three fields take 16 bytes, so headerOf steps back 16 bytes from the first pixel.
struct ImagePixelsHeader {
  uint32_t width, height;
  uint64_t reserved;  // keeps the pixels 16-byte aligned
};
ImagePixelsHeader* headerOf(void* pixels) {
  return reinterpret_cast<ImagePixelsHeader*>(static_cast<unsigned char*>(pixels) -
                                              sizeof(ImagePixelsHeader));
}
}  // namespace

// Copies width * height bytes, one per pixel, behind the header: a 3 by 2 image allocates 16 + 6 =
// 22 bytes. The result points at the first pixel, so it must be released with
// zopImagePixelsDestroy.
void* zopImagePixelsCreate(unsigned width, unsigned height, const unsigned char* pixels) {
  size_t count = static_cast<size_t>(width) * height;
  auto* block = static_cast<unsigned char*>(std::malloc(sizeof(ImagePixelsHeader) + count));
  if (!block) return nullptr;
  auto* header = reinterpret_cast<ImagePixelsHeader*>(block);
  header->width = width;
  header->height = height;
  header->reserved = 0;
  std::memcpy(block + sizeof(ImagePixelsHeader), pixels, count);
  return block + sizeof(ImagePixelsHeader);
}

void zopImagePixelsDestroy(void* pixels) {
  if (pixels) std::free(headerOf(pixels));
}

void* zopGetImagePixels(Zhandle* element) {
  if (!element || element->className != zopClassName.image) return nullptr;
  return element->data;
}

// Either output pointer may be NULL when that size is not wanted. On a 0 result both outputs are
// left untouched.
int zopGetImageSize(Zhandle* element, int* width, int* height) {
  if (!zopGetImagePixels(element) || !element->data) return 0;
  const ImagePixelsHeader* header = headerOf(element->data);
  if (width) *width = static_cast<int>(header->width);
  if (height) *height = static_cast<int>(header->height);
  return 1;
}
// From here on the accessors read the element unchecked, so it must not be NULL. The setters store
// the field and do nothing else: no layout or native call follows.
void* zopGetNativeHandle(Zhandle* element) { return element->nativeHandle; }
Zhandle* zopSetNativeHandle(Zhandle* element, void* handle) {
  element->nativeHandle = handle;
  return element;
}
int zopGetPositionX(Zhandle* element) { return element->x; }
int zopGetPositionY(Zhandle* element) { return element->y; }
void zopSetPositionX(Zhandle* element, int x) { element->x = x; }
void zopSetPositionY(Zhandle* element, int y) { element->y = y; }
int zopGetNaturalWidth(Zhandle* element) { return element->naturalWidth; }
int zopGetNaturalHeight(Zhandle* element) { return element->naturalHeight; }
void zopSetNaturalWidth(Zhandle* element, int width) { element->naturalWidth = width; }
void zopSetNaturalHeight(Zhandle* element, int height) { element->naturalHeight = height; }
int zopGetCurrentWidth(Zhandle* element) { return element->currentWidth; }
int zopGetCurrentHeight(Zhandle* element) { return element->currentHeight; }
Zhandle* zopSetCurrentWidth(Zhandle* element, int width) {
  element->currentWidth = width;
  return element;
}
Zhandle* zopSetCurrentHeight(Zhandle* element, int height) {
  element->currentHeight = height;
  return element;
}
