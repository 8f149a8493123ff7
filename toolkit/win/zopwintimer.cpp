// The timer element class: up to 32 running timers on one hidden window, each calling its
// ACTION_CB every TIME milliseconds while RUN is "YES".
#include <cstring>

#include "zopattrib.h"
#include "zopclass.h"
#include "zophandle.h"
#include "win/zopwin.h"

namespace {

// Starting a timer claims the first free slot, arms a Win32 timer numbered slot + 1 and keeps the
// slot index in the element's id. On each tick timerProc turns the number back into a slot, finds
// the element there and calls its ACTION_CB. An id of -1 means not running. zopwinTimerOpen must
// run first, because a start without the window does nothing.
constexpr int kSlots = 32;
Zhandle* slots[kSlots];
HWND timerWindow = nullptr;

void CALLBACK timerProc(HWND window, UINT message, UINT_PTR id, DWORD) {
  if (!timerWindow || window != timerWindow || message != WM_TIMER) return;
  if (id < 1 || id > kSlots) return;
  Zhandle* element = slots[id - 1];
  if (!element) return;
  Zcallback cb = zopwinCallbackOf(element, "ACTION_CB");
  if (cb && cb(element) == ZOP_CLOSE) zopwinEndLoop(nullptr);
}

Zhandle* createTimer(Zclass* cls, void**) {
  if (!cls) return nullptr;
  Zhandle* element = ZopUser();
  // zopwinTimerStart refuses an element whose id is 0 or more, so a new one begins at -1.
  if (element) element->id = -1;
  return element;
}

void setTimerAttr(Zhandle* element, const char* name, const char* value) {
  if (!element || !name || std::strcmp(name, "RUN") != 0) return;
  if (value && std::strcmp(value, "YES") == 0)
    zopwinTimerStart(element);
  else
    zopwinTimerStop(element);
}

void destroyTimer(Zhandle* element) { zopwinTimerStop(element); }

}  // namespace

void zopwinTimerOpen() {
  Zclass* cls = zopClassCreate("timer", nullptr);
  if (cls) {
    zopClassSetMethod(cls, "SETATTR", setTimerAttr);
    zopClassSetMethod(cls, "DESTROY", destroyTimer);
    zopClassSetMethod(cls, "CREATE", createTimer);
  }
  std::memset(slots, 0, sizeof slots);
  if (!timerWindow || !IsWindow(timerWindow))
    timerWindow = CreateWindowExA(0, "BUTTON", "dummy", WS_DISABLED, 0, 0, 0, 0, nullptr,
                                  nullptr, zopwinInstance, nullptr);
}

void zopwinTimerClose() {
  if (timerWindow && IsWindow(timerWindow)) DestroyWindow(timerWindow);
  timerWindow = nullptr;
  for (Zhandle*& slot : slots) {
    // An element that outlives the window goes back to -1, or it could not start after a
    // reopening.
    if (slot && zopHandleIsAlive(slot)) slot->id = -1;
    slot = nullptr;
  }
}

HWND zopwinTimerWindow() { return timerWindow; }

void zopwinTimerStart(Zhandle* element) {
  if (!element || element->id >= 0 || !timerWindow) return;
  int interval = ZopGetInt(element, "TIME");
  if (interval <= 0) return;
  for (int slot = 0; slot < kSlots; ++slot) {
    if (slots[slot]) continue;
    // If SetTimer fails, neither the slot nor the id is touched, so the element can be started
    // again later. With all 32 slots taken the loop ends and nothing starts.
    if (!SetTimer(timerWindow, static_cast<UINT_PTR>(slot + 1), static_cast<UINT>(interval),
                  timerProc))
      return;
    slots[slot] = element;
    element->id = slot;
    return;
  }
}

void zopwinTimerStop(Zhandle* element) {
  if (!element || element->id < 0 || element->id >= kSlots) return;
  // The slot must still hold this element, so that a stale id cannot stop another element's timer.
  if (slots[element->id] == element) {
    if (timerWindow) KillTimer(timerWindow, static_cast<UINT_PTR>(element->id + 1));
    slots[element->id] = nullptr;
  }
  element->id = -1;
}
