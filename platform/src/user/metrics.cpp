// GetSystemMetrics, GetSysColor/SetSysColors and SystemParametersInfo over one table each.
#include "user/metrics.h"

#include <win32/kernel.h>

#include "display/display.h"
#include "gdi/smoothing.h"
#include "user/window.h"

#include <array>

namespace user {
namespace {

struct MetricDefault {
  int index;
  int value;
};
// Classic metrics at 96 dpi; the screen-dependent ones are computed in GetSystemMetrics.
constexpr MetricDefault kMetricDefaults[] = {
    {SM_CXVSCROLL, 16}, {SM_CYHSCROLL, 16}, {SM_CYCAPTION, 19}, {SM_CXBORDER, 1},
    {SM_CYBORDER, 1}, {SM_CXDLGFRAME, 3}, {SM_CYDLGFRAME, 3}, {SM_CYVTHUMB, 16},
    {SM_CXHTHUMB, 16}, {SM_CXICON, 32}, {SM_CYICON, 32}, {SM_CXCURSOR, 32},
    {SM_CYCURSOR, 32}, {SM_CYMENU, 19}, {SM_MOUSEPRESENT, 1}, {SM_CYVSCROLL, 16},
    {SM_CXHSCROLL, 16}, {SM_CXMIN, 112}, {SM_CYMIN, 27}, {SM_CXSIZE, 18}, {SM_CYSIZE, 18},
    {SM_CXFRAME, 4}, {SM_CYFRAME, 4}, {SM_CXMINTRACK, 112}, {SM_CYMINTRACK, 27},
    {SM_CXDOUBLECLK, 4}, {SM_CYDOUBLECLK, 4}, {SM_CXICONSPACING, 75}, {SM_CYICONSPACING, 75},
    {SM_CMOUSEBUTTONS, 3}, {SM_CXEDGE, 2}, {SM_CYEDGE, 2}, {SM_CXMINSPACING, 160},
    {SM_CYMINSPACING, 24}, {SM_CXSMICON, 16}, {SM_CYSMICON, 16}, {SM_CYSMCAPTION, 16},
    {SM_CXSMSIZE, 12}, {SM_CYSMSIZE, 15}, {SM_CXMENUSIZE, 18}, {SM_CYMENUSIZE, 18},
    {SM_CXMINIMIZED, 160}, {SM_CYMINIMIZED, 24}, {SM_CXDRAG, 4}, {SM_CYDRAG, 4},
    {SM_CXMENUCHECK, 13}, {SM_CYMENUCHECK, 13}, {SM_MOUSEWHEELPRESENT, 1}, {SM_CMONITORS, 1},
    {SM_SAMEDISPLAYFORMAT, 1},
};

// Red sits in the lowest byte, as COLORREF requires: rgb(16, 132, 208) gives 0x00D08410.
constexpr COLORREF rgb(int r, int g, int b) {
  return static_cast<COLORREF>(r | (g << 8) | (b << 16));
}
// The classic colour scheme, by COLOR_* index.
constexpr std::array<COLORREF, PLAT_COLOR_COUNT> kColorDefaults = {
    rgb(192, 192, 192),  // SCROLLBAR
    rgb(0, 128, 128),    // BACKGROUND
    rgb(0, 0, 128),      // ACTIVECAPTION
    rgb(128, 128, 128),  // INACTIVECAPTION
    rgb(192, 192, 192),  // MENU
    rgb(255, 255, 255),  // WINDOW
    rgb(0, 0, 0),        // WINDOWFRAME
    rgb(0, 0, 0),        // MENUTEXT
    rgb(0, 0, 0),        // WINDOWTEXT
    rgb(255, 255, 255),  // CAPTIONTEXT
    rgb(192, 192, 192),  // ACTIVEBORDER
    rgb(192, 192, 192),  // INACTIVEBORDER
    rgb(128, 128, 128),  // APPWORKSPACE
    rgb(0, 0, 128),      // HIGHLIGHT
    rgb(255, 255, 255),  // HIGHLIGHTTEXT
    rgb(192, 192, 192),  // BTNFACE
    rgb(128, 128, 128),  // BTNSHADOW
    rgb(128, 128, 128),  // GRAYTEXT
    rgb(0, 0, 0),        // BTNTEXT
    rgb(192, 192, 192),  // INACTIVECAPTIONTEXT
    rgb(255, 255, 255),  // BTNHIGHLIGHT
    rgb(0, 0, 0),        // 3DDKSHADOW
    rgb(223, 223, 223),  // 3DLIGHT
    rgb(0, 0, 0),        // INFOTEXT
    rgb(255, 255, 225),  // INFOBK
    rgb(181, 181, 181),  // (unused)
    rgb(0, 0, 255),      // HOTLIGHT
    rgb(16, 132, 208),   // GRADIENTACTIVECAPTION
    rgb(181, 181, 181),  // GRADIENTINACTIVECAPTION
    rgb(0, 0, 128),      // MENUHILIGHT
    rgb(192, 192, 192),  // MENUBAR
};

// All the state that the functions below read and change. A new object holds the plain defaults,
// which is what reset_metrics relies on.
struct Tables {
  // An index without an entry in kMetricDefaults stays 0, and GetSystemMetrics returns that 0
  // unless it computes the value.
  std::array<int, SM_CMETRICS> metrics{};
  // Set by set_metric, so that GetSystemMetrics can tell a chosen value, even 0, from a default.
  std::array<bool, SM_CMETRICS> overridden{};
  std::array<COLORREF, PLAT_COLOR_COUNT> colors = kColorDefaults;
  Screen screen;
  UINT double_click_ms = 500;
  UINT hover_ms = 400;
  Tables() {
    for (const auto& m : kMetricDefaults) metrics[m.index] = m.value;
  }
};
// With a display, the screen's size and work area replace the defaults when the layer starts.
bool start_display(Tables& t) {
  display::ScreenInfo info;
  // Without a display the Screen defaults stay: 1024 by 768 with a work area 738 high.
  if (!display::start(&info)) return false;
  t.screen.width = info.width;
  t.screen.height = info.height;
  t.screen.work = info.work;
  // GDI is told the same size, so both layers agree on the screen.
  gdi::set_screen_size(info.width, info.height);
  return true;
}

// The table is built on first use. The second static makes start_display run a single time and
// must come after t, which it fills in.
Tables& tables() {
  static Tables t;
  [[maybe_unused]] static bool display = start_display(t);
  return t;
}

}  // namespace

// Hands out the live object: a change to width, height or work shows in the next GetSystemMetrics
// call.
Screen& screen() { return tables().screen; }
// An index out of range is ignored. The override replaces one answer only: setting SM_CXSCREEN to
// 800 leaves Screen::width alone, so SM_CXMAXTRACK is still computed from the old width.
void set_metric(int index, int value) {
  if (index < 0 || index >= SM_CMETRICS) return;
  tables().metrics[index] = value;
  tables().overridden[index] = true;
}
void set_sys_color(int index, COLORREF color) {
  if (index >= 0 && index < PLAT_COLOR_COUNT) tables().colors[index] = color;
}
// Drops overrides, changed colours, the work area and the double-click time together. References
// from screen() stay valid because the object is assigned to, not replaced.
void reset_metrics() { tables() = Tables{}; }

UINT double_click_time() { return tables().double_click_ms; }
UINT hover_time() { return tables().hover_ms; }

}  // namespace user

