// Drives a mapped matrix on the test surface with the input's lines: "=" sets an attribute
// ("=NAME=VALUE"), "P" repaints (all, a line, a column or a cell), "S" scrolls, "K" presses
// keys, "M" moves and clicks the mouse, "R" reads attributes back. After every line the view and the focus must lie within the counts.
#include <win32/testing.h>
#include <win32/user.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "win/zopwin.h"
#include "zop.h"
#include "zopcontrols.h"
#include "zophandle.h"
#include "zopmatrix.h"
#include "zopmatrixint.h"

namespace {

const char* const kReads[] = {"NUMLIN", "NUMCOL", "FOCUS_CELL", "ORIGIN", "MARKED", "EDIT_MODE",
                              "VALUE", "CARET", "WIDTH1", "HEIGHT2", "WIDTH0", "1:1", "2:3",
                              "FGCOLOR1:1", "BGCOLOR2:*", "FONT*:1", "POSX", "DY"};
const int kKeys[] = {VK_UP, VK_DOWN, VK_LEFT, VK_RIGHT, VK_HOME, VK_END, VK_PRIOR, VK_NEXT,
                     VK_RETURN, VK_ESCAPE, VK_TAB, VK_DELETE, VK_SPACE, 'A', '7', VK_BACK};
const int kScrolls[] = {SB_LINEUP, SB_LINEDOWN, SB_PAGEUP, SB_PAGEDOWN, SB_THUMBTRACK,
                        SB_THUMBPOSITION, SB_TOP, SB_BOTTOM};

int ignoreItem(Zhandle*, int, int) { return ZOP_DEFAULT; }
int ignoreClick(Zhandle*, int, int, const char*) { return ZOP_DEFAULT; }
int ignoreEdition(Zhandle*, int, int, int) { return ZOP_DEFAULT; }
// Even columns get a two-item list, while odd ones refuse the drop, so both answers occur.
int dropHere(Zhandle*, Zhandle* list, int, int col) {
  if (col % 2) return ZOP_IGNORE;
  ZopSetAttribute(list, "1", "one");
  ZopSetAttribute(list, "2", "two");
  return ZOP_DEFAULT;
}
// Gives a colour only where line plus column divides by 3: cell 1:2 gets 40 80 0, while 1:1
// returns ZOP_IGNORE and leaves the outputs unset.
int colour(Zhandle*, int lin, int col, int* r, int* g, int* b) {
  if ((lin + col) % 3) return ZOP_IGNORE;
  *r = lin * 40, *g = col * 40, *b = 0;
  return ZOP_DEFAULT;
}

// Goes through a plain function pointer type because the callbacks' argument lists differ. Nothing
// checks the match, so each must be registered only for an attribute that calls it with its own
// arguments.
template <typename F>
Zcallback asCallback(F f) {
  return reinterpret_cast<Zcallback>(reinterpret_cast<void (*)()>(f));
}

// Counts that would only make the run slow are left out.
bool tooLarge(const std::string& name, const std::string& value) {
  // The test is on substrings, so "BGCOLOR1:1" is caught by its "COL" as well, and a value of "255
  // 0 0" for it is dropped.
  if (name.find("LIN") == std::string::npos && name.find("COL") == std::string::npos &&
      name.find("VISIBLE") == std::string::npos)
    return false;
  // Parsing restarts at every digit, so a large number is found anywhere in the value: "5:300" is
  // refused at its 300. A count of 200 still passes.
  for (size_t i = 0; i < value.size(); ++i)
    if (std::isdigit(static_cast<unsigned char>(value[i])) &&
        std::strtol(value.c_str() + i, nullptr, 10) > 200)
      return true;
  return value.size() > 40;
}

// Aborts when a dimension breaks its invariants: count within the allocation, focus from 0 to
// count - 1, and first <= last < count while something is visible. Before the cells are ready
// there is nothing to hold to these rules, and an empty dimension has no valid focus index.
void check(Zhandle* m) {
  MATRIX_DATA* d = zopMatrixGetData(m);
  if (!d || !d->cellsReady) return;
  for (const MATRIX_DIM* dim : {&d->lines, &d->columns}) {
    if (dim->count < 0 || dim->count > dim->allocated) std::abort();
    if (dim->count == 0) continue;
    if (dim->focus < 0 || dim->focus >= dim->count) std::abort();
    if (dim->visible > 0 && (dim->first < 0 || dim->first > dim->last || dim->last >= dim->count))
      std::abort();
  }
}

// Runs one command: the first character selects it and the rest are its arguments. Unknown letters
// do nothing beyond the pump at the end.
void line(Zhandle* m, HWND w, const std::string& text) {
  if (text.empty()) return;
  const char* arg = text.c_str() + 1;
  size_t n = text.size() - 1;
  // Reads past the end give 0, so a short line is still a full command: "P" alone repaints
  // everything.
  auto byte = [&](size_t i) { return i < n ? static_cast<unsigned char>(arg[i]) : 0u; };
  switch (text[0]) {
    case '=': {
      std::string rest(arg);
      // Only the first '=' splits, so the value may contain more of them. Without one, a null
      // value is stored instead of an empty string.
      size_t eq = rest.find('=');
      std::string name = rest.substr(0, eq);
      std::string value = eq == std::string::npos ? "" : rest.substr(eq + 1);
      if (name.empty() || tooLarge(name, value)) return;
      ZopStoreAttribute(m, name.c_str(), eq == std::string::npos ? nullptr : value.c_str());
      break;
    }
    case 'P': {
      // One line, one column or one cell runs the same drawing code as a full repaint, at a
      // fraction of its pixels; a whole repaint only when the byte asks for it.
      char what[24];
      switch (byte(0) % 4) {
        case 0: InvalidateRect(w, nullptr, TRUE); break;
        case 1: std::snprintf(what, sizeof what, "L%u", byte(1) % 10); ZopSetAttribute(m, "REDRAW", what); break;
        case 2: std::snprintf(what, sizeof what, "C%u", byte(1) % 7); ZopSetAttribute(m, "REDRAW", what); break;
        default:
          std::snprintf(what, sizeof what, "BGCOLOR%u:%u", byte(1) % 10, byte(2) % 7);
          ZopSetAttribute(m, what, byte(1) & 1 ? "10 20 30" : nullptr);
          break;
      }
      break;
    }
    case 'S': {
      // Bit 0 picks the axis and the next three bits the code: 5 scrolls horizontally with entry
      // 2, SB_PAGEUP. The second byte is the thumb position in the high word.
      UINT message = byte(0) & 1 ? WM_HSCROLL : WM_VSCROLL;
      int code = kScrolls[byte(0) / 2 % 8];
      SendMessageA(w, message, MAKEWPARAM(code, byte(1)), 0);
      break;
    }
    case 'K':
      // Keeps the focus where an earlier command left it and falls back to the matrix only when no
      // window has it.
      SetFocus(GetFocus() ? GetFocus() : w);
      for (size_t i = 0; i < n && i < 8; ++i) {
        unsigned b = byte(i);
        // The low four bits pick the key and the next two the modifiers: 0x14 is Shift with entry
        // 4, VK_HOME. The pump runs before the modifiers are released, so the key is handled while
        // they are down.
        int vk = kKeys[b % 16];
        if (b & 0x10) plat_test_key_down(VK_SHIFT);
        if (b & 0x20) plat_test_key_down(VK_CONTROL);
        plat_test_key(vk);
        plat_test_pump();
        if (b & 0x20) plat_test_key_up(VK_CONTROL);
        if (b & 0x10) plat_test_key_up(VK_SHIFT);
      }
      break;
    case 'M': {
      // Inside the client area: a press on a scroll bar would start its modal tracking loop.
      RECT client;
      GetClientRect(w, &client);
      // Also keeps the modulo below from dividing by zero.
      if (client.right < 1 || client.bottom < 1) break;
      for (size_t i = 0; i + 2 < n && i < 24; i += 3) {
        // Doubling lets one byte reach 510 pixels across before wrapping: in a client 140 wide,
        // byte 100 gives 200 % 140 = 60.
        POINT at = plat_test_client_to_screen(w, static_cast<int>(byte(i + 1) * 2 % client.right),
                                              static_cast<int>(byte(i + 2) % client.bottom));
        unsigned b = byte(i);
        // With the top bit set the clock stands still, so this event follows the last one with no
        // time added between them.
        if (!(b & 0x80)) plat_test_advance_clock(1000);
        if (b & 0x10) plat_test_key_down(VK_SHIFT);
        if (b & 0x20) plat_test_key_down(VK_CONTROL);
        switch (b % 4) {
          case 0: plat_test_mouse_down(0, at.x, at.y); break;
          case 1: plat_test_mouse_up(0, at.x, at.y); break;
          case 2: plat_test_mouse_move(at.x, at.y); break;
          default: plat_test_double_click(at.x, at.y); break;
        }
        plat_test_pump();
        if (b & 0x20) plat_test_key_up(VK_CONTROL);
        if (b & 0x10) plat_test_key_up(VK_SHIFT);
      }
      break;
    }
    case 'R':
      for (const char* name : kReads) ZopGetAttribute(m, name);
      break;
    default:
      break;
  }
  plat_test_pump();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
  // The first byte holds the callback switches and is not part of any line, so the commands start
  // at index 1.
  if (size < 1 || size > 4096) return 0;
  plat_test_reset();
  plat_test_set_failure_handler([](const std::string&) { std::abort(); });
  if (ZopOpen() != 0) return 0;
  ZopControlsOpen();
  // The names are registered before the attribute strings below refer to them.
  ZopSetFunction("fzitem", asCallback(ignoreItem));
  ZopSetFunction("fzclick", asCallback(ignoreClick));
  ZopSetFunction("fzedition", asCallback(ignoreEdition));
  ZopSetFunction("fzdrop", asCallback(dropHere));
  ZopSetFunction("fzcolour", asCallback(colour));
  std::string input(reinterpret_cast<const char*>(data), size);
  Zhandle* m = ZopMatrix(nullptr);
  if (m) {
    ZopSetAttributes(m, "RASTERSIZE=150x90, NUMLIN=8, NUMCOL=5, 0:1=A, 1:0=one, 2:2=x, LEAVEITEM_CB=fzitem, "
                        "ENTERITEM_CB=fzitem, CLICK_CB=fzclick, EDITION_CB=fzedition");
    // Bits 0 and 1 are independent, so the matrix runs with and without drop lists and with and
    // without computed colours.
    if (data[0] & 1) ZopSetAttributes(m, "DROP_CB=fzdrop");
    if (data[0] & 2) ZopSetAttributes(m, "BGCOLOR_CB=fzcolour, FGCOLOR_CB=fzcolour");
    Zhandle* dialog = ZopDialog(ZopVbox(m, ZopText(""), nullptr));
    ZopMap(dialog);
    ZopShowXY(dialog, 10, 10);
    plat_test_pump();
    HWND w = static_cast<HWND>(zopGetNativeHandle(m));
    size_t start = 1, lines = 0;
    // At most 64 lines run, empty ones included. The window is tested before each, since a command
    // may have destroyed it.
    while (start < input.size() && lines++ < 64 && w && IsWindow(w)) {
      size_t end = input.find('\n', start);
      // A last line without a newline runs to the end of the input; start then passes the size and
      // ends the loop.
      if (end == std::string::npos) end = input.size();
      line(m, w, input.substr(start, end - start).c_str());
      // Checked after every line, so an abort points at the command that broke the state.
      check(m);
      start = end + 1;
    }
    ZopDestroy(dialog);
  }
  ZopControlsClose();
  ZopClose();
  plat_test_reset();
  return 0;
}
