// Tooltips: the process's one tooltip control and the tool of each element's window.
#include <win32/comctl.h>
#include <win32/kernel.h>

#include <cstdlib>
#include <cstring>

#include "zopattrib.h"
#include "zophandle.h"
#include "win/zopwin.h"

namespace {
// One tooltip control serves the elements' windows, with each tool identified by its window
// handle. zopwinSetTip creates the control on first use, or again if its window is gone, then adds
// or updates the tool, while a null text removes it. zopwinApplyTip feeds it the TIP attribute
// when there is one.
HWND tooltip = nullptr;

bool isWin32s() {
  OSVERSIONINFOA info;
  std::memset(&info, 0, sizeof info);
  info.dwOSVersionInfoSize = sizeof info;
  return GetVersionExA(&info) && info.dwPlatformId == VER_PLATFORM_WIN32s;
}

// The text with a carriage return before every line feed that has none; NULL when nothing
// changes (the caller keeps the original).
char* withCarriageReturns(const char* text) {
  // The first pass sizes the buffer: "a\nb" has length 3 and 1 missing return, so 5 bytes hold the
  // result and its terminator.
  size_t missing = 0, length = 0;
  for (const char* p = text; *p; ++p, ++length)
    if (*p == '\n' && (p == text || p[-1] != '\r')) ++missing;
  if (!missing) return nullptr;
  char* out = static_cast<char*>(std::malloc(length + missing + 1));
  if (!out) return nullptr;
  char* q = out;
  for (const char* p = text; *p; ++p) {
    if (*p == '\n' && (p == text || p[-1] != '\r')) *q++ = '\r';
    *q++ = *p;
  }
  *q = '\0';
  return out;
}

void fillTool(TOOLINFOA* tool, HWND window, char* text) {
  std::memset(tool, 0, sizeof *tool);
  tool->cbSize = TTTOOLINFOA_V1_SIZE;
  // With TTF_IDISHWND the uId is read as a window handle, and TTF_SUBCLASS lets the control watch
  // that window's mouse messages itself.
  tool->uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  tool->uId = reinterpret_cast<UINT_PTR>(window);
  tool->hinst = zopwinInstance;
  tool->lpszText = text;
}
}  // namespace

HWND zopwinTooltipWindow() { return tooltip && IsWindow(tooltip) ? tooltip : nullptr; }

void zopwinSetTip(Zhandle* element, const char* text) {
  if (!element || !element->nativeHandle) return;
  const char* c = element->className;
  if (c == zopClassName.fill || c == zopClassName.hbox || c == zopClassName.vbox ||
      c == zopClassName.frame || isWin32s())
    return;
  HWND window = static_cast<HWND>(element->nativeHandle);
  if (!zopwinTooltipWindow()) {
    tooltip = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, TTS_ALWAYSTIP,
                              CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr,
                              nullptr, zopwinInstance, nullptr);
    if (!tooltip) return;
  }
  TOOLINFOA tool;
  if (!text) {
    // A removed tip must not come back when the pointer rests on the window again.
    fillTool(&tool, window, nullptr);
    SendMessageA(tooltip, TTM_DELTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
    ShowWindow(tooltip, SW_HIDE);
    return;
  }
  char* converted = withCarriageReturns(text);
  char* shown = converted ? converted : const_cast<char*>(text);
  fillTool(&tool, window, shown);
  SendMessageA(tooltip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
  // The update gives the new text to a tool that an earlier call had already added.
  SendMessageA(tooltip, TTM_UPDATETIPTEXTA, 0, reinterpret_cast<LPARAM>(&tool));
  // Setting a maximum width is what makes the control honour line breaks.
  SendMessageA(tooltip, TTM_SETMAXTIPWIDTH, 0, 3000);
  // Freed only after the messages that read it; null when the caller's own text was used.
  std::free(converted);
}

void zopwinApplyTip(Zhandle* element) {
  if (!element) return;
  if (const char* tip = ZopGetAttribute(element, "TIP")) zopwinSetTip(element, tip);
}
