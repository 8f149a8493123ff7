// The VISIBLE setter: which value applies, whether the ancestors let an element appear, and
// showing or hiding an element with its children (boxes remember it, lists keep their selection,
// a radio checks its first shown toggle when none is on).
#include <cstring>
#include <string>

#include "win/zopwinattr.h"

namespace {

const ZopClassNames& N = zopClassName;

bool is(const Zhandle* e, const char* c) { return e && e->className == c; }

// The toggles shown while a radio applies its visibility.
struct RadioMemory {
  bool armed = false;
  bool cleared = false;
  Zhandle* first = nullptr;
};
RadioMemory radioMemory;

bool shownText(const char* v) {
  return v && (std::strcmp(v, "YES") == 0 || std::strcmp(v, "ON") == 0);
}

void showWindow(Zhandle* e, int tri) {
  if (HWND window = zopwinWindowOf(e)) ShowWindow(window, tri != 0 ? SW_SHOWNORMAL : SW_HIDE);
}

void noteToggleShown(Zhandle* toggle) {
  if (!radioMemory.armed || !zopGetRadio(toggle)) return;
  if (!radioMemory.cleared && !radioMemory.first) radioMemory.first = toggle;
  if (zopAttribGetBoolean(toggle, "VALUE") != 0) {
    radioMemory.cleared = true;
    radioMemory.first = nullptr;
  }
}

void applyToClass(Zhandle* e, const char* v, int tri) {
  const char* c = e->className;
  if (c == N.dialog) {
    if (tri == 0) {
      ZopHide(e);
      return;
    }
    if (const char* start = ZopGetAttribute(e, "STARTFOCUS")) {
      if (Zhandle* focus = ZopGetHandle(start)) ZopSetFocus(focus);
    } else if (Zhandle* field = ZopNextField(e); field && zopHandleIsAlive(field)) {
      ZopSetFocus(field);  // ZopNextField focused it already: its GETFOCUS_CB may have destroyed it
    }
    if (!zopHandleIsAlive(e)) return;  // its GETFOCUS_CB destroyed the dialog
    if (!zopwinOnlyYes(e, "ZOPWIN_SHOWING")) ZopShow(e);
  } else if (c == N.zbox || c == N.hbox || c == N.vbox) {
    zopAttribStore(e, "DRV_VISIBLE", v);
  } else if (c == N.toggle) {
    showWindow(e, tri);
    if (tri != 0) noteToggleShown(e);
  } else if (c == N.list) {
    if (tri != 0) {
      zopwinListSelectFromValue(e);
    } else if (const char* value = ZopGetAttribute(e, "VALUE")) {
      std::string copy = value;
      zopAttribStore(e, "VALUE", copy.c_str());
    }
    showWindow(e, tri);
  } else if (c == N.frame) {
    showWindow(e, tri);
    HWND frame = zopwinWindowOf(e);
    HWND child = zopwinWindowOf(e->firstChild);
    // Only a sibling can follow the frame; a box child holds the dialog's own window.
    if (tri != 0 && frame && child && GetParent(child) == GetParent(frame))
      SetWindowPos(child, frame, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
  } else if (c == N.button || c == N.label || c == N.multiline || c == N.text || c == N.canvas ||
             c == N.item || c == N.submenu || c == N.menu) {
    showWindow(e, tri);
  } else if (c == N.radio) {
    RadioMemory saved = radioMemory;
    radioMemory = RadioMemory{};
    radioMemory.armed = true;
    if (e->firstChild) zopwinApplyVisible(e->firstChild, v);
    Zhandle* first = radioMemory.first;
    radioMemory = saved;
    if (first) ZopSetAttribute(first, "VALUE", "ON");
  }
}

}  // namespace

void zopwinSetVisibleAttr(Zhandle* e, const char*, const char* value) {
  int tri = zopwinBooleanValue(value);
  if (tri == -1) {
    const char* inherited = e->parent ? zopAttribGetInherited(e->parent, "VISIBLE") : nullptr;
    value = zopwinBooleanValue(inherited) == -1 ? "YES" : inherited;
    tri = zopwinBooleanValue(value);
  }
  std::string copy = value;
  if (tri == 0)
    zopwinApplyVisible(e, copy.c_str());
  else if (zopwinAncestorsVisible(e))
    zopwinApplyVisible(e, copy.c_str());
}

int zopwinAncestorsVisible(Zhandle* element) {
  for (Zhandle* a = element ? element->parent : nullptr; a; a = a->parent) {
    if (zopAttribGetBoolean(a, "VISIBLE") == 0) return 0;
    if (zopBooleanText(zopAttribGetInherited(a, "DRV_VISIBLE")) == 0) return 0;
  }
  return 1;
}

void zopwinApplyVisible(Zhandle* e, const char* v) {
  if (!e) return;
  if (!is(e, N.dialog) && !zopwinWindowOf(ZopGetDialog(e))) return;
  if (!v) v = "YES";
  std::string value = v;
  bool shown = shownText(v);
  if (shown && !e->nativeHandle) {
    if (!is(e, N.radio) || !e->firstChild || !e->firstChild->nativeHandle) ZopMap(e);
  }
  // Mapping and showing call the script (MAP_CB, GETFOCUS_CB), which may destroy any element.
  if (!zopHandleIsAlive(e) || !e->nativeHandle) return;
  int tri = zopwinBooleanValue(value.c_str());
  if (tri == 0 || tri == 1) {
    for (Zhandle* c = e->firstChild; c;) {
      const char* own = tri == 1 ? zopAttribGetLocal(c, "VISIBLE") : nullptr;
      std::string childValue = tri == 0 ? "NO" : own ? own : "YES";
      zopwinApplyVisible(c, childValue.c_str());
      if (!zopHandleIsAlive(e)) return;
      if (!zopHandleIsAlive(c) || c->parent != e) break;
      c = c->brother;
    }
  }
  applyToClass(e, value.c_str(), tri);
}
