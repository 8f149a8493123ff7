// Key callbacks and the keyboard hook that delivers them: every key press taken from the queue
// for a toolkit window runs the element's named key callback or K_ANY, passed up the parents,
// before the dialog manager sees the key. The hook is suspended while a native message box or
// file dialog of the toolkit runs its own loop, so the keys typed there are not reported.
#include <win32/kernel.h>
#include <win32/user.h>

#include <string>

#include "zophandle.h"
#include "win/zopwin.h"

namespace {

const ZopClassNames& N = zopClassName;

int disabled = 0;
HHOOK hook = nullptr;

bool is(const Zhandle* e, const char* c) { return e && e->className == c; }

// The window of the dialog holding the element, which takes the close of a key answering
// ZOP_CLOSE. Never the control's parent window: that is a combo box for the edit of an editable
// list and a canvas for a control placed in one, and either would be destroyed by the close.
HWND closeTarget(HWND window, Zhandle* element) {
  if (zopHandleIsAlive(element)) {
    Zhandle* dialog = ZopGetDialog(element);
    HWND target = dialog ? static_cast<HWND>(dialog->nativeHandle) : nullptr;
    if (target && IsWindow(target)) return target;
  }
  HWND root = IsWindow(window) ? GetAncestor(window, GA_ROOT) : nullptr;
  return root ? root : window;
}

void onKeyDown(MSG* message) {
  HWND window = message->hwnd;
  Zhandle* element = zopwinElementFromWindow(window);
  if (!element) return;
  int vk = static_cast<int>(message->wParam);
  // Canvases and texts see Return and Escape before the dialog manager turns them into the
  // Enter and Escape commands.
  if ((is(element, N.canvas) || is(element, N.text)) && (vk == VK_RETURN || vk == VK_ESCAPE)) {
    SendMessageA(window, message->message, message->wParam, message->lParam);
    element = zopwinElementFromWindow(window);
    if (!element) return;
  }
  if (is(element, N.label) || is(element, N.frame) || is(element, N.item) ||
      is(element, N.radio))
    return;
  int rc = zopwinKeyEvent(element, vk);
  if (rc == ZOP_CLOSE) {
    message->message = WM_SYSCOMMAND;
    message->wParam = SC_CLOSE;
    message->lParam = 0;
    if (!zopHandleIsAlive(element) || !is(element, N.dialog))
      message->hwnd = closeTarget(window, element);
  } else if (rc == ZOP_IGNORE) {
    message->message = WM_DEADCHAR;
  }
}

}  // namespace

int zopwinKeyCallback(Zhandle* element, int code) {
  // The name is copied: the callbacks may name other keys.
  const std::string name = zopwinKeyName(code);
  for (Zhandle* level = element; level; level = level->parent) {
    const char* value = ZopGetAttribute(level, name.c_str());
    if (!value) value = ZopGetAttribute(level, "K_ANY");
    if (!value) continue;
    Zcallback function = ZopGetFunction(value);
    if (!function) return 0;
    int rc = zopwinCallbackAs<ZopwinIntCallback>(function)(element, code);
    if (rc != ZOP_CONTINUE) return rc;
    // A callback may destroy the element and its dialog: nothing above it is walked then.
    if (!zopHandleIsAlive(level)) return 0;
  }
  return 0;
}

int zopwinKeyEvent(Zhandle* element, int vk) {
  int code = zopwinKeyCode(vk);
  return code ? zopwinKeyCallback(element, code) : 0;
}

LRESULT CALLBACK zopwinKeyHookProc(int code, WPARAM wParam, LPARAM lParam) {
  // Only messages taken out of the queue: a peek that leaves the message reports nothing, so
  // no key is reported twice.
  if (!disabled && code == HC_ACTION && wParam == PM_REMOVE && lParam) {
    MSG* message = reinterpret_cast<MSG*>(lParam);
    if (message->hwnd && (message->message == WM_KEYDOWN || message->message == WM_SYSKEYDOWN))
      onKeyDown(message);
  }
  return CallNextHookEx(hook, code, wParam, lParam);
}

void zopwinKeyHookInstall() {
  if (hook) UnhookWindowsHookEx(hook);
  hook = SetWindowsHookExA(WH_GETMESSAGE, zopwinKeyHookProc, nullptr, GetCurrentThreadId());
  disabled = 0;
}

void zopwinKeyHookRemove() {
  if (hook) UnhookWindowsHookEx(hook);
  hook = nullptr;
}

void zopwinKeyHookDisable() { disabled = 1; }
void zopwinKeyHookEnable() { disabled = 0; }
int zopwinKeyHookDisabled() { return disabled; }
