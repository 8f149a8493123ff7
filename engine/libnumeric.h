// Number-to-text and text-to-number conversions of the libraries in the "C" locale, so that
// os.setlocale never changes how numbers are written or read.
#pragma once

#include <clocale>
#include <cmath>
#include <cstdio>
#include <locale.h>

// While alive, the calling thread formats and converts numbers as the "C" locale does.
class kuv_CNumericScope {
 public:
  kuv_CNumericScope() {
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    old_ = c ? uselocale(c) : static_cast<locale_t>(nullptr);
  }
  ~kuv_CNumericScope() {
    if (old_) uselocale(old_);
  }
  kuv_CNumericScope(const kuv_CNumericScope &) = delete;
  kuv_CNumericScope &operator=(const kuv_CNumericScope &) = delete;

 private:
  locale_t old_;
};

inline constexpr int KUV_NUMBERTEXT_SIZE = 32;

// Writes x into buf (KUV_NUMBERTEXT_SIZE bytes) as "%.14g" does in the "C" locale and returns
// the length. Integers below 1e14 in magnitude, whose "%.14g" text is their plain digits, take
// a quicker road.
inline int kuv_numbertotext(char *buf, double x) {
  if (std::fabs(x) < 1e14 && x == std::trunc(x)) {
    if (x == 0) {
      if (std::signbit(x)) {
        buf[0] = '-';
        buf[1] = '0';
        return 2;
      }
      buf[0] = '0';
      return 1;
    }
    long long v = static_cast<long long>(x);
    char digits[20];
    int n = 0;
    unsigned long long u = v < 0 ? 0ULL - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
    while (u > 0) {
      digits[n++] = static_cast<char>('0' + u % 10);
      u /= 10;
    }
    int len = 0;
    if (v < 0) buf[len++] = '-';
    while (n > 0) buf[len++] = digits[--n];
    return len;
  }
  kuv_CNumericScope cnum;
  return std::snprintf(buf, KUV_NUMBERTEXT_SIZE, "%.14g", x);
}
