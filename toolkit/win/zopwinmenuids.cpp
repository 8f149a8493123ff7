// The menu-id table: command ids 10 to 64999 handed out to menu elements and turned back into
// elements by the window procedures and the popup menu.
#include <cstring>

#include "zophandle.h"
#include "win/zopwin.h"

namespace {
constexpr int kFirstId = 10;
constexpr int kSlots = 65000;
Zhandle* slots[kSlots];

bool inRange(int id) { return id >= kFirstId && id < kSlots; }
}  // namespace

void zopwinMenuIdsInit() { std::memset(slots, 0, sizeof slots); }

int zopwinMenuIdAssign(Zhandle* element) {
  if (!element) return -1;
  for (int id = kFirstId; id < kSlots; ++id) {
    if (slots[id]) continue;
    slots[id] = element;
    element->id = id;
    return id;
  }
  return -1;
}

void zopwinMenuIdFree(int id) {
  if (inRange(id)) slots[id] = nullptr;
}

Zhandle* zopwinMenuItemFromId(int id) {
  if (!inRange(id)) return nullptr;
  Zhandle* element = slots[id];
  return element && zopHandleIsAlive(element) ? element : nullptr;
}
