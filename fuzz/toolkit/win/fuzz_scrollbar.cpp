// Gives a canvas arbitrary world-range texts (XMIN, XMAX, DX, POSX; the same for Y) and checks
// that every bar stays within 1..30000 and every world position is finite (under UBSan, no
// conversion of NaN or an infinite value to an integer).
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "zop.h"
#include "zopcore.h"
#include "win/zopwinscroll.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
  static bool ready = (zopCoreOpen(), true);
  (void)ready;
  std::string input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> texts;
  for (size_t p = 0; p <= input.size() && texts.size() < 8;) {
    size_t q = input.find('\n', p);
    if (q == std::string::npos) q = input.size();
    texts.push_back(input.substr(p, q - p));
    p = q + 1;
  }
  static const char* names[] = {"XMIN", "XMAX", "DX", "POSX", "YMIN", "YMAX", "DY", "POSY"};
  Zhandle* canvas = ZopCanvas(nullptr);
  for (size_t i = 0; i < texts.size(); ++i) ZopStoreAttribute(canvas, names[i], texts[i].c_str());
  for (bool vertical : {false, true}) {
    ZopwinScrollBar bar = zopwinScrollBarOf(canvas, vertical);
    if (bar.page < 1 || bar.page > 30000 || bar.thumb < 1 || bar.thumb > 30000 || bar.line < 1)
      std::abort();
    for (int p : {0, 1, bar.thumb, 30000 - bar.page, 30000})
      if (!std::isfinite(zopwinScrollWorld(bar, p)) && std::isfinite(bar.min)) std::abort();
  }
  ZopDestroy(canvas);
  return 0;
}
