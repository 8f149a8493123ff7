// The layer's one clock: GetTickCount, timers, double-click and hover times all read it. In the
// program it follows the monotonic system clock; under test it is virtual and moves on request.
#pragma once

#include <win32/types.h>

namespace kernel {

DWORD clock_now();
bool clock_is_virtual();
// Switches to the virtual clock (starting at `start`) for tests.
void clock_take_over(DWORD start);
void clock_advance(DWORD ms);
// Waits until the clock reaches `when` (sleeps in the program, jumps under test).
void clock_wait_until(DWORD when);

}  // namespace kernel
