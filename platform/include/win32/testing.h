// The test surface of the platform layer: configure it, inject input through the real input
// path, script what a waiting loop or a modal system dialog does next, drive the clock and
// observe windows, focus and messages. Each area of the layer has its own section below.
#pragma once

#include <win32/gdi.h>
#include <win32/types.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

// Returns the whole layer to its initial state: every window is destroyed (through
// DestroyWindow, so procedures see WM_DESTROY), hooks, timers, classes other than the system
// ones, scripted actions, configuration and the clock go back to their defaults.
void plat_test_reset();

// ---- configuration (USER, KERNEL) ---------------------------------------------------------------
void plat_test_set_screen_size(int width, int height);  // also sets the work area to it less 30 px
void plat_test_set_work_area(RECT rc);
void plat_test_set_metric(int index, int value);
void plat_test_set_sys_color(int index, COLORREF color);
void plat_test_set_keyboard_layout(HKL hkl);  // (HKL)0x04090409 US default, 0x04160416 ABNT
// The ANSI code page (CP_UTF8 or 1252); the reset goes back to what ZOP_CODEPAGE or the locale
// says.
void plat_test_set_codepage(UINT cp);
// Grey-scale text on window DCs (off on the test surface until a test turns it on).
void plat_test_set_font_smoothing(bool on);
void plat_test_set_comctl_version(DWORD major, DWORD minor);  // default 5.82
void plat_test_set_version(DWORD major, DWORD minor, DWORD build, DWORD platform,
                           const char* csd);  // default NT 5.1.2600
void plat_test_set_computer_name(const char* name);
void plat_test_set_user_name(const char* name);
void plat_test_set_ole_init_fails(bool fails);
// A REG_SZ value; key is a full path such as "HKCU\\Software\\...".
void plat_test_set_registry_string(const char* key, const char* name, const char* value);

// ---- clock --------------------------------------------------------------------------------------
// Tests own the clock from plat_test_reset on: it starts at 1000 ms and moves only when told.
void plat_test_advance_clock(DWORD ms);
DWORD plat_test_clock();

// ---- scripted actions and waiting ---------------------------------------------------------------
// When a loop would wait (GetMessage, WaitMessage, a modal loop) with nothing due, the clock
// jumps to the next timer; with no timer it runs the next scripted action. With none left the
// wait fails: the failure handler gets a diagnostic (loop depth, visible windows, focus), then
// the waiting loop receives WM_QUIT. The default handler prints it to stderr and aborts.
void plat_test_script(std::function<void()> action);
size_t plat_test_pending_actions();
void plat_test_set_failure_handler(std::function<void(const std::string&)> handler);
// Consecutive empty PeekMessage calls allowed before a scripted action runs (or, with none
// left, the failure handler is called). Default 1000.
void plat_test_set_poll_budget(int polls);
// Current nesting of message loops the layer knows about (modal loops, GetMessage waits).
int plat_test_loop_depth();

// ---- input --------------------------------------------------------------------------------------
// Input goes into the input queue exactly as a device would put it there; it is routed
// (hit-testing, capture, focus) when a loop takes it. Coordinates are screen coordinates
// unless the name says client. Buttons: 0 left, 1 right, 2 middle.
void plat_test_mouse_move(int x, int y);
void plat_test_mouse_down(int button, int x, int y);
void plat_test_mouse_up(int button, int x, int y);
void plat_test_click(int x, int y);         // left down and up
void plat_test_double_click(int x, int y);  // two clicks within the double-click time
void plat_test_wheel(int delta, int x, int y);
POINT plat_test_client_to_screen(HWND hwnd, int x, int y);
void plat_test_click_client(HWND hwnd, int x, int y);
void plat_test_key_down(int vk);
void plat_test_key_up(int vk);
void plat_test_key(int vk);  // down and up
// Types text through the keyboard layout (shift as needed); '\n' is Return, '\t' is Tab.
void plat_test_type(const char* text);
// Runs loops until nothing is pending (without waiting): PeekMessage/TranslateMessage/
// DispatchMessage through IsDialogMessage for dialogs with WS_EX_CONTROLPARENT.
void plat_test_pump();

// ---- modal system UI ----------------------------------------------------------------------------
// Answers for the next MessageBox calls, in order; unanswered, MessageBox gives its default
// button (IDOK for MB_OK). The box is a dialog window owned by the owner's top-level window,
// which stays disabled while the box is up. An answer function runs inside the box's nested
// loop with the box window and returns the button.
void plat_test_answer_messagebox(int answer);
void plat_test_answer_messagebox_with(std::function<int(HWND box)> answer);
struct PlatMessageBoxCall {
  HWND owner;
  std::string text;
  std::string caption;
  UINT type;
};
const std::vector<PlatMessageBoxCall>& plat_test_messagebox_log();

