// The controls' part of the test surface: model state of each control, scroll-bar actions and
// the clipboard.
#include <win32/testing_controls.h>

#include "clipboard.h"
#include "edit_measure.h"
#include "procs.h"
#include "scrollbar.h"

using namespace controls;

bool plat_test_button_state(HWND hwnd, PlatButtonState* out) { return button_model(hwnd, out); }
bool plat_test_edit_state(HWND hwnd, PlatEditState* out) { return edit_model(hwnd, out); }
void plat_test_edit_full_measure(bool on) { edit_set_full_measure(on); }
bool plat_test_tooltip_state(HWND tooltip, PlatTooltipState* out) { return tooltip_model(tooltip, out); }

bool plat_test_list_state(HWND hwnd, PlatListState* out) {
  // The record is cleared first so that fields neither model fills do not keep values from an
  // earlier call.
  if (!out) return false;
  *out = PlatListState{};
  // For a combo box the first call also supplies its list window, and the list model is then read
  // from that into the same record. Any other window is tried as a list box itself, and the list
  // model alone decides the result.
  const bool combo = combobox_model(hwnd, out);
  return listbox_model(combo ? out->list : hwnd, out);
}

bool plat_test_scroll_state(HWND hwnd, int bar, PlatScrollState* out) {
  const ScrollModel* m = scrollbar_model(hwnd, bar);
  if (!m || !out) return false;
  *out = PlatScrollState{m->min, m->max, m->page, m->pos, m->track_pos, m->tracking, m->disabled};
  return true;
}

bool plat_test_scroll_arrow(HWND hwnd, int bar, int lines) {
  // The sign gives the direction and the size the number of repeats: -3 means three lines back.
  // Zero does nothing and returns false.
  return lines != 0 && scrollbar_arrow(hwnd, bar, lines > 0, lines > 0 ? lines : -lines);
}

bool plat_test_scroll_page(HWND hwnd, int bar, int dir) {
  // Only the sign of dir counts, so 5 still moves one page forward.
  return dir != 0 && scrollbar_page(hwnd, bar, dir > 0);
}

bool plat_test_scroll_drag(HWND hwnd, int bar, const std::vector<int>& positions) {
  return scrollbar_drag(hwnd, bar, positions.data(), static_cast<int>(positions.size()));
}

// A null text is stored as an empty string.
void plat_test_set_clipboard_text(const char* text) { clipboard_set_text(text ? text : ""); }
bool plat_test_clipboard_has_text() { return clipboard_has_text(); }
std::string plat_test_clipboard_text() { return clipboard_text(); }
