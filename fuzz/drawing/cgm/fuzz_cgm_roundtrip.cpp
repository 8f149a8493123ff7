// Decodes the input as drawing calls on a CGM canvas (either encoding), then plays the file back
// onto a small image-RGB canvas: the play must reach END METAFILE, so writer and reader agree.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cgm.h"

namespace {

// Doles out the input as bounded numbers for a random drawing. The first byte sets the options of
// the CGM canvas, then up to 200 operations each take one byte for the kind and more for their
// arguments. Killing that canvas ends the writing, after which the same path is played onto a
// target canvas kept for the whole process.
struct Input {
  const uint8_t* p;
  size_t n;
  // An exhausted input gives zeros, so an operation cut short still gets all its arguments.
  int byte() { return n ? (n--, *p++) : 0; }
  int value(int range) { return (byte() << 8 | byte()) % range; }
  // Covers -100 to 499 on a 300x200 canvas, so shapes also start or end outside it. A 16-bit value
  // of 700 leaves 100 after the modulo and becomes coordinate 0.
  int coord() { return value(600) - 100; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Static because the target canvas, created once, keeps being used with the addresses of these
  // three buffers. They must not be resized.
  static std::vector<unsigned char> r(64 * 64, 255), g = r, b = r;
  static vekCanvas* target = [] {
    char spec[128];
    std::snprintf(spec, sizeof spec, "64x64 %p %p %p", static_cast<void*>(r.data()), static_cast<void*>(g.data()),
                  static_cast<void*>(b.data()));
    return vekCreateCanvas(vekContextImageRgb(), spec);
  }();
  const char* dir = std::getenv("TMPDIR");
  std::string path = std::string(dir && *dir ? dir : "/tmp") + "/fuzz_cgm_rt_" + std::to_string(getpid()) + ".cgm";
  Input in{data, size};
  int flags = in.byte();
  // Bit 0 adds -t and bit 1 adds -p32, so flags = 3 gives "300x200 -t -p32" after the path.
  std::string spec = path + " 300x200" + (flags & 1 ? " -t" : "") + (flags & 2 ? " -p32" : "");
  vekCanvas* c = vekCreateCanvas(vekContextCgm(), spec.c_str());
  if (!c) return 0;
  vekActivate(c);
  for (int ops = 0; in.n && ops < 200; ops++) {
    switch (in.byte() % 16) {
      case 0: vekLine(in.coord(), in.coord(), in.coord(), in.coord()); break;
      case 1: vekRect(in.coord(), in.coord(), in.coord(), in.coord()); break;
      case 2: vekBox(in.coord(), in.coord(), in.coord(), in.coord()); break;
      case 3: vekArc(in.coord(), in.coord(), in.value(300), in.value(300), in.value(720) - 360, in.value(720) - 360); break;
      case 4: vekSector(in.coord(), in.coord(), in.value(300), in.value(300), in.value(360), in.value(360)); break;
      case 5: {
        std::string text(size_t(in.value(130)), 'a');
        // Maps each byte to printable ASCII, 32 to 126; the text has at most 129 characters.
        for (auto& ch : text) ch = char(32 + in.byte() % 95);
        vekText(in.coord(), in.coord(), text.c_str());
        break;
      }
      case 6: {
        int w = 1 + in.value(8), h = 1 + in.value(8);
        std::vector<unsigned char> px(size_t(w * h));
        for (auto& v : px) v = uint8_t(in.byte());
        vekPutImageRectRgb(w, h, px.data(), px.data(), px.data(), in.coord(), in.coord(), w, h, 0, 0, 0, 0);
        break;
      }
      case 7: {
        int w = 1 + in.value(5), h = 1 + in.value(5);
        std::vector<unsigned char> bits(size_t(w * h));
        for (auto& v : bits) v = uint8_t(in.byte() & 1);
        vekStipple(w, h, bits.data());
        break;
      }
      case 8: vekClipArea(in.coord(), in.coord(), in.coord(), in.coord()); break;
      case 9: vekClip(in.value(3)); break;
      case 10: vekForeground(vekEncodeColor(in.byte(), in.byte(), in.byte())); break;
      case 11: vekMarkType(in.value(9)), vekMark(in.coord(), in.coord()); break;
      case 12: vekInteriorStyle(in.value(5)), vekHatch(in.value(6)); break;
      case 13: vekFont(in.value(4), in.value(4), in.value(40) - 10); break;
      case 14: vekFlush(); break;
      default: {
        vekBegin(in.value(3));
        // Runs down to and including 0, so a value of 0 still gives one vertex and 7 gives eight.
        for (int k = in.value(8); k >= 0; k--) vekVertex(in.coord(), in.coord());
        vekEnd();
        break;
      }
    }
  }
  // Must come before the play, which opens the file this canvas has been writing.
  vekKillCanvas(c);
  vekActivate(target);
  vekPlay(vekContextCgm(), 0, 64, 0, 64, path.c_str());
  if (cgmLastEndReason() != 1) std::abort();  // the play did not reach END METAFILE
  // Reached only after a good play: the abort above leaves the metafile on disk for inspection.
  std::remove(path.c_str());
  return 0;
}
