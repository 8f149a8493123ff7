// The procedure of texts, multilines and the edit field of lists: the edit callback sees, vetoes
// or replaces every keystroke before it stays (VALUE, CARET and SELECTION reading the state from
// before the key), masks reject characters and complete texts, the caret is reported through
// CARET_CB, and the dialog codes decide which keys the dialog manager leaves to the control.
#include <win32/gdi.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "zopmask.h"
#include "zophandle.h"
#include "win/zopwinattr.h"
#include "win/zopwinsubclass.h"

namespace {

const ZopClassNames& N = zopClassName;

typedef int (*EditCallback)(Zhandle*, int, const char*);

// 0 normal; 1 after a mask rejected a character, until the key is released; 2 while the caret
// is put back.
int rejectMode = 0;
bool caretHidden = false;
int savedCaretChar = 0;  // the character the caret stood before when the key went down

bool is(const Zhandle* e, const char* c) { return e && e->className == c; }

std::string copyOf(const char* text) { return text ? std::string(text) : std::string(); }

std::string windowText(HWND window) {
  int length = GetWindowTextLengthA(window);
  std::string text(static_cast<size_t>(length > 0 ? length : 0) + 1, '\0');
  int got = GetWindowTextA(window, text.data(), length + 1);
  text.resize(got > 0 ? static_cast<size_t>(got) : 0);
  return text;
}

Zcallback editCallbackOf(Zhandle* e) {
  return zopwinCallbackOf(e, is(e, N.list) ? "EDIT_CB" : "ACTION");
}

void pressKey(WNDPROC saved, HWND window, int vk) {
  CallWindowProcA(saved, window, WM_KEYDOWN, static_cast<WPARAM>(vk), 1);
  CallWindowProcA(saved, window, WM_KEYUP, static_cast<WPARAM>(vk), 0xC0000001);
}

// The character boundary the caret stands on. Taken from the caret's place in the text, not
// its x in the window, so a field scrolled sideways puts it back at the same character. Without
// a selection that is the selection's start; with one, the caret may be at either end.
int caretChar(HWND window) {
  DWORD start = 0, end = 0;
  SendMessageA(window, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  if (start == end) return static_cast<int>(start);
  POINT p = {0, 0};
  GetCaretPos(&p);
  return LOWORD(SendMessageA(window, EM_CHARFROMPOS, 0, MAKELPARAM(p.x, p.y)));
}

struct Snapshot {
  std::string text;
  DWORD start = 0, end = 0;
  SCROLLINFO vertical{}, horizontal{};
};

Snapshot snapshot(HWND window, bool multiline) {
  Snapshot s;
  s.text = windowText(window);
  SendMessageA(window, EM_GETSEL, reinterpret_cast<WPARAM>(&s.start),
               reinterpret_cast<LPARAM>(&s.end));
  s.vertical.cbSize = s.horizontal.cbSize = sizeof(SCROLLINFO);
  s.vertical.fMask = s.horizontal.fMask = SIF_POS | SIF_PAGE;
  if (multiline) GetScrollInfo(window, SB_VERT, &s.vertical);
  GetScrollInfo(window, SB_HORZ, &s.horizontal);
  return s;
}

void undo(Zhandle* e, HWND window, WNDPROC saved, const Snapshot& s) {
  ZopStoreAttribute(e, "VALUE", s.text.c_str());
  SendMessageA(window, EM_SETSEL, s.start, s.end);
  if (is(e, N.multiline)) {
    CallWindowProcA(saved, window, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, s.vertical.nPos), 0);
    SetScrollInfo(window, SB_VERT, &s.vertical, TRUE);
    CallWindowProcA(saved, window, WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, s.horizontal.nPos),
                    0);
    SetScrollInfo(window, SB_HORZ, &s.horizontal, TRUE);
  }
}

void storeOrRemove(Zhandle* e, const char* name, const std::string& value, bool had) {
  if (had)
    zopAttribStore(e, name, value.c_str());
  else
    zopAttribSet(e, name, nullptr);
}

// The mask after a character: rejection puts the old text back, completion appends the rest.
void checkMask(Zhandle* e, HWND window, WNDPROC saved, WPARAM key, const std::string& old) {
  auto* record = reinterpret_cast<ZopwinMaskRecord*>(zopAttribGetLocal(e, "__ZOPWIN_TXTINFO__"));
  if (!record || !(is(e, N.text) || is(e, N.list))) return;
  std::string value = copyOf(ZopGetAttribute(e, "VALUE"));
  char completion[ZOP_MASK_COMPLETION_SIZE] = {0};
  record->match = zopTextMaskMatch(record->mask, value.c_str(), completion);
  if (record->match == 0) {
    ZopStoreAttribute(e, "VALUE", old.c_str());
    rejectMode = 1;
    if (!caretHidden) {
      HideCaret(window);
      caretHidden = true;
    }
  } else if (key == 8 && completion[0]) {
    record->match = 2;
  } else if (completion[0]) {
    std::string completed = windowText(window) + completion;
    SetWindowTextA(window, completed.c_str());
    pressKey(saved, window, VK_END);
  }
}

