// The value report and the value text of the shaded controls (dial and val).
#include "zopshaded.h"

#include <cstdio>

namespace {
typedef int (*ValueCallback)(Zhandle* element, double value);
}

void zopShadedReport(Zhandle* element, const char* callback, double value) {
  const char* name = ZopGetAttribute(element, callback);
  if (!name) return;
  if (Zcallback f = ZopGetFunction(name)) zopCallbackCast<ValueCallback>(f)(element, value);
}

char* zopShadedValueText(double value) {
  static char buffer[400];  // "%f" of any double fits
  std::snprintf(buffer, sizeof buffer, "%f", value);
  return buffer;
}
