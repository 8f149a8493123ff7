// Keyboard navigation between the focusable fields of a dialog: the next field after an element
// in tree order (wrapping around at the root) and the field before it.
#include "win/zopwinattr.h"

namespace {

const ZopClassNames& N = zopClassName;

bool isFieldClass(const char* c) {
  return c == N.button || c == N.canvas || c == N.list || c == N.text || c == N.multiline ||
         c == N.toggle;
}

bool notNo(Zhandle* e, const char* name) { return zopBooleanText(ZopGetAttribute(e, name)) != 0; }

bool focusable(Zhandle* e, bool radioRule) {
  if (!e || !isFieldClass(e->className) || !zopwinWindowOf(e)) return false;
  if (!notNo(e, "ACTIVE") || !notNo(e, "VISIBLE")) return false;
  // Each radio offers only its selected toggle.
  if (radioRule && e->className == N.toggle && zopGetRadio(e))
    return zopBooleanText(ZopGetAttribute(e, "VALUE")) == 1;
  return true;
}

Zhandle* firstFocusable(Zhandle* e) {
  if (!e) return nullptr;
  const char* c = e->className;
  if (c == N.dialog || c == N.frame || c == N.radio) return firstFocusable(e->firstChild);
  if (isFieldClass(c)) return focusable(e, true) ? e : nullptr;
  if (c == N.fill || c == N.label || c == N.unknown || c == N.item || c == N.separator ||
      c == N.submenu || c == N.keyaction || c == N.menu)
    return nullptr;
  // Boxes search their children; other classes are a field themselves when they have a window.
  if (c != N.hbox && c != N.vbox && c != N.zbox && zopwinWindowOf(e)) return e;
  for (Zhandle* child = e->firstChild; child; child = child->brother)
    if (Zhandle* found = firstFocusable(child)) return found;
  return nullptr;
}

Zhandle* nextFocusable(Zhandle* e) {
  if (Zhandle* inside = firstFocusable(e); inside && inside != e) return inside;
  Zhandle* level = e;
  for (; level->parent; level = level->parent)
    for (Zhandle* sibling = level->brother; sibling; sibling = sibling->brother)
      if (Zhandle* found = firstFocusable(sibling)) return found;
  Zhandle* dialog = ZopGetDialog(e);
  return firstFocusable(dialog ? dialog : level);
}

}  // namespace

int zopwinIsFocusable(Zhandle* element) { return focusable(element, false) ? 1 : 0; }

Zhandle* ZopNextField(Zhandle* element) {
  if (!element) return nullptr;
  Zhandle* next = nextFocusable(element);
  if (next) ZopSetFocus(next);
  return next;
}

Zhandle* ZopPreviousField(Zhandle* element) {
  if (!element) return nullptr;
  Zhandle* root = element;
  while (root->parent) root = root->parent;
  Zhandle* first = nextFocusable(root);
  Zhandle* last = nullptr;
  // The order is a cycle through every field; the bound only guards against a tree changed by
  // a focus callback.
  Zhandle* field = first;
  for (int steps = 0; field && steps < 100000; ++steps) {
    if (last && (field == element || field == first)) break;
    last = field;
    field = nextFocusable(field);
  }
  if (last) ZopSetFocus(last);
  return last;
}
