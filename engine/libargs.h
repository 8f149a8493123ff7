// Argument reads of the auxiliary library in one step each: a value's bytes with their
// length, or its number, without separate type, conversion and length calls.
#pragma once

#include <cstddef>

#include "kuv.h"

// kuv_tostring at idx (a number becomes its string in place) with the string's length in
// *len when len is not NULL; NULL, *len untouched, for values that are neither.
const char *kuv_tobytes(kuv_State *L, int idx, size_t *len);

// The number at idx, or the one a numeric string reads as, in *out: 1; 0 for anything else.
int kuv_readnumber(kuv_State *L, int idx, kuv_Num *out);
