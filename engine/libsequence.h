// Table sizes for the auxiliary library, read from the tables' layout instead of through
// one stack operation per lookup (all lookups raw, as kuv_rawfetch makes them).
#pragma once

#include "kuv.h"

// Where the size of the table at idx is recorded: 1 when its field "n" is a number (or a
// numeric string) of at least 0, else, unless fieldonly, 2 when the table at registry[key]
// maps the table to such a number; 0 when neither. *size receives that number.
int kuv_recordedsize(kuv_State *L, int idx, int key, int fieldonly, kuv_Num *size);

// Records size for the table at idx in the table at registry[key] (a raw store); 0 when
// there is no such table yet.
int kuv_recordsize(kuv_State *L, int idx, int key, kuv_Num size);

// The count of the keys 1, 2, 3, ... of the table at idx (raw) before the first nil.
int kuv_sequencelength(kuv_State *L, int idx);
