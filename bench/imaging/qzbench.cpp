// In-process timing of the imaging library for bench/imaging/run.sh:
//   qzbench decode FILE          reads image 0 as a bitmap, planar and top line first
//   qzbench encode FILE FORMAT COMPRESSION MODE
//                                writes the picture of FILE (map, rgb or gray) to memory
//   qzbench quantize FILE        reduces the RGB picture of FILE to 256 colours
// Each prints the median of 5 runs (after one warm-up) in milliseconds and the megapixels per
// second it makes.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "qzfile.h"
#include "qzquantize.h"

namespace {
double medianMs(const std::function<void()>& work) {
  work();
  std::vector<double> times;
  for (int i = 0; i < 5; ++i) {
    auto start = std::chrono::steady_clock::now();
    work();
    times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[2];
}

struct Picture {
  int w = 0, h = 0, mode = 0;
  // Left uninitialised, as a caller's image buffer would be: the decode fills every byte.
  std::unique_ptr<unsigned char[]> planes;
  qzColor palette[256];
  int count = 0;
};

bool load(const char* name, Picture& p, bool rgb) {
  int error = 0;
  qzFile* f = qzFileOpen(name, &error);
  if (!f || qzFileReadImageInfo(f, 0, &p.w, &p.h, &p.mode, nullptr)) return false;
  p.mode = rgb ? QZ_RGB : qzColorModeToBitmap(p.mode);
  p.planes.reset(new unsigned char[static_cast<size_t>(qzImageDataSize(p.w, p.h, p.mode, QZ_BYTE))]);
  error = qzFileReadImageData(f, p.planes.get(), 1, rgb ? QZ_TOPDOWN : QZ_TOPDOWN);
  if (rgb && qzColorSpace(qzColorModeToBitmap(p.mode)) != QZ_RGB) error = QZ_ERR_DATA;
  qzFileGetPalette(f, p.palette, &p.count);
  qzFileClose(f);
  return error == 0;
}

void report(const char* what, double ms, const Picture& p) {
  std::printf("%s %.1f ms %.1f Mpixel/s\n", what, ms, p.w * double(p.h) / 1e3 / ms);
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  const std::string command = argv[1];
  Picture p;
  if (command == "decode") {
    if (!load(argv[2], p, false)) return 1;
    double ms = medianMs([&] {
      Picture q;
      load(argv[2], q, false);
    });
    report("decode", ms, p);
  } else if (command == "encode" && argc == 6) {
    const std::string kind = argv[5];
    if (!load(argv[2], p, true)) return 1;
    const size_t n = static_cast<size_t>(p.w) * p.h;
    std::vector<unsigned char> pixels(p.planes.get(), p.planes.get() + 3 * n);
    int mode = QZ_RGB | QZ_TOPDOWN;
    if (kind == "map") {
      int count = 256;
      qzConvertRGB2Map(p.w, p.h, p.planes.get(), p.planes.get() + n, p.planes.get() + 2 * n,
                       pixels.data(), &count, p.palette);
      p.count = count;
      mode = QZ_MAP | QZ_TOPDOWN;
    } else if (kind == "gray") {
      mode = QZ_GRAY | QZ_TOPDOWN;
    }
    qzBinFileSetCurrentModule(QZ_BIN_MEMORY);
    double ms = medianMs([&] {
      // Room for the whole picture uncompressed, as a caller that knows the size would give.
      qzBinMemoryDescriptor out{nullptr, static_cast<int>(4 * n + (1 << 16)), 1.0f};
      int error = 0;
      qzFile* f = qzFileNew(reinterpret_cast<const char*>(&out), argv[3], &error);
      if (!f) std::exit(1);
      if (std::strcmp(argv[4], "-")) qzFileSetCompression(f, argv[4]);
      qzFileSetPalette(f, p.palette, p.count);
      if (qzFileWriteImageInfo(f, p.w, p.h, mode, QZ_BYTE) || qzFileWriteImageData(f, pixels.data()))
        std::exit(1);
      qzFileClose(f);
      std::free(out.buffer);
    });
    report("encode", ms, p);
  } else if (command == "quantize") {
    if (!load(argv[2], p, true)) return 1;
    const size_t n = static_cast<size_t>(p.w) * p.h;
    std::vector<unsigned char> map(n);
    double ms = medianMs([&] {
      int count = 256;
      qzConvertRGB2Map(p.w, p.h, p.planes.get(), p.planes.get() + n, p.planes.get() + 2 * n,
                       map.data(), &count, p.palette);
    });
    report("quantize", ms, p);
  } else {
    return 2;
  }
  return 0;
}
