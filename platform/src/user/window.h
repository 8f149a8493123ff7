// The window manager's internal model: classes, windows, the tree (parent, owner, z-order) and
// the thread's input state, shared by the USER sources. Everything here is one-thread state.
#pragma once

#include <win32/gdi.h>
#include <win32/user.h>

#include "gdi/bridge.h"
#include "handles.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace user {

struct WindowClass {
  std::string name;
  UINT style = 0;
  WNDPROC proc = nullptr;
  int cls_extra = 0;
  int wnd_extra = 0;
  HINSTANCE instance = nullptr;
  HICON icon = nullptr;
  HICON icon_small = nullptr;
  HCURSOR cursor = nullptr;
  HBRUSH background = nullptr;
  std::string menu_name;
  std::vector<char> extra;
  ATOM atom = 0;
  int windows = 0;      // live windows of the class
  HDC class_dc = nullptr;  // CS_CLASSDC
};

struct Window {
  HWND hwnd = nullptr;
  WindowClass* cls = nullptr;
  WNDPROC proc = nullptr;
  DWORD style = 0;
  DWORD exstyle = 0;
  HWND parent = nullptr;  // WS_CHILD windows only
  HWND owner = nullptr;   // top-level windows only
  std::vector<HWND> children;  // z-order, top first
  RECT rect{};    // window rectangle in the parent's client coordinates (screen for top-level)
  RECT client{};  // client rectangle in the same coordinates
  std::string text;
  UINT_PTR id = 0;       // child windows: the control id
  HMENU menu = nullptr;  // top-level windows: the menu bar
  HINSTANCE instance = nullptr;
  LONG_PTR userdata = 0;
  std::vector<char> extra;
  std::map<std::string, HANDLE> props;
  HICON icon_big = nullptr;    // WM_SETICON
  HICON icon_small = nullptr;
  bool foreign = false;     // belongs to "another thread"
  bool destroying = false;  // DestroyWindow has started
  bool created = false;     // WM_CREATE has returned
  bool nc_active = false;   // the caption shows the active colours (WM_NCACTIVATE)
  // show state
  RECT normal{};  // rectangle to restore to
  bool restore_maximized = false;
  // painting
  std::vector<RECT> update;  // client coordinates
  bool erase = false;
  bool ncpaint = false;
  bool internal_paint = false;
  HDC own_dc = nullptr;
  gdi::SurfacePtr surface;  // top-level windows (see surface_size)
  DWORD created_order = 0;
};

// Lookup; null for stale handles, handles of other kinds and null.
Window* get(HWND hwnd);
// Like get, and sets ERROR_INVALID_WINDOW_HANDLE when it fails.
Window* checked(HWND hwnd);
HWND desktop();
// Top-level windows in z-order (top first).
std::vector<HWND>& top_levels();
// The siblings list a window lives in (its parent's children or the top-level list).
std::vector<HWND>& siblings_of(const Window* w);
HWND root_of(HWND hwnd);  // the top-level ancestor (itself for a top-level)
bool is_descendant(HWND ancestor, HWND hwnd);  // hwnd is ancestor or below it
bool visible_chain(const Window* w);  // it and every ancestor visible
bool enabled_chain(const Window* w);  // it and every ancestor enabled

// Window positions stay within +-kCoordLimit and sizes within 0..kCoordLimit (GDI's 27 bits),
// so that the sums the layer makes of a few coordinates never overflow. window_rect is the
// rectangle at (x, y) of cx by cy with each clamped to those ranges.
constexpr int kCoordLimit = 1 << 27;
RECT window_rect(long long x, long long y, long long cx, long long cy);
// A coordinate moved by an offset, saturated to the range of an int.
LONG offset_coord(LONG v, long long by);

// Screen offset of the parent's client origin (0,0 for a top-level window), within
// +-kCoordLimit.
POINT parent_origin(const Window* w);
RECT screen_rect(const Window* w);
RECT screen_client(const Window* w);

// The pixels a top-level window's surface keeps for a window rectangle: from its top-left corner,
// at most the screen's width and height (what can be shown of it at once).
SIZE surface_size(const RECT& window);

// Non-client model: the client rectangle of a window rectangle for these styles.
RECT nc_client_rect(const RECT& window, DWORD style, DWORD exstyle, bool has_menu, bool minimized);

// The tracking limits of a window: the defaults (work area, SM_C?MINTRACK, SM_C?MAXTRACK; a
// child's maximum is its parent's client area) as WM_GETMINMAXINFO leaves them.
MINMAXINFO query_minmax(HWND hwnd);
// Clamps a size to the minimum and maximum tracking size.
void clamp_to_track(const MINMAXINFO& mmi, int* cx, int* cy);

// Internal flags of WINDOWPOS.flags passed to WM_WINDOWPOSCHANGED.
constexpr UINT kSwpNoClientSize = 0x0800;
constexpr UINT kSwpNoClientMove = 0x1000;
constexpr UINT kSwpStateChanged = 0x8000;

// The message layer.
LRESULT send(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
LRESULT call_proc(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, bool posted);

// Activation and focus.
HWND focus();
HWND active();
void set_active(HWND hwnd, bool by_mouse);
void activate_other(HWND leaving);  // after hide/destroy of the active window
void window_gone(HWND hwnd);        // drops focus, capture, caret and tracking inside hwnd

// Painting.
// Which children an invalidation reaches: by default those of a parent without WS_CLIPCHILDREN.
enum class Children { Default, All, None };
void invalidate(HWND hwnd, const RECT* client_rc, bool erase, Children children);
void invalidate_all(HWND hwnd, bool erase, Children children, bool frame);
void validate(HWND hwnd, const RECT* client_rc, Children children);
bool needs_paint(const Window* w);
void install_geometry_provider();

// Timers.
void kill_window_timers(HWND hwnd);
// Queue.
void drop_posted_for(HWND hwnd);

// Reset of each USER area (tests).
void reset_windows();
void reset_queue();
void reset_input();
void reset_metrics();
void reset_timers();
void reset_caret_cursor();
void reset_menus();
void destroy_window_menus(Window* w);
// DefWindowProc(SC_MOUSEMENU / SC_KEYMENU): `cmd` the command (SC_MOUSEMENU + HTSYSMENU and
// SC_KEYMENU with ' ' run the system menu), `lp` the screen point of a press on the bar, or the
// mnemonic character (0: the bar with nothing open).
void menu_bar_loop(HWND hwnd, UINT cmd = SC_KEYMENU, LPARAM lp = 0);
void reset_focus();
void reset_classes();

// Test support.
HWND create_foreign_window(RECT rc);
std::vector<HWND> all_windows_in_order();  // top-level z-order, each followed by its subtree
int live_windows();

DWORD thread_id();
DWORD foreign_thread_id();

// Window scroll bars live with the controls; the non-client code calls these when set.
struct ScrollBarHooks {
  void (*paint)(HWND hwnd, HDC window_dc) = nullptr;  // draws both bars in WM_NCPAINT
  // A button press on HTVSCROLL/HTHSCROLL (screen point); runs the bar's tracking.
  void (*track)(HWND hwnd, int bar, POINT screen) = nullptr;
};
void set_scrollbar_hooks(const ScrollBarHooks& hooks);
const ScrollBarHooks& scrollbar_hooks();

}  // namespace user
