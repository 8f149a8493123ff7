// Registration of the predefined control classes, common-controls initialisation, and the
// controls' test reset.
#include <win32/comctl.h>

#include "procs.h"
#include "reset.h"

namespace controls {
namespace {

// Builds the system classes from a table and registers each name not yet known, so repeated calls
// are harmless. register_common_classes adds the tooltip class on top, and the reset hook clears
// control state before registering again.
struct ClassDef {
  const char* name;
  WNDPROC proc;
  UINT style;
  LPCSTR cursor;
};

// CS_DBLCLKS is what makes Windows send WM_LBUTTONDBLCLK, on which the list box's double-click
// relies.
constexpr UINT kBase = CS_GLOBALCLASS | CS_DBLCLKS;

void register_one(const ClassDef& d) {
  WNDCLASSA existing{};
  if (GetClassInfoA(nullptr, d.name, &existing)) return;
  WNDCLASSA wc{};
  wc.style = d.style;
  wc.lpfnWndProc = d.proc;
  wc.hInstance = nullptr;
  wc.hCursor = LoadCursorA(nullptr, d.cursor);
  // No class brush, so background painting is left to the window procedures.
  wc.hbrBackground = nullptr;
  wc.lpszClassName = d.name;
  RegisterClassA(&wc);
}

void reset_hook() {
  reset_all();
  register_system_classes();
}

}  // namespace

void register_system_classes() {
  plat::register_reset(plat::kResetControls, reset_hook);
  install_scrollbar_frame();
  // ComboLBox shares listbox_proc with ListBox; its class style differs by CS_SAVEBITS.
  static const ClassDef defs[] = {
      {"Button", button_proc, kBase | CS_HREDRAW | CS_VREDRAW, IDC_ARROW},
      {"Static", static_proc, CS_GLOBALCLASS, IDC_ARROW},
      {"Edit", edit_proc, kBase, IDC_IBEAM},
      {"ListBox", listbox_proc, kBase, IDC_ARROW},
      {"ComboBox", combobox_proc, kBase | CS_HREDRAW | CS_VREDRAW, IDC_ARROW},
      {"ComboLBox", listbox_proc, kBase | CS_SAVEBITS, IDC_ARROW},
  };
  for (const ClassDef& d : defs) register_one(d);
}

void register_common_classes() {
  register_system_classes();
  register_one({TOOLTIPS_CLASSA, tooltip_proc, CS_GLOBALCLASS | CS_DBLCLKS | CS_SAVEBITS, IDC_ARROW});
}

void reset_all() {
  button_reset();
  static_reset();
  edit_reset();
  listbox_reset();
  combobox_reset();
  tooltip_reset();
  scrollbar_reset();
  clipboard_reset();
}

}  // namespace controls

void InitCommonControls(void) { controls::register_common_classes(); }

BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* icc) {
  // A null pointer or an unexpected structure size is refused before anything is registered.
  if (!icc || icc->dwSize != sizeof(INITCOMMONCONTROLSEX)) return FALSE;
  controls::register_common_classes();
  return TRUE;
}
