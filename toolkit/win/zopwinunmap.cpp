// Unmapping: the native side of an element released when the element is destroyed. Subclassed
// procedures are put back, windows destroyed with their private classes, menus and menu ids
// freed, image records released with the bitmaps, icons and cursors cached on them.
#include <win32/gdi.h>

#include <initializer_list>

#include "zopmask.h"
#include "win/zopwinattr.h"
#include "win/zopwinimagerecord.h"

namespace {

const ZopClassNames& N = zopClassName;

bool is(const Zhandle* e, const char* c) { return e && e->className == c; }

// A window of the element that is not its own native handle (a list's edit and list windows).
HWND privateWindow(Zhandle* e, const char* name) {
  HWND w = reinterpret_cast<HWND>(zopAttribGetLocal(e, name));
  return w && IsWindow(w) ? w : nullptr;
}

void destroyWindow(Zhandle* e) {
  zopwinWindowTableRemove(e);
  if (HWND w = zopwinWindowOf(e)) DestroyWindow(w);
}

// A shown dialog that goes away stops counting: the modal loop it runs ends, or the visible
// count drops, so that no loop waits for a window that is gone.
void leaveShown(Zhandle* dialog) {
  HWND w = zopwinWindowOf(dialog);
  if (!w || !IsWindowVisible(w)) return;
  if (zopwinModalActive() && zopwinModalTop() == dialog) {
    zopwinEndLoop(w);
  } else {
    ShowWindow(w, SW_HIDE);
    // The main loop waiting for its last dialog wakes up and ends.
    if (zopwinDecVisibleCount() == 0 && zopwinInMainLoop() && !zopwinModalActive())
      PostQuitMessage(0);
  }
}

// Dialogs and canvases have a window class of their own, which goes with the window. Its brush
// and cursor are shared objects (the brush cache, system cursors): they are taken off the class
// first so that unregistering deletes neither.
void destroyWithClass(Zhandle* e) {
  HWND w = zopwinWindowOf(e);
  if (!w) return;
  char className[256] = {0};
  GetClassNameA(w, className, 255);
  zopwinWindowTableRemove(e);
  SetClassLongPtrA(w, GCLP_HBRBACKGROUND, 0);
  SetClassLongPtrA(w, GCLP_HCURSOR, 0);
  SetWindowLongPtrA(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(DefWindowProcA));
  DestroyWindow(w);
  UnregisterClassA(className, zopwinInstance);
}

void freeImage(Zhandle* image) {
  zopwinImageRecordFree(static_cast<zopwinImageRecord*>(image->nativeHandle));
  for (const char* name : {"ZOPWIN_HICON_CURSOR", "ZOPWIN_HICON_ICON"})
    if (void* icon = zopAttribGetLocal(image, name)) {
      DestroyIcon(static_cast<HICON>(icon));
      zopAttribSet(image, name, nullptr);
    }
  for (const char* name : {"ZOPWIN_HBITMAP", "ZOPWIN_HBITMAP_INACTIVE"})
    if (void* bitmap = zopAttribGetLocal(image, name)) {
      DeleteObject(static_cast<HGDIOBJ>(bitmap));
      zopAttribSet(image, name, nullptr);
    }
}

bool destroysNative(const char* c) {
  return c == N.button || c == N.canvas || c == N.dialog || c == N.label || c == N.list ||
         c == N.text || c == N.toggle || c == N.multiline || c == N.frame || c == N.menu ||
         c == N.image;
}

}  // namespace

void zopwinRestoreProc(HWND window, Zhandle* element, const char* attribute) {
  void* proc = zopAttribGetLocal(element, attribute);
  if (!proc) return;
  if (window && IsWindow(window)) SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(proc));
  zopAttribSet(element, attribute, nullptr);
}

void zopwinDestroyNative(Zhandle* e) {
  const char* c = e->className;
  HWND w = zopwinWindowOf(e);
  if (c == N.dialog) {
    leaveShown(e);
    zopwinShownTableRemove(e);
    destroyWithClass(e);
  } else if (c == N.canvas) {
    destroyWithClass(e);
  } else if (c == N.text || c == N.multiline) {
    zopwinRestoreProc(w, e, "__ZOPWIN_TEXTOLDPROC__");
    destroyWindow(e);
  } else if (c == N.toggle) {
    zopwinRestoreProc(w, e, "__ZOPWIN_TOGGLEOLDPROC__");
    destroyWindow(e);
  } else if (c == N.list) {
    HWND edit = privateWindow(e, "_EDITBOX_ZOPWIN");
    HWND list = privateWindow(e, "_COMBOBOX_ZOPWIN");
    zopwinRestoreProc(edit, e, "__ZOPWIN_TEXTOLDPROC__");
    zopwinRestoreProc(list, e, "__ZOPWIN_COMBOLISTOLDPROC__");
    // The combo box's own windows leave the window table with it.
    zopwinWindowTableForget(edit);
    zopwinWindowTableForget(list);
    zopAttribSet(e, "_EDITBOX_ZOPWIN", nullptr);
    zopAttribSet(e, "_COMBOBOX_ZOPWIN", nullptr);
    destroyWindow(e);
  } else if (c == N.label) {
    // Image labels are owner-drawn buttons, subclassed like buttons.
    if (w && (GetWindowLongPtrA(w, GWL_STYLE) & 0xB))
      zopwinRestoreProc(w, e, "__ZOPWIN_BUTTONOLDPROC__");
    destroyWindow(e);
  } else if (c == N.button) {
    zopwinRestoreProc(w, e, "__ZOPWIN_BUTTONOLDPROC__");
    destroyWindow(e);
  } else if (c == N.frame) {
    zopwinRestoreProc(w, e, "__ZOPWIN_FRAMEOLDPROC__");
    destroyWindow(e);
  } else if (c == N.image) {
    freeImage(e);
  }
}

void zopwinClearHandles(Zhandle* e) {
  if (!e) return;
  const char* c = e->className;
  if (c == N.dialog || c == N.menu) {
    zopSetNativeHandle(e, nullptr);
    for (Zhandle* child = e->firstChild; child; child = child->brother) zopwinClearHandles(child);
    return;
  }
  if (c == N.image || c == N.button || c == N.label || c == N.list || c == N.multiline ||
      c == N.item || c == N.text || c == N.submenu || c == N.toggle || c == N.separator ||
      c == N.canvas || c == N.frame || c == N.hbox || c == N.zbox || c == N.vbox || c == N.fill)
    zopSetNativeHandle(e, nullptr);
}

void zopwinUnmap(Zhandle* element) {
  if (!element) return;
  if (is(element, N.text)) zopwinMaskRecordFree(element);
  // Menus and their entries free their ids; a dialog releases the menus it showed.
  zopwinMenuUnmap(element);
  if (element->nativeHandle && destroysNative(element->className)) {
    zopAttribSet(element, "NOT_WM_DESTROY", "YES");
    if (!is(element, N.menu)) zopwinDestroyNative(element);
  }
  zopwinClearHandles(element);
}