// Choices for the next menus shown (TrackPopupMenu, the menu bar through SC_MOUSEMENU or
// SC_KEYMENU), in order: an item id, or 0 to cancel. Unanswered, a menu chooses nothing.
void plat_test_choose_menu_item(UINT id);
struct PlatMenuCall {
  HMENU menu;
  HWND owner;
  UINT flags;   // TrackPopupMenu flags; 0 for the menu bar
  UINT chosen;  // 0: nothing
};
const std::vector<PlatMenuCall>& plat_test_menu_log();
// The menu bar's items as laid out in the window's non-client area (screen coordinates), in
// item order; separators and bitmap items are empty rectangles.
std::vector<RECT> plat_test_menu_bar_items(HWND hwnd);
// The next menu highlights item `id` and the user presses F1: the owner gets WM_HELP
// (HELPINFO_MENUITEM, iCtrlId the id, hItemHandle the menu holding it) and the menu closes with
// nothing chosen.
void plat_test_menu_help(UINT id);
// Unanswered menus open as they do on a screen (popup windows of class "#32768" running their
// own loop), driven by the scripted input. Off by default; plat_test_reset turns it off.
void plat_test_set_menus_on_screen(bool on);
// The check-mark bitmaps SetMenuItemBitmaps gave an item; false when there is no such item.
bool plat_test_menu_item_bitmaps(HMENU menu, UINT item, UINT flags, HBITMAP* unchecked, HBITMAP* checked);

// Answers for the next font dialogs (ChooseFont), in order: the font chosen (the dialog fills
// the caller's LOGFONT with it and answers TRUE) or a cancel. Unanswered, the dialog cancels.
void plat_test_answer_font_dialog(const LOGFONTA& chosen);
void plat_test_cancel_font_dialog();
// The next font dialog is answered as on a screen: it runs its own loop, which takes the
// scripted input (clicks and keys on its controls, found by these ids with GetDlgItem).
void plat_test_show_font_dialog();
constexpr int kPlatFontFaceList = 0x470, kPlatFontStyleList = 0x471, kPlatFontSizeList = 0x472,
              kPlatFontColorCombo = 0x473, kPlatFontStrikeOut = 0x410, kPlatFontUnderline = 0x411,
              kPlatFontSample = 0x444;
struct PlatFontDialogCall {
  HWND owner;
  DWORD flags;
  LOGFONTA initial;  // the caller's LOGFONT as it came in (zeroed when none was given)
  bool answered;     // a scripted answer was there
  bool chosen;       // the dialog answered TRUE
};
const std::vector<PlatFontDialogCall>& plat_test_font_dialog_log();

// File dialogs (GetOpenFileName, GetSaveFileName) and the folder browser (SHBrowseForFolder)
// play a scripted answer: steps run in order inside the dialog's nested loop, with what is due
// in the queue delivered after each. Paths are POSIX paths; relative ones are taken in the
// dialog's current folder. Steps left over when the dialog closes are dropped; a dialog whose
// steps run out, or that has no answer, cancels.
struct PlatDialogStep {
  enum Kind { Select, Accept, Cancel, Resize, Filter, Run } kind = Accept;
  std::vector<std::string> paths;        // Select: the selection (one path for the browser)
  int width = 0, height = 0;             // Resize: the dialog window's new size
  int filter = 0;                        // Filter: the 1-based filter index
  std::function<void(HWND dialog)> run;  // Run: called with the dialog window
};
PlatDialogStep plat_step_select(std::vector<std::string> paths);
PlatDialogStep plat_step_accept();  // the OK button: the selection is checked, then taken
PlatDialogStep plat_step_cancel();
PlatDialogStep plat_step_resize(int width, int height);
PlatDialogStep plat_step_filter(int index);
PlatDialogStep plat_step_run(std::function<void(HWND dialog)> fn);
void plat_test_answer_file_dialog(std::vector<PlatDialogStep> steps);
// Select `paths` (after choosing filter `filter_index` when it is not 0), then accept.
void plat_test_choose_files(std::vector<std::string> paths, int filter_index = 0);
void plat_test_answer_folder_dialog(std::vector<PlatDialogStep> steps);
void plat_test_choose_folder(const std::string& path);  // select, then accept

struct PlatFileDialogCall {
  bool save = false;
  HWND owner = nullptr;
  std::vector<std::pair<std::string, std::string>> filters;  // (description, pattern)
  DWORD filter_index = 0;                                    // as asked
  DWORD flags = 0;
  std::string file, initial_dir, title, def_ext, template_name;
  bool hook = false;
  bool answered = false;  // a scripted answer was there
  BOOL result = FALSE;
  DWORD error = 0;          // CommDlgExtendedError afterwards
  std::string chosen;       // the file buffer on success, its strings joined with '|'
};
const std::vector<PlatFileDialogCall>& plat_test_file_dialog_log();
struct PlatFolderDialogCall {
  HWND owner = nullptr;
  std::string title;
  UINT flags = 0;
  std::string preselected;  // what BFFM_SETSELECTION set
  bool answered = false;
  std::string chosen;  // empty when cancelled
};
const std::vector<PlatFolderDialogCall>& plat_test_folder_dialog_log();

