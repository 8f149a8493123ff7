// The os table of the io opener: time, dates, environment, files by name, commands, locale, exit.
#pragma once

#include "kuv.h"

// Registers the global table os and leaves it on the stack.
void kuv_registeroslib(kuv_State *L);
