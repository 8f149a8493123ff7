// Plays arbitrary bytes as a metafile onto a small image-RGB canvas with every callback
// registered: the play must end without a crash, an undefined operation or unbounded memory.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cgm.h"

namespace {

// Writes each input to a temporary file and plays that file through the CGM context onto one
// canvas that lives as long as the process. Setup creates the canvas and registers the callbacks
// once, on the first input; later inputs only rewrite the file, activate the canvas and play. The
// planes are not cleared in between, so drawing from earlier inputs stays in them.
int sizeCb(vekContextHandle, int, int, double, double) { return 0; }
int progressCb(vekContextHandle, double) { return 0; }
int scaleCb(vekContextHandle, short, short*, double*) { return 0; }
int vdcCb(vekContextHandle, short, double*, double*, double*, double*) { return 0; }
int pictureCb(vekContextHandle, const char*) { return 0; }
int bodyCb(vekContextHandle, double, double, double, double, double, double, int, double, double, double,
           double) {
  return 0;
}
int metafileCb(vekContextHandle, int*, int*, int*, int*) { return 0; }

struct Setup {
  std::string path;
  std::vector<unsigned char> r, g, b;
  vekCanvas* canvas = nullptr;
  Setup() {
    const char* dir = std::getenv("TMPDIR");
    // The process id keeps fuzzing processes that run side by side from overwriting each other's
    // file. An unset or empty TMPDIR falls back to /tmp.
    path = std::string(dir && *dir ? dir : "/tmp") + "/fuzz_cgm_play_" + std::to_string(getpid()) + ".cgm";
    r.assign(64 * 64, 255), g = r, b = r;
    char data[128];
    // The canvas gets the raw plane addresses as text, so r, g and b must keep their 4096 bytes in
    // place, without resizing, while it is in use.
    std::snprintf(data, sizeof data, "64x64 %p %p %p", static_cast<void*>(r.data()), static_cast<void*>(g.data()),
                  static_cast<void*>(b.data()));
    canvas = vekCreateCanvas(vekContextImageRgb(), data);
    vekActivate(canvas);
    vekContextHandle h = vekContextCgm();
    vekRegisterCallback(h, CGM_CB_SIZE, reinterpret_cast<vekCallbackFunc>(sizeCb));
    vekRegisterCallback(h, CGM_CB_PROGRESS, reinterpret_cast<vekCallbackFunc>(progressCb));
    vekRegisterCallback(h, CGM_CB_SCALE, reinterpret_cast<vekCallbackFunc>(scaleCb));
    vekRegisterCallback(h, CGM_CB_VDC, reinterpret_cast<vekCallbackFunc>(vdcCb));
    vekRegisterCallback(h, CGM_CB_BEGPICT, reinterpret_cast<vekCallbackFunc>(pictureCb));
    vekRegisterCallback(h, CGM_CB_BEGPICTB, reinterpret_cast<vekCallbackFunc>(bodyCb));
    vekRegisterCallback(h, CGM_CB_BEGMTFILE, reinterpret_cast<vekCallbackFunc>(metafileCb));
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Setup setup;
  FILE* f = std::fopen(setup.path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  // Closing flushes the buffered bytes, so the play below reads the complete input.
  std::fclose(f);
  vekActivate(setup.canvas);
  vekPlay(vekContextCgm(), 0, 64, 0, 64, setup.path.c_str());
  std::remove(setup.path.c_str());
  return 0;
}
