// The window procedures of the predefined control classes, their registration and reset, and
// the model state each exposes to the test surface.
#pragma once

#include <win32/testing_controls.h>
#include <win32/user.h>

#include <string>
#include <vector>

namespace controls {

LRESULT CALLBACK button_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
LRESULT CALLBACK static_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
LRESULT CALLBACK edit_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
LRESULT CALLBACK listbox_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
LRESULT CALLBACK combobox_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
LRESULT CALLBACK tooltip_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);

// Registers "Button", "Static", "Edit", "ListBox", "ComboBox", "ComboLBox" (the system classes,
// found whatever instance a caller names). Idempotent.
void register_system_classes();
// Lets the window manager draw window scroll bars and pass presses on them to us.
void install_scrollbar_frame();
// Registers "tooltips_class32" (InitCommonControls).
void register_common_classes();
// Drops every control's state (test reset).
void reset_all();

// Per-control resets, called by reset_all.
void button_reset();
void static_reset();
void edit_reset();
void listbox_reset();
void combobox_reset();
void tooltip_reset();
void scrollbar_reset();
void clipboard_reset();

// ---- model state for observation (the test surface's records) ----
bool button_model(HWND hwnd, PlatButtonState* out);
bool edit_model(HWND hwnd, PlatEditState* out);
// A list box's items and selection (the combo fields are left alone).
bool listbox_model(HWND hwnd, PlatListState* out);
// A combo box's fields: edit, list, dropped state and shown text.
bool combobox_model(HWND hwnd, PlatListState* out);
bool tooltip_model(HWND hwnd, PlatTooltipState* out);

}  // namespace controls
