// In-process timing of the CGM writer and player for bench/cgm/run.sh:
//   cgmbench make-lines FILE [-t]     1000 polylines of 1000 points each, written by our writer
//   cgmbench make-small FILE [-t]     100 000 small elements: two-point lines, marks and colours
//   cgmbench play FILE rgb|rec        plays FILE onto a 1024 x 768 image-RGB canvas or onto the
//                                     recording driver (parsing and mapping alone)
//   cgmbench write-lines FILE [-t]    one million vekLine calls on a CGM canvas
//   cgmbench write-image FILE [-t]    one 2048 x 2048 RGB image on a CGM canvas
//   cgmbench transcode IN OUT [-t]    plays IN onto a CGM canvas writing OUT
// Each timed row prints the median of 5 runs (after one warm-up): seconds, elements per second
// and megabytes per second (of the file read or written).
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "../../tests/drawing/recording_driver.h"
#include "../lcg.h"
#include "cgm.h"

namespace {

constexpr int W = 1024, H = 768;

double medianSeconds(const std::function<void()>& work) {
  work();
  std::vector<double> times;
  for (int i = 0; i < 5; ++i) {
    auto start = std::chrono::steady_clock::now();
    work();
    times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[2];
}

double megabytes(const char* file) {
  struct stat st;
  return stat(file, &st) == 0 ? double(st.st_size) / 1e6 : 0.0;
}

// Draws on a CGM canvas of 1024 x 768 pixels writing `file`.
bool onCgm(const char* file, bool clear_text, const std::function<void()>& draw) {
  std::string data = std::string(file) + " 1024x768" + (clear_text ? " -t" : "");
  vekCanvas* c = vekCreateCanvas(vekContextCgm(), data.c_str());
  if (!c) return false;
  vekActivate(c);
  draw();
  vekKillCanvas(c);
  return true;
}

void lines1000x1000() {
  Lcg r;
  int x = W / 2, y = H / 2;
  for (int i = 0; i < 1000; i++) {
    vekBegin(VEK_OPEN_LINES);
    for (int j = 0; j < 1000; j++) {
      x = std::clamp(x + r.next(21) - 10, 0, W - 1), y = std::clamp(y + r.next(21) - 10, 0, H - 1);
      vekVertex(x, y);
    }
    vekEnd();
  }
}

void smallElements() {
  Lcg r;
  // 16 667 rounds of a colour (four elements: marker, text, fill and line colour), a line and a
  // mark: 100 000 elements, each a few bytes long.
  for (int i = 0; i < 16667; i++) {
    vekForeground(vekEncodeColor(r.next(256), r.next(256), r.next(256)));
    int x = r.next(W), y = r.next(H);
    vekLine(x, y, x + r.next(20), y + r.next(20));
    vekMark(r.next(W), r.next(H));
  }
}

int gElements = 0;
int countElement(vekContextHandle, double) {
  gElements++;
  return 0;
}

struct Planes {
  std::vector<unsigned char> r, g, b;
  Planes(int w, int h) : r(size_t(w) * size_t(h), 255), g(r), b(r) {}
  std::string data(int w, int h) {
    char s[128];
    std::snprintf(s, sizeof s, "%dx%d %p %p %p", w, h, static_cast<void*>(r.data()), static_cast<void*>(g.data()),
                  static_cast<void*>(b.data()));
    return s;
  }
};

int play(const char* file, const char* target) {
  bool rgb = std::strcmp(target, "rgb") == 0;
  Planes planes(W, H);
  vekCanvas* c = rgb ? vekCreateCanvas(vekContextImageRgb(), planes.data(W, H).c_str())
                     : vekCreateCanvas(rec::handle(), "1024x768");
  if (!c) return 1;
  vekActivate(c);
  // Progress is reported once per command: it counts the elements.
  vekRegisterCallback(vekContextCgm(), CGM_CB_PROGRESS, reinterpret_cast<vekCallbackFunc>(countElement));
  gElements = 0;
  vekPlay(vekContextCgm(), 0, W, 0, H, file);
  int elements = gElements;
  int reason = cgmLastEndReason();
  vekRegisterCallback(vekContextCgm(), CGM_CB_PROGRESS, nullptr);
  double s = medianSeconds([&] {
    rec::log().clear();
    vekPlay(vekContextCgm(), 0, W, 0, H, file);
  });
  vekKillCanvas(c);
  std::printf("play %s %s: %.4f s, %.0f elements/s, %.1f MB/s (%d elements, end %d)\n", file, target, s,
              elements / s, megabytes(file) / s, elements, reason);
  return reason == 1 ? 0 : 1;
}

int write(const char* what, const char* file, bool clear_text) {
  std::function<void()> draw;
  double elements = 0;
  Planes image(2048, 2048);
  if (!std::strcmp(what, "write-lines")) {
    draw = [] {
      Lcg r;
      for (int i = 0; i < 1000000; i++) {
        int x = r.next(W), y = r.next(H);
        vekLine(x, y, x + r.next(50), y + r.next(50));
      }
    };
    elements = 1e6;
  } else {
    for (size_t i = 0; i < image.r.size(); i++)
      image.r[i] = (unsigned char)(i * 7), image.g[i] = (unsigned char)(i >> 11), image.b[i] = (unsigned char)(i * 3);
    draw = [&] {
      vekPutImageRectRgb(2048, 2048, image.r.data(), image.g.data(), image.b.data(), 0, 0, 2048, 2048, 0, 0, 0, 0);
    };
    elements = 1;
  }
  bool ok = true;
  double s = medianSeconds([&] { ok = ok && onCgm(file, clear_text, draw); });
  if (!ok) return 1;
  std::printf("%s %s: %.4f s, %.0f %s/s, %.1f MB/s\n", what, clear_text ? "clear text" : "binary", s, elements / s,
              elements > 1 ? "elements" : "images", megabytes(file) / s);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: cgmbench make-lines|make-small|play|write-lines|write-image|transcode ...\n");
    return 2;
  }
  std::string what = argv[1];
  bool clear_text = std::strcmp(argv[argc - 1], "-t") == 0;
  if (what == "make-lines") return onCgm(argv[2], clear_text, lines1000x1000) ? 0 : 1;
  if (what == "make-small") return onCgm(argv[2], clear_text, smallElements) ? 0 : 1;
  if (what == "play" && argc >= 4) return play(argv[2], argv[3]);
  if (what == "write-lines" || what == "write-image") return write(what.c_str(), argv[2], clear_text);
  if (what == "transcode" && argc >= 4) {
    // A whole process, timed from outside against plotutils' own conversion.
    return onCgm(argv[3], clear_text, [&] { vekPlay(vekContextCgm(), 0, W, 0, H, argv[2]); }) ? 0 : 1;
  }
  std::fprintf(stderr, "cgmbench: unknown row %s\n", argv[1]);
  return 2;
}