// Home, then Right until the caret is back where the key found it: bounded by the text, and
// ended when the caret stops moving.
void walkCaretBack(HWND window, WNDPROC saved) {
  rejectMode = 2;
  pressKey(saved, window, VK_HOME);
  const int presses = GetWindowTextLengthA(window);
  for (int i = 0; i < presses && caretChar(window) < savedCaretChar; ++i) {
    int before = caretChar(window);
    pressKey(saved, window, VK_RIGHT);
    if (caretChar(window) == before) break;
  }
  rejectMode = 0;
  if (caretHidden) {
    ShowCaret(window);
    caretHidden = false;
  }
}

void callEscEnter(Zhandle* e, HWND window, const char* attribute) {
  Zhandle* dialog = ZopGetDialog(e);
  const char* name = dialog ? ZopGetAttribute(dialog, attribute) : nullptr;
  Zhandle* button = name ? ZopGetHandle(name) : nullptr;
  if (button && button->className == N.button) zopwinCallAction(window, button);
}

LRESULT dialogCode(Zhandle* e, HWND window, LPARAM lParam) {
  const MSG* m = reinterpret_cast<const MSG*>(lParam);
  const bool keyDown = m && (m->message == WM_KEYDOWN || m->message == WM_SYSKEYDOWN);
  if (is(e, N.multiline)) {
    if (keyDown && m->wParam == VK_ESCAPE) callEscEnter(e, window, "DEFAULTESC");
    if (keyDown && m->wParam == VK_TAB && (GetKeyState(VK_CONTROL) & 0x8000)) {
      ZopNextField(e);
      return 0;
    }
    return DLGC_WANTALLKEYS;
  }
  // Lists leave Return and Escape to the dialog manager, which presses DEFAULTENTER and
  // DEFAULTESC once through IDOK and IDCANCEL.
  if (is(e, N.list)) return 0x83;
  return 0x81;
}

}  // namespace

int zopwinEditCallback(Zhandle* e, Zcallback function, WNDPROC saved, HWND window, UINT message,
                       WPARAM wParam, LPARAM lParam, const char* old, int code) {
  const Snapshot before = snapshot(window, is(e, N.multiline));
  const char* caret = ZopGetAttribute(e, "CARET");
  const bool hadCaret = caret != nullptr;
  const std::string caretCopy = copyOf(caret);
  const char* selection = ZopGetAttribute(e, "SELECTION");
  const bool hadSelection = selection != nullptr;
  const std::string selectionCopy = copyOf(selection);
  // Single-line texts never receive Enter.
  if (!(message == WM_CHAR && wParam == 13 && is(e, N.text)))
    CallWindowProcA(saved, window, message, wParam, lParam);
  const std::string after = copyOf(ZopGetAttribute(e, "VALUE"));
  zopAttribStore(e, "VALUE", old ? old : "");
  storeOrRemove(e, "CARET", caretCopy, hadCaret);
  storeOrRemove(e, "SELECTION", selectionCopy, hadSelection);
  zopAttribSet(e, "IGNORE_DRIVER_ZOPWIN", "YES");
  int rc = zopwinCallbackAs<EditCallback>(function)(
      e, code ? code : static_cast<int>(wParam), after.c_str());
  if (!zopwinStillThere(window, e)) return 0;
  zopAttribSet(e, "IGNORE_DRIVER_ZOPWIN", nullptr);
  zopAttribSet(e, "VALUE", nullptr);
  zopAttribSet(e, "CARET", nullptr);
  zopAttribSet(e, "SELECTION", nullptr);
  switch (rc) {
    case ZOP_IGNORE:
    case ZOP_CLOSE:
      if (copyOf(ZopGetAttribute(e, "VALUE")) == after) undo(e, window, saved, before);
      if (rc == ZOP_CLOSE) zopwinEndLoop(GetParent(window));
      return 0;
    case ZOP_DEFAULT:
      return 0;
    default:
      // The replacement goes to the control as the character it types (its low byte).
      undo(e, window, saved, before);
      CallWindowProcA(saved, window, WM_CHAR, static_cast<WPARAM>(rc),
                      message == WM_CHAR ? lParam : 0);
      return 1;
  }
}