// Dialog templates a module carries, found by OFN_ENABLETEMPLATE (instance and name; the name
// ignores case). Without one the file dialogs fail with CDERR_FINDRESFAILURE. Rectangles are
// client pixels of the template's dialog.
struct PlatDialogControl {
  std::string class_name, text;
  int id = 0;
  DWORD style = 0;
  RECT rc{};
};
struct PlatDialogTemplate {
  int width = 0, height = 0;
  std::vector<PlatDialogControl> controls;
};
void plat_test_register_dialog_template(HINSTANCE instance, const char* name, PlatDialogTemplate t);

// ---- shell -------------------------------------------------------------------------------------
// Drops files at a screen point: WM_DROPFILES is posted to the window there, or the nearest
// ancestor, that accepts files (DragAcceptFiles); false when none does.
bool plat_test_drop_files(int x, int y, const std::vector<std::string>& files);
struct PlatShellExecuteCall {
  HWND hwnd;
  std::string op, file, params, dir;
  int show;
  INT_PTR result;
};
// Under test ShellExecute starts nothing: it checks the file and records the call. Extensions it knows
// (".txt", ".htm", ".html", ".pdf", ".chm", ".hlp" by default) give 42, others SE_ERR_NOASSOC.
const std::vector<PlatShellExecuteCall>& plat_test_shell_log();
void plat_test_set_shell_associations(const std::vector<std::string>& extensions);

// Tray icons, keyed by (window, id).
struct PlatTrayIcon {
  UINT flags = 0;
  UINT callback = 0;
  HICON icon = nullptr;
  std::string tip;
};
bool plat_test_tray_icon(HWND hwnd, UINT id, PlatTrayIcon* out);
// A mouse event on a tray icon: posts its callback message (wParam id, lParam the mouse
// message, e.g. WM_LBUTTONDOWN); false when there is no such icon or it has no callback.
bool plat_test_tray_event(HWND hwnd, UINT id, UINT mouse_message);

// ---- observation (USER) -------------------------------------------------------------------------
struct PlatWindowInfo {
  HWND hwnd;
  std::string class_name;
  std::string text;
  DWORD style;
  DWORD exstyle;
  RECT window;  // screen coordinates
  RECT client;  // screen coordinates
  bool visible;
  bool enabled;
  HWND parent;
  HWND owner;
};
// All live windows except the desktop, top-level ones in z-order (top first), each followed by
// its children in z-order.
std::vector<HWND> plat_test_windows();
PlatWindowInfo plat_test_window_info(HWND hwnd);
int plat_test_live_windows();
// The caret: false when no window owns it.
bool plat_test_caret(HWND* owner, POINT* pos, SIZE* size, bool* visible);
// Makes a visible top-level window owned by "another thread" (GetWindowThreadProcessId differs).
HWND plat_test_create_foreign_window(RECT rc);

// Message trace: every message delivered to a window procedure (sent or dispatched), in order.
struct PlatTraceEntry {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  bool posted;  // came out of the queue through DispatchMessage
};
void plat_test_trace_start();
void plat_test_trace_stop();
const std::vector<PlatTraceEntry>& plat_test_trace();
// The trace as lines "NAME hwnd-index wParam lParam" for messages of `hwnd` (null: all).
std::vector<std::string> plat_test_trace_names(HWND hwnd);
const char* plat_test_message_name(UINT message);

// ---- GDI: pixels, PNG dumps, object counts, display depth ---------------------------------------
// Pixels as COLORREF values, row-major, top row first.
struct PlatPixels {
  int width = 0;
  int height = 0;
  std::vector<COLORREF> px;
  COLORREF at(int x, int y) const { return px[static_cast<size_t>(y) * width + x]; }
};
// The client area (or, with whole_window, the whole window) of a window as it stands on its
// top-level surface: what is on screen there, children and overlapping windows included.
PlatPixels plat_test_window_pixels(HWND hwnd, bool whole_window = false);
// The whole screen: the desktop colour with every visible top-level window's surface on it,
// bottom of the z-order first.
PlatPixels plat_test_screen_pixels();
// The pixels of a bitmap (a monochrome bitmap reads as black and white).
PlatPixels plat_test_bitmap_pixels(HBITMAP bitmap);
// The pixels of whatever a DC draws on (a memory DC's bitmap, a window's area).
PlatPixels plat_test_dc_pixels(HDC hdc);
// Writes pixels as an RGB PNG file; false (and nothing left behind) on failure.
bool plat_test_write_png(const PlatPixels& pixels, const char* path);
// Live GDI objects of one type (OBJ_PEN, OBJ_BRUSH, OBJ_FONT, OBJ_BITMAP, OBJ_REGION, OBJ_PAL,
// OBJ_DC for every DC), or of all object types but DCs for 0. Stock objects are not counted.
int plat_test_gdi_objects(UINT obj_type);
// Display depth: 32 (default) or 8, the palette mode with 20 static colours.
void plat_test_set_screen_bpp(int bpp);

// ---- controls: model state, scroll-bar actions, clipboard --------------------------------------
#include <win32/testing_controls.h>
