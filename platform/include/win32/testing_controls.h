// The predefined controls' part of the test surface (included by win32/testing.h): each
// control's model state, the user actions on window scroll bars, and the clipboard text.
#pragma once

#include <win32/types.h>

#include <string>
#include <vector>

struct PlatButtonState {
  int check = 0;  // BST_UNCHECKED, BST_CHECKED, BST_INDETERMINATE
  bool pushed = false;
  bool focused = false;
  HANDLE image = nullptr;
};
// False when hwnd is not a live BUTTON.
bool plat_test_button_state(HWND hwnd, PlatButtonState* out);

struct PlatEditState {
  std::string text;  // the buffer as it stands (CR LF line ends in multi-line edits)
  int sel_start = 0;
  int sel_end = 0;
  int caret = 0;  // the end of the selection the caret sits at
  int limit = 0;
  bool read_only = false;
  bool multiline = false;
  int first_line = 0;  // first visible line (multi-line)
  int x_offset = 0;    // horizontal scroll in pixels
  bool can_undo = false;
};
bool plat_test_edit_state(HWND hwnd, PlatEditState* out);
// While on, every EDIT measures each text from scratch and paints its lines whole instead of
// keeping what it measured and painting only what can be seen: the reference for comparing.
void plat_test_edit_full_measure(bool on);

struct PlatListState {
  std::vector<std::string> items;
  std::vector<bool> selected;
  int cur_sel = -1;  // single selection; -1 for multiple-selection lists
  int caret = 0;
  int top = 0;
  // Combo boxes only:
  HWND edit = nullptr;  // the "Edit" field (null for a drop-down list)
  HWND list = nullptr;  // the "ComboLBox" window
  bool dropped = false;
  std::string text;  // what the field shows
};
// For a LISTBOX or a ComboLBox, and for a COMBOBOX (its list plus the combo fields).
bool plat_test_list_state(HWND hwnd, PlatListState* out);

struct PlatScrollState {
  int min = 0;
  int max = 0;
  int page = 0;
  int pos = 0;
  int track_pos = 0;
  bool tracking = false;
  bool disabled = false;
};
// bar is SB_HORZ or SB_VERT; false when the window has no such bar.
bool plat_test_scroll_state(HWND hwnd, int bar, PlatScrollState* out);
// What a click on a bar sends the window (synchronously, as the bar's tracking loop does):
// lines > 0 holds the down/right arrow for that many repeats (< 0 the up/left one), then
// SB_ENDSCROLL; a trough click gives SB_PAGEDOWN (dir > 0) or SB_PAGEUP, then SB_ENDSCROLL; a
// thumb drag gives SB_THUMBTRACK for each position (clamped), SB_THUMBPOSITION at the last,
// then SB_ENDSCROLL. False, and nothing sent, for a missing or disabled bar.
bool plat_test_scroll_arrow(HWND hwnd, int bar, int lines);
bool plat_test_scroll_page(HWND hwnd, int bar, int dir);
bool plat_test_scroll_drag(HWND hwnd, int bar, const std::vector<int>& positions);

struct PlatTooltipTool {
  UINT flags = 0;
  HWND hwnd = nullptr;
  UINT_PTR id = 0;
  std::string text;
};
struct PlatTooltipState {
  std::vector<PlatTooltipTool> tools;
  bool active = true;
  bool shown = false;
  int shown_tool = -1;
  int max_width = -1;
  std::vector<std::string> lines;  // the lines of the tip on screen
};
bool plat_test_tooltip_state(HWND tooltip, PlatTooltipState* out);

// The in-process clipboard's text.
void plat_test_set_clipboard_text(const char* text);
bool plat_test_clipboard_has_text();
std::string plat_test_clipboard_text();
