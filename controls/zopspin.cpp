// The spin and the spinbox: arrow images, the boxes of buttons, and the arrow callbacks that turn
// a press of button 1 with Shift and Ctrl into a step of 1, 2, 10 or 100.
#include "zopspin.h"

#include <cstring>
#include <initializer_list>

#include "zopattrib.h"
#include "zopcanvascb.h"
#include "zophandle.h"
#include "zoprecords.h"

namespace {

// Draws two small arrows, puts them on buttons, and turns a press of either into one signed step
// for the application. zopSpinOpen supplies the images and callbacks, which the buttons refer to
// by name. At a press, arrowPressed looks up both SPIN_CB and the control to report by inheritance
// from the button, so either can be set on a box around it.
constexpr char kBoxName[] = "_SPIN_BOX";
constexpr unsigned kWidth = 11, kHeight = 7;

// Row r of the up arrow (from the top) is black from column 6 - r to 4 + r, for rows 1 to 5.
void arrowPixels(unsigned char* pixels, bool up) {
  for (unsigned y = 0; y < kHeight; ++y) {
    // The down arrow is the same shape with the rows reversed: y 1 gives r 5, columns 1 to 9, and
    // y 5 gives r 1, column 5 alone. Rows 0 and 6 stay blank.
    int r = up ? static_cast<int>(y) : static_cast<int>(kHeight - 1 - y);
    for (unsigned x = 0; x < kWidth; ++x) {
      int col = static_cast<int>(x);
      bool black = r >= 1 && r <= 5 && col >= 6 - r && col <= 4 + r;
      pixels[y * kWidth + x] = black ? 0 : 1;
    }
  }
}

typedef int (*SpinCallback)(Zhandle* control, int step);

int arrowPressed(Zhandle* button, int which, int pressed, const char* status, int sign) {
  // The button arrives as a character, and releases are dropped so that a click gives one step.
  if (which != '1' || !pressed) return ZOP_DEFAULT;
  const char* name = zopAttribGetInherited(button, "SPIN_CB");
  Zcallback f = name ? ZopGetFunction(name) : nullptr;
  if (!f) return ZOP_DEFAULT;
  // Only an element the toolkit still holds: the value may have been stored by a script.
  auto* control = reinterpret_cast<Zhandle*>(zopAttribGetInherited(button, kBoxName));
  // The callback still runs, with NULL as its control.
  if (control && !zopHandleIsAlive(control)) control = nullptr;
  bool shift = status && status[0] == 'S';
  // status[0] is tested first so that an empty text is not read past its end. Shift and Ctrl on
  // the down arrow give -1 * 100.
  bool ctrl = status && status[0] && status[1] == 'C';
  int step = shift && ctrl ? 100 : ctrl ? 10 : shift ? 2 : 1;
  return zopCallbackCast<SpinCallback>(f)(control, sign * step);
}

int onUp(Zhandle* button, int which, int pressed, int, int, const char* status) {
  return arrowPressed(button, which, pressed, status, 1);
}

int onDown(Zhandle* button, int which, int pressed, int, int, const char* status) {
  return arrowPressed(button, which, pressed, status, -1);
}

void makeImage(const char* name, bool up) {
  unsigned char pixels[kWidth * kHeight];
  arrowPixels(pixels, up);
  Zhandle* image = ZopImage(kWidth, kHeight, pixels);
  if (!image) return;
  // Pixel value 0 is the arrow and 1 the area around it, as arrowPixels writes them.
  ZopSetAttribute(image, "0", "0 0 0");
  ZopSetAttribute(image, "1", "BGCOLOR");
  ZopSetHandle(name, image);
}

Zhandle* arrowButton(const char* image, const char* callback) {
  Zhandle* b = ZopButton("", "_do_not_");
  if (!b) return nullptr;
  ZopSetAttribute(b, "EXPAND", "NO");
  ZopSetAttribute(b, "IMAGE", image);
  ZopSetAttribute(b, "BUTTON_CB", callback);
  ZopSetAttribute(b, "IMMARGIN", "0");
  return b;
}

}  // namespace

void zopSpinOpen() {
  zopAttribAddPointer(kBoxName);
  ZopSetFunction("zopspin_up_cb", zopCallbackCast<Zcallback>(static_cast<ZopButtonCb>(onUp)));
  ZopSetFunction("zopspin_down_cb", zopCallbackCast<Zcallback>(static_cast<ZopButtonCb>(onDown)));
  makeImage("zopspin_up_img", true);
  makeImage("zopspin_down_img", false);
}

void zopSpinClose() {
  // Looked up by name, so an image that was not made is skipped.
  for (const char* name : {"zopspin_up_img", "zopspin_down_img"})
    if (Zhandle* image = ZopGetHandle(name)) ZopDestroy(image);
}

Zhandle* ZopSpin() {
  Zhandle* up = arrowButton("zopspin_up_img", "zopspin_up_cb");
  Zhandle* down = arrowButton("zopspin_down_img", "zopspin_down_cb");
  Zhandle* box = ZopVbox(up, down, nullptr);
  if (!box) return nullptr;
  ZopSetAttribute(box, "GAP", "0");
  ZopSetAttribute(box, "MARGIN", "0x0");
  ZopSetAttribute(box, kBoxName, box);
  return box;
}

Zhandle* ZopSpinbox(Zhandle* child) {
  Zhandle* spin = ZopSpin();
  Zhandle* box = ZopHbox(child, spin, nullptr);
  if (!box) return nullptr;
  ZopSetAttribute(box, "GAP", "0");
  ZopSetAttribute(box, "MARGIN", "0x0");
  ZopSetAttribute(box, "ALIGNMENT", "ACENTER");
  // Replaces the vertical box that ZopSpin stored, so the callback receives the whole spinbox.
  if (spin) ZopSetAttribute(spin, kBoxName, box);
  return box;
}
