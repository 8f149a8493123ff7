// Test tool: plays a metafile onto an image-RGB canvas and writes the picture as a binary PPM,
// for comparisons with peers' rasters. Usage: cgm_player in.cgm out.ppm [width height]
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "cgm.h"

int main(int argc, char** argv) {
  if (argc != 3 && argc != 5) {
    std::fprintf(stderr, "usage: %s in.cgm out.ppm [width height]\n", argv[0]);
    return 2;
  }
  int w = argc == 5 ? std::atoi(argv[3]) : 512, h = argc == 5 ? std::atoi(argv[4]) : 512;
  if (w <= 0 || h <= 0 || w > 8192 || h > 8192) {
    std::fprintf(stderr, "bad size\n");
    return 2;
  }
  std::vector<unsigned char> r(size_t(w) * size_t(h), 255), g = r, b = r;
  char spec[128];
  std::snprintf(spec, sizeof spec, "%dx%d %p %p %p", w, h, static_cast<void*>(r.data()), static_cast<void*>(g.data()),
                static_cast<void*>(b.data()));
  vekCanvas* c = vekCreateCanvas(vekContextImageRgb(), spec);
  if (!c) return 1;
  vekActivate(c);
  int result = vekPlay(vekContextCgm(), 0, w, 0, h, argv[1]);
  std::printf("play %d, end reason %d\n", result, cgmLastEndReason());
  FILE* f = std::fopen(argv[2], "wb");
  if (!f) return 1;
  std::fprintf(f, "P6\n%d %d\n255\n", w, h);
  for (int y = h - 1; y >= 0; y--)  // plane rows run from the bottom
    for (int x = 0; x < w; x++) {
      size_t i = size_t(y) * size_t(w) + size_t(x);
      unsigned char px[3] = {r[i], g[i], b[i]};
      std::fwrite(px, 1, 3, f);
    }
  std::fclose(f);
  vekKillCanvas(c);
  return result == 0 ? 0 : 1;
}
