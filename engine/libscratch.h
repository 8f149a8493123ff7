// Scratch blocks of the libraries: a userdata that holds bytes while a string is put
// together, or a new string of known size filled in place, so that the bytes are copied once
// instead of through the string builder.
#pragma once

#include <cstddef>

#include "kuv.h"

// Pushes a scratch block of size bytes (sizes past the allocator's limit raise its error).
inline char *kuv_pushscratch(kuv_State *L, size_t size) {
  return static_cast<char *>(kuv_pushnewuserdata(L, size));
}

// Pushes a new string of size bytes and returns its bytes, for a caller that knows the size:
// they must be written before anything reads the string (sizes past the allocator's limit
// raise its error). No collection runs, so no finaliser can change what the caller measured.
char *kuv_pushblankstring(kuv_State *L, size_t size);

// Replaces the scratch block on the stack top by the string of its first len bytes at p.
inline void kuv_scratchtostring(kuv_State *L, const char *p, size_t len) {
  kuv_pushbytes(L, p, len);
  kuv_removeslot(L, -2);
}
