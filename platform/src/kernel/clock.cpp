// The one clock (see clock.h).
#include "kernel/clock.h"

#include <win32/kernel.h>

#include <chrono>
#include <thread>

namespace kernel {
namespace {
// Keeps one lazily created time source that is either steady time since its first use or, once
// taken over, a stored counter. Waiting and the Win32 calls at the end go through clock_now, so
// they follow whichever is active.
struct Clock {
  bool is_virtual = false;
  DWORD now = 0;
  std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
};
Clock& clock() {
  static Clock c;
  return c;
}
}  // namespace

DWORD clock_now() {
  Clock& c = clock();
  if (c.is_virtual) return c.now;
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                  c.start);
  return static_cast<DWORD>(ms.count());
}

bool clock_is_virtual() { return clock().is_virtual; }

void clock_take_over(DWORD start) {
  clock().is_virtual = true;
  clock().now = start;
}

void clock_advance(DWORD ms) {
  // Starting from the current reading keeps time from jumping at the switch.
  if (!clock().is_virtual) clock_take_over(clock_now());
  clock().now += ms;
}

void clock_wait_until(DWORD when) {
  DWORD now = clock_now();
  // The signed difference survives the 32-bit wrap: from 0xFFFFFFF0 to 0x10 is 32, so it waits.
  if (static_cast<int32_t>(when - now) <= 0) return;
  if (clock().is_virtual)
    clock().now = when;
  else
    std::this_thread::sleep_for(std::chrono::milliseconds(when - now));
}

}  // namespace kernel

DWORD GetTickCount(void) { return kernel::clock_now(); }
ULONGLONG GetTickCount64(void) { return kernel::clock_now(); }
void Sleep(DWORD ms) { kernel::clock_wait_until(kernel::clock_now() + ms); }
