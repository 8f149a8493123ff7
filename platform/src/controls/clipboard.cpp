// The in-process clipboard: text only (CF_TEXT), open/empty/set/get as the clipboard API
// describes, kept in memory for the life of the process (or until a test reset).
#include "clipboard.h"

#include <win32/kernel.h>
#include <win32/user.h>

#include <cstring>

#include "display/display.h"
#include "procs.h"

namespace controls {
namespace {

bool g_has_text = false;
std::string g_text;
bool g_open = false;

// The memory GetClipboardData last returned: the clipboard owns it (callers never free it) and
// frees it at the next GetClipboardData, at a reset and at exit.
struct HandedOut {
  HGLOBAL mem = nullptr;
  ~HandedOut() { drop(); }
  void drop() {
    if (mem) GlobalFree(mem);
    mem = nullptr;
  }
};
HandedOut g_handed_out;

// With a display the screen's clipboard is the clipboard: read from it, written through to it.
void pull() {
  const display::Backend* b = display::backend();
  if (!b) return;
  g_text.clear();
  g_has_text = b->clipboard_get(&g_text);
}
void push() {
  if (const display::Backend* b = display::backend()) b->clipboard_set(g_has_text ? g_text : std::string());
}

}  // namespace

bool clipboard_has_text() {
  pull();
  return g_has_text;
}
std::string clipboard_text() {
  pull();
  return g_text;
}
void clipboard_set_text(const std::string& text) {
  g_text = text;
  g_has_text = true;
  push();
}

void clipboard_reset() {
  g_has_text = false;
  g_text.clear();
  g_open = false;
  g_handed_out.drop();
}

}  // namespace controls

using namespace controls;

BOOL OpenClipboard(HWND) {
  if (g_open) return FALSE;
  g_open = true;
  return TRUE;
}

BOOL CloseClipboard(void) {
  if (!g_open) return FALSE;
  g_open = false;
  return TRUE;
}

BOOL EmptyClipboard(void) {
  if (!g_open) return FALSE;
  g_has_text = false;
  g_text.clear();
  push();
  return TRUE;
}

HANDLE SetClipboardData(UINT format, HANDLE data) {
  if (!g_open || format != CF_TEXT || !data) return nullptr;
  const char* p = static_cast<const char*>(GlobalLock(data));
  if (!p) return nullptr;
  const size_t size = GlobalSize(data);
  g_text.assign(p, strnlen(p, size));
  g_has_text = true;
  push();
  GlobalUnlock(data);
  GlobalFree(data);  // the clipboard owns the memory from here on
  return data;
}

HANDLE GetClipboardData(UINT format) {
  if (!g_open || format != CF_TEXT) return nullptr;
  pull();
  if (!g_has_text) return nullptr;
  g_handed_out.drop();
  HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, g_text.size() + 1);
  char* p = static_cast<char*>(GlobalLock(mem));
  if (!p) return nullptr;
  std::memcpy(p, g_text.c_str(), g_text.size() + 1);
  GlobalUnlock(mem);
  g_handed_out.mem = mem;
  return mem;
}

BOOL IsClipboardFormatAvailable(UINT format) {
  pull();
  return format == CF_TEXT && g_has_text ? TRUE : FALSE;
}