void zopwinNotifyCaret(Zhandle* e) {
  Zcallback cb = zopwinCallbackOf(e, "CARET_CB");
  HWND window = zopwinEditWindow(e);
  if (!cb || !window) return;
  DWORD start = 0, end = 0;
  SendMessageA(window, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  int row = 1, column = static_cast<int>(start) + 1;
  if (is(e, N.multiline)) {
    int line = static_cast<int>(SendMessageA(window, EM_LINEFROMCHAR, start, 0));
    int lineStart = static_cast<int>(SendMessageA(window, EM_LINEINDEX, line, 0));
    row = line + 1;
    column = static_cast<int>(start) - lineStart + 1;
  }
  char rowText[16], columnText[16];
  std::snprintf(rowText, sizeof rowText, "%d", row);
  std::snprintf(columnText, sizeof columnText, "%d", column);
  if (zopwinExactly(zopAttribGetLocal(e, "_WINCARETROW"), rowText) &&
      zopwinExactly(zopAttribGetLocal(e, "_WINCARETCOL"), columnText))
    return;
  zopAttribStore(e, "_WINCARETROW", rowText);
  zopAttribStore(e, "_WINCARETCOL", columnText);
  int rc = zopwinCallbackAs<int (*)(Zhandle*, int, int)>(cb)(e, row, column);
  if (rc == ZOP_CLOSE && zopHandleIsAlive(e)) zopwinEndLoop(window);
}

LRESULT CALLBACK zopwinEditProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  Zhandle* e = zopwinEarlyMessage(message) ? nullptr : zopwinElementFromWindow(window);
  if (!e) return DefWindowProcA(window, message, wParam, lParam);
  WNDPROC saved = zopwinSavedProc(e, "__ZOPWIN_TEXTOLDPROC__");
  if (!saved) return 0;
  if (!is(e, N.text) && !is(e, N.multiline) && !is(e, N.list))
    return CallWindowProcA(saved, window, message, wParam, lParam);
  const bool single = is(e, N.text) || is(e, N.list);
  Zcallback cb = editCallbackOf(e);
  switch (message) {
    case WM_CHAR: {
      // Only a callback or a mask needs the value before the key; reading it costs the length of
      // the text, which typing a long text one character at a time (SELECTEDTEXT) must not pay.
      const bool masked = zopAttribGetLocal(e, "__ZOPWIN_TXTINFO__") != nullptr;
      const std::string old = cb || masked ? copyOf(ZopGetAttribute(e, "VALUE")) : std::string();
      if (cb) {
        if (!zopwinEditCallback(e, cb, saved, window, message, wParam, lParam, old.c_str(), 0))
          return 0;
      } else {
        CallWindowProcA(saved, window, message, wParam, lParam);
      }
      if (!zopwinStillThere(window, e)) return 0;
      checkMask(e, window, saved, wParam, old);
      zopwinNotifyCaret(e);
      return 0;
    }
    case WM_KEYDOWN:
      if (rejectMode == 0 && single) {
        savedCaretChar = caretChar(window);
        if (wParam == VK_RETURN || wParam == VK_ESCAPE) PostMessageA(window, WM_CHAR, wParam, lParam);
      }
      if (is(e, N.list) && wParam == VK_TAB) {
        ZopNextField(e);
        return 0;
      }
      if (cb && ((wParam >= 33 && wParam <= 40) || wParam == VK_DELETE)) {
        const std::string old = copyOf(ZopGetAttribute(e, "VALUE"));
        zopwinEditCallback(e, cb, saved, window, message, wParam, lParam, old.c_str(),
                           zopwinKeyCode(static_cast<int>(wParam)));
        return 0;
      }
      break;
    case WM_KEYUP:
      if (rejectMode == 1 && single) {
        CallWindowProcA(saved, window, message, wParam, lParam);
        walkCaretBack(window, saved);
        if (Zcallback mask = zopwinCallbackOf(e, "MASK_CB"))
          zopwinCallbackAs<ZopwinIntCallback>(mask)(e, 0);
        return 0;
      }
      break;
    case WM_CUT:
    case WM_PASTE:
      if (cb) {
        const std::string old = copyOf(ZopGetAttribute(e, "VALUE"));
        zopwinEditCallback(e, cb, saved, window, message, wParam, lParam, old.c_str(),
                           message == WM_CUT ? 24 : 22);
        return 0;
      }
      return CallWindowProcA(saved, window, message, wParam, lParam);
    case WM_LBUTTONDOWN: case WM_LBUTTONUP: case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN: case WM_RBUTTONUP: case WM_MBUTTONDOWN: case WM_MBUTTONUP:
      break;
    case WM_GETDLGCODE:
      return dialogCode(e, window, lParam);
    default:
      return CallWindowProcA(saved, window, message, wParam, lParam);
  }
  zopwinNotifyCaret(e);
  if (!zopwinStillThere(window, e)) return 0;
  return CallWindowProcA(saved, window, message, wParam, lParam);
}
