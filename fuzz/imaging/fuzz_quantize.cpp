// Random RGB images reduced to a palette: every index lies below the colour count produced.
#include <cstdlib>
#include <vector>

#include "qzquantize.h"

// Builds an RGB image from the input, reduces it to at most data[0] + 1 colours, and aborts if the
// conversion fails, the count leaves its range or a map index reaches the count.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const int wanted = data[0] + 1;
  const int width = 1 + data[1] % 64;
  const size_t pixels = (size - 2) / 3;
  if (pixels == 0) return 0;
  // Rounds up to whole rows, and the fill below wraps round: 5 input pixels at width 4 give 2
  // rows, whose last three pixels repeat the first three.
  const int height = static_cast<int>((pixels + width - 1) / width);
  const size_t n = static_cast<size_t>(width) * height;
  std::vector<unsigned char> r(n), g(n), b(n);
  for (size_t k = 0; k < n; ++k) {
    size_t p = 2 + (k % pixels) * 3;
    r[k] = data[p], g[k] = data[p + 1], b[k] = data[p + 2];
  }
  std::vector<unsigned char> map(n);
  qzColor palette[256];
  int count = wanted;
  if (qzConvertRGB2Map(width, height, r.data(), g.data(), b.data(), map.data(), &count, palette))
    std::abort();
  if (count < 1 || count > wanted) std::abort();
  for (unsigned char index : map)
    if (index >= count) std::abort();
  return 0;
}
