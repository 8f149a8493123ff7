// Number-to-text and text-to-number conversions of the libraries in the "C" locale, so that
// os.setlocale never changes how numbers are written or read.
#pragma once

#include <clocale>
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
