// Timing tool of bench/controls/run.sh. "map IN.ppm OUT.ppm" maps a binary PPM onto the fixed
// 216-colour palette with error diffusion and writes the mapped picture; "ring N" renders and maps
// the colour browser's hue ring N times and prints the milliseconds of one.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "zopcolor.h"

namespace {

// The header is matched by a single scan, so a PPM with comment lines or with more than 8 bits per
// sample is refused. The fgetc takes the one whitespace byte after the maximum value; without it
// every sample would be read one byte off.
bool readPpm(const char* path, int* w, int* h, std::vector<unsigned char>* rgb) {
  FILE* f = std::fopen(path, "rb");
  if (!f) return false;
  int max = 0;
  bool ok = std::fscanf(f, "P6 %d %d %d", w, h, &max) == 3 && max == 255 && std::fgetc(f) != EOF &&
            *w > 1 && *h > 0;
  if (ok) {
    // The cast comes first so that the product is formed in size_t and not in int. A file with
    // fewer pixel bytes than this fails the read below.
    rgb->resize(static_cast<size_t>(*w) * *h * 3);
    ok = std::fread(rgb->data(), 1, rgb->size(), f) == rgb->size();
  }
  std::fclose(f);
  return ok;
}

int map(const char* in, const char* out) {
  int w, h;
  std::vector<unsigned char> rgb;
  if (!readPpm(in, &w, &h, &rgb)) {
    std::fprintf(stderr, "cannot read %s\n", in);
    return 1;
  }
  size_t n = static_cast<size_t>(w) * h;
  // Planes with row 0 at the bottom, as the mapping takes them.
  std::vector<unsigned char> r(n), g(n), b(n), index(n);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Flips the rows, since a PPM starts at the top. With w = 3 and h = 2, the pixel x = 1, y =
      // 0 is read from byte 12 and stored at plane index 1.
      size_t from = (static_cast<size_t>(h - 1 - y) * w + x) * 3, to = static_cast<size_t>(y) * w + x;
      r[to] = rgb[from];
      g[to] = rgb[from + 1];
      b[to] = rgb[from + 2];
    }
  zopColorSelectPalette(216);
  zopColorRgbToMap(w, h, r.data(), g.data(), b.data(), index.data());
  vekColor* palette;
  int count;
  zopColorGetPalette(&palette, &count);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      vekColor c = palette[index[static_cast<size_t>(y) * w + x]];
      // The same flip back, overwriting the input picture in place.
      unsigned char* p = &rgb[(static_cast<size_t>(h - 1 - y) * w + x) * 3];
      // Red sits in bits 16 to 23, green in 8 to 15 and blue in 0 to 7, so 0xFF8040 gives 255,
      // 128, 64.
      p[0] = static_cast<unsigned char>(c >> 16);
      p[1] = static_cast<unsigned char>(c >> 8);
      p[2] = static_cast<unsigned char>(c);
    }
  FILE* f = std::fopen(out, "wb");
  if (!f) return 1;
  std::fprintf(f, "P6\n%d %d\n255\n", w, h);
  std::fwrite(rgb.data(), 1, rgb.size(), f);
  // Closing writes out what is still buffered, so its result decides the exit status.
  return std::fclose(f) == 0 ? 0 : 1;
}

int ring(int times) {
  constexpr int kSide = 181;
  std::vector<unsigned char> r(kSide * kSide), g(r.size()), b(r.size()), index(r.size());
  zopColorSelectPalette(125);
  // The buffers and the palette are ready before the clock starts, so only rendering and mapping
  // are counted.
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < times; ++i) {
    zopColorRenderRing(kSide, kSide, 18, r.data(), g.data(), b.data());
    zopColorRgbToMap(kSide, kSide, r.data(), g.data(), b.data(), index.data());
  }
  std::chrono::duration<double, std::milli> spent = std::chrono::steady_clock::now() - start;
  std::printf("ring %.3f ms\n", spent.count() / times);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "map") == 0) return map(argv[2], argv[3]);
  // atoi gives 0 for text that is no number; the floor of 1 keeps ring from dividing by zero.
  if (argc == 3 && std::strcmp(argv[1], "ring") == 0) return ring(std::max(1, std::atoi(argv[2])));
  std::fprintf(stderr, "usage: colormap map IN.ppm OUT.ppm | colormap ring N\n");
  return 2;
}
