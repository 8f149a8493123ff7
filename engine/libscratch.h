// Scratch blocks of the libraries: a userdata that holds bytes while a string of known size is
// put together, so that the bytes are copied once instead of through the string builder.
#pragma once

#include <cstddef>

#include "kuv.h"

// Pushes a scratch block of size bytes (sizes past the allocator's limit raise its error).
inline char *kuv_pushscratch(kuv_State *L, size_t size) {
  return static_cast<char *>(kuv_pushnewuserdata(L, size));
}

// Replaces the scratch block on the stack top by the string of its first len bytes at p.
inline void kuv_scratchtostring(kuv_State *L, const char *p, size_t len) {
  kuv_pushbytes(L, p, len);
  kuv_removeslot(L, -2);
}