int GetSystemMetrics(int index) {
  auto& t = user::tables();
  if (index < 0 || index >= SM_CMETRICS) return 0;
  // Must come before the switch, or an override of a screen-dependent metric would be lost to the
  // computed value.
  if (t.overridden[index]) return t.metrics[index];
  const user::Screen& s = t.screen;
  switch (index) {
    case SM_CXSCREEN:
    case SM_CXVIRTUALSCREEN:
      return s.width;
    case SM_CYSCREEN:
    case SM_CYVIRTUALSCREEN:
      return s.height;
    case SM_CXFULLSCREEN:
      return s.work.right - s.work.left;
    case SM_CYFULLSCREEN:
      // The work area less one caption: with the defaults 738 - 0 - 19 = 719. The caption height
      // is read from the table, so overriding SM_CYCAPTION changes this too.
      return s.work.bottom - s.work.top - t.metrics[SM_CYCAPTION];
    case SM_CXMAXIMIZED:
      // A maximized window hangs its frame over both edges of the work area: 1024 + 2 * 4 = 1032
      // by default, and 738 + 2 * 4 = 746 for the height.
      return s.work.right - s.work.left + 2 * t.metrics[SM_CXFRAME];
    case SM_CYMAXIMIZED:
      return s.work.bottom - s.work.top + 2 * t.metrics[SM_CYFRAME];
    case SM_CXMAXTRACK:
      // By default this allows 1024 + 12 = 1036 across and 768 + 12 = 780 down, measured from the
      // whole screen rather than the work area.
      return s.width + 12;
    case SM_CYMAXTRACK:
      return s.height + 12;
    default:
      return t.metrics[index];
  }
}

