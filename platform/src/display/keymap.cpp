// The keyboard layout from the X server: the layout of the active XKB group, as the server's
// rules names give it (`_XKB_RULES_NAMES`, which setxkbmap writes), read at start and whenever
// SDL reports a new keymap. "br" is the Brazilian ABNT layout (1046); any other is US.
#include "display/desktop.h"
#include "display/x_desktop.h"

#include "user/input.h"

#include <string>

namespace display {
namespace {

constexpr uintptr_t kUs = 0x04090409, kAbnt = 0x04160416;

// The rules names: rules, model, layouts (comma-separated), variants, options.
std::string layout_names(Display* d, const XlibApi& x) {
  Atom names = x.XInternAtom(d, "_XKB_RULES_NAMES", True);
  if (names == None) return "";
  Atom type;
  int format;
  unsigned long n = 0, after = 0;
  unsigned char* data = nullptr;
  std::string layouts;
  if (x.XGetWindowProperty(d, x.XDefaultRootWindow(d), names, 0, 1024, False, AnyPropertyType, &type, &format, &n,
                           &after, &data) == Success &&
      data && format == 8) {
    std::string all(reinterpret_cast<const char*>(data), n);
    size_t start = 0;
    for (int field = 0; field < 2 && start != std::string::npos; ++field) {
      start = all.find('\0', start);
      if (start != std::string::npos) ++start;
    }
    if (start != std::string::npos && start < all.size()) layouts = all.substr(start, all.find('\0', start) - start);
  }
  if (data) x.XFree(data);
  return layouts;
}

}  // namespace

void keymap_update() {
  Display* d = x_desktop_display();
  const XlibApi* x = x_desktop_api();
  if (!d || !x) return;
  std::string layouts = layout_names(d, *x);
  XkbStateRec state{};
  unsigned group = x->XkbGetState(d, XkbUseCoreKbd, &state) == Success ? state.group : 0;
  std::string layout;
  size_t start = 0;
  for (unsigned i = 0; i <= group && start != std::string::npos; ++i) {
    size_t comma = layouts.find(',', start);
    layout = layouts.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    start = comma == std::string::npos ? comma : comma + 1;
  }
  user::set_layout(reinterpret_cast<HKL>(layout == "br" ? kAbnt : kUs));
}

}  // namespace display
