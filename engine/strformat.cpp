// Integer and fixed-point conversions of string.format without sprintf (flags '-' and '0',
// width, and a precision for fixed point).
#include "strformat.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace {

// Reads the flags '-' and '0', the width and, when allowed, a precision of form ("%...c");
// returns the conversion letter, or 0 when form has anything else (other flags, more text).
char parseform(const char *form, bool *left, bool *zero, size_t *width, int *precision) {
  const char *p = form + 1;  // past '%'
  *left = *zero = false;
  for (;; p++) {
    if (*p == '-') *left = true;
    else if (*p == '0') *zero = true;
    else break;
  }
  if (*p == '+' || *p == ' ' || *p == '#') return 0;
  *width = 0;
  while (*p >= '0' && *p <= '9') *width = *width * 10 + static_cast<size_t>(*p++ - '0');
  if (*p == '.') {
    if (precision == nullptr) return 0;
    *precision = 0;
    for (p++; *p >= '0' && *p <= '9'; p++) *precision = *precision * 10 + (*p - '0');
  }
  if (*p == '\0' || p[1] != '\0') return 0;
  return *p;
}

// Writes the sign and the n bytes of body padded to width as the flags say; -1 when that
// does not fit in size bytes.
// Writes the digits of u in base before end; returns where they start. The base is a
// constant, so the divisions become multiplications and shifts.
template <unsigned base>
char *writedigits(char *end, uint64_t u, const char *set) {
  char *d = end;
  do {
    *--d = set[u % base];
    u /= base;
  } while (u > 0);
  return d;
}

int emit(char *buf, size_t size, bool left, bool zero, size_t width, bool negative,
         const char *body, size_t n) {
  size_t len = n + (negative ? 1 : 0);
  size_t total = width > len ? width : len;
  if (total > size) return -1;
  size_t pad = total - len;
  char *out = buf;
  if (pad > 0 && !left && !zero) {
    std::memset(out, ' ', pad);
    out += pad;
  }
  if (negative) *out++ = '-';
  if (pad > 0 && !left && zero) {
    std::memset(out, '0', pad);
    out += pad;
  }
  std::memcpy(out, body, n);
  out += n;
  if (pad > 0 && left) {
    std::memset(out, ' ', pad);
    out += pad;
  }
  return static_cast<int>(out - buf);
}

}  // namespace

int kuv_formatinteger(char *buf, size_t size, const char *form, uint32_t value) {
  bool left, zero;
  size_t width;
  char conv = parseform(form, &left, &zero, &width, nullptr);
  bool negative = false;
  uint64_t u = value;
  unsigned base = 10;
  const char *set = "0123456789abcdef";
  switch (conv) {
    case 'd': case 'i': {
      int64_t v = static_cast<int32_t>(value);
      negative = v < 0;
      u = static_cast<uint64_t>(negative ? -v : v);
      break;
    }
    case 'u': break;
    case 'x': base = 16; break;
    case 'X': base = 16; set = "0123456789ABCDEF"; break;
    case 'o': base = 8; break;
    default: return -1;
  }
  char digits[24];
  char *end = digits + sizeof digits;
  char *d = base == 10 ? writedigits<10>(end, u, set)
            : base == 16 ? writedigits<16>(end, u, set)
                         : writedigits<8>(end, u, set);
  return emit(buf, size, left, zero, width, negative, d,
              static_cast<size_t>(digits + sizeof digits - d));
}

namespace {

constexpr uint64_t powersof10[] = {1ull,       10ull,       100ull,       1000ull,      10000ull,
                                   100000ull,  1000000ull,  10000000ull,  100000000ull,
                                   1000000000ull};

// The digits of a (finite, not negative) rounded to precision decimals, from its exact binary
// value: a * 10^precision is m * 10^precision / 2^s, rounded half to even. Returns the length,
// or 0 when a is too large or the precision too long for 64-bit digits.
size_t fixeddigits(char *out, double a, int precision) {
  if (precision > 9) return 0;
  uint64_t bits;
  std::memcpy(&bits, &a, sizeof bits);
  int exponent = static_cast<int>(bits >> 52);
  uint64_t m = bits & ((1ull << 52) - 1);
  if (exponent != 0) m |= 1ull << 52;
  else exponent = 1;
  int s = 1075 - exponent;  // a = m / 2^s
  if (s <= 0) return 0;      // 2^52 and more: left to the general conversion
  unsigned __int128 n = static_cast<unsigned __int128>(m) * powersof10[precision];
  uint64_t q;
  if (s >= 128) {
    q = 0;  // n < 2^83, below half of 2^s
  } else {
    unsigned __int128 whole = n >> s;
    if (whole >> 63) return 0;
    q = static_cast<uint64_t>(whole);
    unsigned __int128 rest = n - (whole << s);
    unsigned __int128 half = static_cast<unsigned __int128>(1) << (s - 1);
    if (rest > half || (rest == half && (q & 1))) q++;
  }
  uint64_t p10 = powersof10[precision];
  uint64_t ip = q / p10, frac = q % p10;
  auto r = std::to_chars(out, out + 24, ip);
  char *o = r.ptr;
  if (precision > 0) {
    *o++ = '.';
    for (int i = precision - 1; i >= 0; i--) {
      o[i] = static_cast<char>('0' + frac % 10);
      frac /= 10;
    }
    o += precision;
  }
  return static_cast<size_t>(o - out);
}

}  // namespace

int kuv_formatfixed(char *buf, size_t size, const char *form, double value) {
  bool left, zero;
  size_t width;
  int precision = 6;
  if (parseform(form, &left, &zero, &width, &precision) != 'f' || !std::isfinite(value))
    return -1;
  char body[512];
  bool negative = std::signbit(value);
  double a = negative ? -value : value;
  size_t len = fixeddigits(body, a, precision);
  if (len == 0) {
    auto r = std::to_chars(body, body + sizeof body, a, std::chars_format::fixed, precision);
    if (r.ec != std::errc()) return -1;
    len = static_cast<size_t>(r.ptr - body);
  }
  return emit(buf, size, left, zero, width, negative, body, len);
}
