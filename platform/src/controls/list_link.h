// The private link between a combo box and its list window: the list reports user choices to
// its combo instead of notifying a parent.
#pragma once

#include <win32/user.h>

namespace controls {

enum class ListEvent { kChoose, kDoubleClick, kCancel };

// Makes `list` (a "ComboLBox" or the list of a simple combo) report to `combo`.
void listbox_attach_combo(HWND list, HWND combo);
// Called by the list for a user action on item `index` (-1 none).
void combobox_list_event(HWND combo, ListEvent event, int index);

}  // namespace controls

namespace controls {

// A key pressed in a combo box's edit field that the combo handles (Up, Down, F4, Alt+Down,
// and Return/Escape while the list is open). True when the combo consumed it.
bool combobox_edit_key(HWND combo, UINT msg, WPARAM vk);
// The window that is taking the focus from an edit losing it (valid during EN_KILLFOCUS).
HWND edit_focus_successor();

}  // namespace controls
