// Integer conversions of string.format without sprintf (flags '-' and '0', width).
#include "strformat.h"

#include <cstring>

int kuv_formatinteger(char *buf, size_t size, const char *form, uint32_t value) {
  const char *p = form + 1;  // past '%'
  bool left = false, zero = false;
  for (;; p++) {
    if (*p == '-') left = true;
    else if (*p == '0') zero = true;
    else break;
  }
  if (std::strchr("+ #.", *p) != nullptr && *p != '\0') return -1;
  size_t width = 0;
  while (*p >= '0' && *p <= '9') width = width * 10 + static_cast<size_t>(*p++ - '0');
  char conv = *p;
  if (conv == '\0' || p[1] != '\0') return -1;
  char digits[16];
  size_t nd = 0;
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
  do {
    digits[nd++] = set[u % base];
    u /= base;
  } while (u > 0);
  size_t len = nd + (negative ? 1 : 0);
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
  while (nd > 0) *out++ = digits[--nd];
  if (left) {
    std::memset(out, ' ', pad);
    out += pad;
  }
  return static_cast<int>(out - buf);
}
