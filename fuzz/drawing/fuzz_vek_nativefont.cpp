// Fuzzes native font strings (the controls pass scripts' FONT texts) on a GDI memory-DC canvas
// and an image-RGB canvas, then measures and draws a fixed text with the font in force.
#include <string>

#include "fuzz_canvases.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static unsigned runs = 0;
  if (runs++ % 256 == 0) plat_test_reset();  // the font dialog's log grows with every "-d"
  std::string text(reinterpret_cast<const char*>(data), size);
  text = text.c_str();  // up to the first NUL, as a C string would be
  fuzzcanvas::Planes planes;
  vekCanvas* canvases[2] = {fuzzcanvas::makeGdi(), fuzzcanvas::makeImageRgb(&planes)};
  for (vekCanvas* c : canvases) {
    if (!c || vekActivate(c) != VEK_OK) continue;
    vekNativeFont(text.c_str());
    int w = 0, h = 0;
    vekTextSize("Abc", &w, &h);
    vekFontDim(nullptr, nullptr, nullptr, nullptr);
    vekText(5, 20, "Abc");
    int xmin, xmax, ymin, ymax;
    vekTextBox(5, 20, "Abc", &xmin, &xmax, &ymin, &ymax);
    vekNativeFont(nullptr);
    vekActivate(nullptr);
  }
  for (vekCanvas* c : canvases)
    if (c) vekKillCanvas(c);
  return 0;
}