// An index out of range gives 0, which is also black, so the result alone does not tell the two
// apart.
DWORD GetSysColor(int index) {
  if (index < 0 || index >= PLAT_COLOR_COUNT) return 0;
  return user::tables().colors[index];
}

// A count of 0 is valid even with null arrays; it changes no colour but still sends the
// notification.
BOOL SetSysColors(int count, const INT* indices, const COLORREF* colors) {
  if (count < 0 || (count > 0 && (!indices || !colors))) return FALSE;
  // Indices out of range are dropped by set_sys_color without failing the call.
  for (int i = 0; i < count; ++i) user::set_sys_color(indices[i], colors[i]);
  // Sent only after all colours are stored, so a procedure that reads them back sees the full new
  // set. The list is copied because those procedures may open or close windows.
  for (HWND top : std::vector<HWND>(user::top_levels())) user::send(top, WM_SYSCOLORCHANGE, 0, 0);
  return TRUE;
}

// A case that needs "data" breaks when it is null and so reaches the same ERROR_INVALID_PARAMETER
// ending as an unknown action. The last argument is ignored: no setting is saved and no change
// message is sent.
BOOL SystemParametersInfoA(UINT action, UINT param, PVOID data, UINT /*winini*/) {
  auto& t = user::tables();
  switch (action) {
    case SPI_GETWORKAREA:
      if (!data) break;
      *static_cast<RECT*>(data) = t.screen.work;
      return TRUE;
    case SPI_SETWORKAREA:
      if (!data) break;
      // Taken as given, without a check against the screen size; the full-screen and maximized
      // metrics follow it from the next call on.
      t.screen.work = *static_cast<const RECT*>(data);
      return TRUE;
    case SPI_GETMOUSEHOVERTIME:
      if (!data) break;
      *static_cast<UINT*>(data) = t.hover_ms;
      return TRUE;
    case SPI_GETMOUSEHOVERWIDTH:
    case SPI_GETMOUSEHOVERHEIGHT:
      if (!data) break;
      *static_cast<UINT*>(data) = 4;
      return TRUE;
    case SPI_GETWHEELSCROLLLINES:
      if (!data) break;
      *static_cast<UINT*>(data) = 3;
      return TRUE;
    case SPI_GETBORDER:
      if (!data) break;
      *static_cast<int*>(data) = 1;
      return TRUE;
    case SPI_GETKEYBOARDDELAY:
    case SPI_GETKEYBOARDSPEED:
      if (!data) break;
      *static_cast<int*>(data) = action == SPI_GETKEYBOARDDELAY ? 1 : 31;
      return TRUE;
    case SPI_GETFONTSMOOTHING:
      if (!data) break;
      *static_cast<BOOL*>(data) = gdi::font_smoothing() ? TRUE : FALSE;
      return TRUE;
    case SPI_SETFONTSMOOTHING:
      // The new state comes in "param", so "data" may be null here.
      gdi::set_font_smoothing(param != 0);
      return TRUE;
    case SPI_GETFLATMENU:
    case SPI_GETDROPSHADOW:
      if (!data) break;
      *static_cast<BOOL*>(data) = FALSE;
      return TRUE;
    default:
      (void)param;
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}

UINT GetDoubleClickTime(void) { return user::tables().double_click_ms; }
BOOL SetDoubleClickTime(UINT ms) {
  // Zero means back to the default of 500 ms, not a time of zero.
  user::tables().double_click_ms = ms ? ms : 500;
  return TRUE;
}
