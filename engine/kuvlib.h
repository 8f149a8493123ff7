// Openers of the engine's standard libraries, in the order the front end calls them:
// base (with coroutine), table, io (with os), string, math, debug, loadlib.
// Each takes the state and returns 0 results; a library table it makes may stay on the stack.
#pragma once

#include "kuv.h"

int kuvopen_base(kuv_State *L);
int kuvopen_table(kuv_State *L);
int kuvopen_io(kuv_State *L);
int kuvopen_string(kuv_State *L);
int kuvopen_math(kuv_State *L);
int kuvopen_debug(kuv_State *L);
int kuvopen_loadlib(kuv_State *L);
