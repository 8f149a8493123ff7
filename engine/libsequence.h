// The length of a table's sequence for the auxiliary library's table sizes, read from the
// table's layout instead of one stack lookup per key.
#pragma once

#include "kuv.h"

// The count of the keys 1, 2, 3, ... of the table at idx (raw) before the first nil.
int kuv_sequencelength(kuv_State *L, int idx);
