// Short byte copies made inline: the pieces of joins are mostly a few bytes, where a call of
// memcpy costs more than the copy.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// Copies n bytes (n at least sizeof(Word)) as two overlapping loads and stores.
template <class Word>
inline void kuv_copyends(char *to, const char *from, size_t n) {
  Word x, y;
  std::memcpy(&x, from, sizeof x);
  std::memcpy(&y, from + n - sizeof y, sizeof y);
  std::memcpy(to, &x, sizeof x);
  std::memcpy(to + n - sizeof y, &y, sizeof y);
}

// Copies n bytes: up to 16 inline, more through memcpy.
inline void kuv_copybytes(char *to, const char *from, size_t n) {
  if (n >= 8) {
    if (n > 16) std::memcpy(to, from, n);
    else kuv_copyends<uint64_t>(to, from, n);
  } else if (n >= 4) kuv_copyends<uint32_t>(to, from, n);
  else if (n >= 2) kuv_copyends<uint16_t>(to, from, n);
  else if (n == 1) *to = *from;
}
