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
int emit(char *buf, size_t size, bool left, bool zero, size_t width, bool negative,
         const char *body, size_t n) {
  size_t len = n + (negative ? 1 : 0);
  size_t total = width > len ? width : len;
  if (total > size) return -1;
  size_t pad = total - len;
  char *out = buf;
  if (!left && !zero) {
    std::memset(out, ' ', pad);
    out += pad;
  }
  if (negative) *out++ = '-';
  if (!left && zero) {
    std::memset(out, '0', pad);
    out += pad;
  }
  std::memcpy(out, body, n);
  out += n;
  if (left) {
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
  char digits[16];
  char *d = digits + sizeof digits;
  do {
    *--d = set[u % base];
    u /= base;
  } while (u > 0);
  return emit(buf, size, left, zero, width, negative, d,
              static_cast<size_t>(digits + sizeof digits - d));
}

int kuv_formatfixed(char *buf, size_t size, const char *form, double value) {
  bool left, zero;
  size_t width;
  int precision = 6;
  if (parseform(form, &left, &zero, &width, &precision) != 'f' || !std::isfinite(value))
    return -1;
  char body[512];
  bool negative = std::signbit(value);
  auto r = std::to_chars(body, body + sizeof body, negative ? -value : value,
                         std::chars_format::fixed, precision);
  if (r.ec != std::errc()) return -1;
  return emit(buf, size, left, zero, width, negative, body, static_cast<size_t>(r.ptr - body));
}
