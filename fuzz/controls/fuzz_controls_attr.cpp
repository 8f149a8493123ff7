// Maps one extra control of a class chosen by the first byte (the matrix when its top bit is
// set) on the test surface, applies the input's first line as an attribute list, repaints, reads
// the attributes back, replays the remaining bytes as pointer, wheel and key input, and destroys
// it.
#include <win32/testing.h>
#include <win32/user.h>

#include <cstdlib>
#include <string>

#include "win/zopwin.h"
#include "zop.h"
#include "zopcolorbar.h"
#include "zopcolorbrowser.h"
#include "zopcontrols.h"
#include "zopdial.h"
#include "zophandle.h"
#include "zopgauge.h"
#include "zopmatrix.h"
#include "zopsbox.h"
#include "zopspin.h"
#include "zoptabs.h"
#include "zoptree.h"
#include "zopval.h"

namespace {

// Indexed by the second input byte modulo 5 and used by the val and dial constructors alone. The
// null entry passes no type.
const char* const kTypes[] = {nullptr, "VERTICAL", "HORIZONTAL", "CIRCULAR", "x"};
const char* const kReads[] = {"VALUE", "TYPE", "DENSITY", "UNIT", "MIN", "MAX", "RASTERSIZE",
                              "EXPAND", "GAP", "MARGIN", "DIRECTION", "TEXT", "FGCOLOR",
                              "NUM_PARTS", "CELL3", "CELL300", "TRANSPARENCY", "PREVIEW_SIZE",
                              "RGB", "TABTYPE", "TABSIZE", "STARTING", "NAME1", "DEPTH2",
                              "PARENT1", "COLOR", "NUMLIN", "FOCUS_CELL", "MARKED",
                              "ORIGIN", "1:1"};

int ignore(Zhandle*, double) { return ZOP_DEFAULT; }
int ignoreColour(Zhandle*, unsigned char, unsigned char, unsigned char) { return ZOP_DEFAULT; }

// Tabs over a canvas page and a box page that holds a text.
Zhandle* tabs() {
  Zhandle* canvas = ZopCanvas("");
  Zhandle* box = ZopVbox(ZopText(""), nullptr);
  ZopSetAttributes(canvas, "TABTITLE=One, RASTERSIZE=120x40");
  ZopSetAttributes(box, "TABTITLE=Two");
  return ZopTabs(canvas, box, nullptr);
}

// The top bit is tested before the remainder, so 0x80 gives a matrix although 128 % 10 is 8.
// Without it the remainder decides: 0x17 is 23, so case 3 builds an sbox around a canvas.
Zhandle* make(unsigned kind, const char* type) {
  if (kind & 0x80) return ZopMatrix(nullptr);
  switch (kind % 10) {
    case 0: return ZopVal(type);
    case 1: return ZopDial(type);
    case 2: return ZopGauge();
    case 3: return ZopSbox(ZopCanvas(""));
    case 4: return ZopSpin();
    case 5: return ZopSpinbox(ZopText(""));
    case 6: return ZopColorbar();
    case 7: return ZopColorBrowser();
    case 8: return tabs();
    default: return ZopTree();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
  // Two selector bytes come before the text; with fewer, size - 2 below would wrap around.
  if (size < 2) return 0;
  plat_test_reset();
  // A failure reported by the test surface becomes an abort, which the fuzzer records as a crash.
  plat_test_set_failure_handler([](const std::string&) { std::abort(); });
  if (ZopOpen() != 0) return 0;
  ZopControlsOpen();
  // The cast only stores the pointer: the caller must still call it with the function's real
  // argument list, hence a separate callback for colours.
  ZopSetFunction("fz", reinterpret_cast<Zcallback>(reinterpret_cast<void (*)()>(ignore)));
  ZopSetFunction("fzc", reinterpret_cast<Zcallback>(reinterpret_cast<void (*)()>(ignoreColour)));
  std::string rest(reinterpret_cast<const char*>(data + 2), size - 2);
  size_t cut = rest.find('\n');
  // Going through c_str() ends the list at the first zero byte. With no newline the whole rest is
  // the list and nothing is replayed.
  std::string attributes = rest.substr(0, cut).c_str();
  std::string input = cut == std::string::npos ? "" : rest.substr(cut + 1);
  Zhandle* control = make(data[0], kTypes[data[1] % 5]);
  if (control) {
    // The matrix's callbacks of these names take other arguments.
    if (!(data[0] & 0x80))
      ZopSetAttributes(control, "BUTTON_PRESS_CB=fz, MOUSEMOVE_CB=fz, BUTTON_RELEASE_CB=fz");
    if (std::string(ZopGetType(control)) == "colorbrowser")
      ZopSetAttributes(control, "CHANGE_CB=fzc, DRAG_CB=fzc");
    Zhandle* dialog = ZopDialog(control);
    ZopMap(dialog);
    ZopShowXY(dialog, 10, 10);
    plat_test_pump();
    // Set only once the dialog is mapped and shown, so the attributes act on a live control; the
    // pump then handles the messages they cause.
    ZopSetAttributes(control, attributes.c_str());
    plat_test_pump();
    for (const char* name : kReads) ZopGetAttribute(control, name);
    HWND w = static_cast<HWND>(zopGetNativeHandle(control));
    // Each event takes three bytes: action, x and y. The cap of 300 allows 100 events, and one or
    // two leftover bytes are dropped. The window is tested again each round because an event may
    // have destroyed it.
    for (size_t i = 0; i + 2 < input.size() && i < 300 && w && IsWindow(w); i += 3) {
      // Signed offsets run from -128 to 127, so points left of and above the client area are
      // reached too.
      int x = static_cast<signed char>(input[i + 1]), y = static_cast<signed char>(input[i + 2]);
      POINT at = plat_test_client_to_screen(w, x, y);
      switch (static_cast<unsigned char>(input[i]) % 6) {
        case 0: plat_test_mouse_down(0, at.x, at.y); break;
        case 1: plat_test_mouse_up(0, at.x, at.y); break;
        case 2: plat_test_mouse_move(at.x, at.y); break;
        // A wheel notch is 120, so x = 15 turns it by exactly one.
        case 3: plat_test_wheel(x * 8, at.x, at.y); break;
        // The four codes from VK_LEFT are the arrow keys; x = -1 gives 3, the down arrow.
        case 4: SetFocus(w); plat_test_key_down(VK_LEFT + (x & 3)); break;
        default: plat_test_key_up(VK_LEFT + (x & 3)); break;
      }
      plat_test_pump();
    }
    ZopDestroy(dialog);
  }
  ZopControlsClose();
  ZopClose();
  plat_test_reset();
  return 0;
}
