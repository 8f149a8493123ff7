// Fuzzes the vector-font reader: the bytes are read as a font file from memory, then loaded
// through vekVectorFont and used to lay out, measure, bound and draw a fixed text on an
// image-RGB canvas; a font that fails to load must leave the built-in one working.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "fuzz_canvases.h"
#include "vekvfont.h"

namespace {

const std::string& fontPath() {
  static const std::string path = [] {
    char buf[64];
    std::snprintf(buf, sizeof buf, "/tmp/fuzz_vek_vfont_%d.vfn", static_cast<int>(getpid()));
    return std::string(buf);
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 16) return 0;
  // The reader straight from memory.
  if (size) {
    FILE* mem = fmemopen(const_cast<uint8_t*>(data), size, "r");
    if (mem) {
      delete vekVectorFontRead(mem);
      std::fclose(mem);
    }
  }
  // The same bytes as a font file in use.
  FILE* f = std::fopen(fontPath().c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  static fuzzcanvas::Planes planes;
  static vekCanvas* canvas = fuzzcanvas::makeImageRgb(&planes);
  if (!canvas) abort();
  vekActivate(canvas);
  vekVectorFont(nullptr);
  vekVectorTextState* loaded = vekVectorFont(fontPath().c_str());
  const char* text = "Vek \xE9\x80\x95 AW|\xFF\x01";
  vekVectorCharSize(loaded ? 40 : 20);
  int w = 0, h = 0, rect[8];
  vekGetVectorTextSize(text, &w, &h);
  vekGetVectorTextBounds(text, 10, 10, rect);
  vekVectorTextDirection(0, 0, 3, 4);
  vekVectorText(5, 5, text);
  vekTextAlignment(VEK_CENTER);
  vekMultiLineVectorText(30, 20, "one\ntwo\nthree");
  vekTextAlignment(VEK_BASE_LEFT);
  vekVectorTextDirection(0, 0, 1, 0);
  if (!loaded) {
    // The built-in font stays: its A is 19 units wide plus the spacing.
    vekVectorCharSize(28);
    vekGetVectorTextSize("A", &w, &h);
    if (w != 20 || h != 28) abort();
  }
  std::remove(fontPath().c_str());
  return 0;
}
