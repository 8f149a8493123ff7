// Integer and fixed-point conversions of string.format without sprintf, for the directives
// whose text they can produce exactly: flags '-' and '0' only, an optional width, and a
// precision only for fixed point.
#pragma once

#include <cstddef>
#include <cstdint>

// Writes the directive form ("%", flags, width, conversion d, i, u, x, X or o) applied to
// value into buf (size bytes, no terminating zero) and returns the length; -1 when the
// directive is outside that subset (the caller then uses sprintf) or buf is too small.
// For d and i the value is read as a signed 32-bit integer, for the others as unsigned.
int kuv_formatinteger(char *buf, size_t size, const char *form, uint32_t value);

// The same for the fixed-point directive ("%", flags '-' and '0', width, precision, 'f') of a
// finite value: the correctly rounded digits that sprintf writes in the "C" locale.
int kuv_formatfixed(char *buf, size_t size, const char *form, double value);
