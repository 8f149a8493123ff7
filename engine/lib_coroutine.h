// The coroutine table of the base library.
#pragma once

#include "kuv.h"

// Registers the global table coroutine (create, wrap, resume, yield, status); leaves it pushed.
void kuvlib_opencoroutine(kuv_State *L);
