// The element bindings: one native constructor per element kind, and the module openers that
// register it, the kind's callback trampolines and its module script.
#include <cstdio>
#include <cstdint>
#include <memory>
#include <vector>

#include "kuvaux.h"
#include "zk.h"
#include "zopdlg.h"

namespace {

// Most constructors here end in this helper: they read their arguments, create the element and
// hand it over. zk_plugstate stores the interpreter's main state on the element, so that a later
// callback can find it, and the script gets a new handle. A null element passes through both calls
// and reaches the script as nil.
int made(kuv_State* L, Zhandle* element) {
  zk_pushzhandle(L, zk_plugstate(L, element));
  return 1;
}

// An absent argument and an explicit nil both give nullptr, so a script can skip one optional
// string and still pass the next.
const char* opt(kuv_State* L, int n) { return zk_optstring(L, n, nullptr); }

int eAlarm(kuv_State* L) {
  const char* title = kuvL_check_string(L, 1, nullptr);
  const char* message = kuvL_check_string(L, 2, nullptr);
  const char* b1 = opt(L, 3);
  const char* b2 = opt(L, 4);
  const char* b3 = opt(L, 5);
  int pressed = ZopAlarm(title, message, b1, b2, b3);
  // An idle function that fails while the dialog is open leaves its error in the registry. It is
  // raised here, in the script call that opened the dialog, before any result is pushed.
  zk_raisepending(L);
  kuv_pushnumber(L, pressed);
  return 1;
}
int eButton(kuv_State* L) {
  // Read in its own statement because C++ does not fix the order in which call arguments are
  // evaluated; this way argument 1 is checked before argument 2.
  const char* title = opt(L, 1);
  return made(L, ZopButton(title, opt(L, 2)));
}
int eCanvas(kuv_State* L) { return made(L, ZopCanvas(nullptr)); }
// The child is required: zk_checkzhandle raises an argument error for anything but the handle of
// an element that still exists.
int eDialog(kuv_State* L) { return made(L, ZopDialog(zk_checkzhandle(L, 1))); }
int eFill(kuv_State* L) { return made(L, ZopFill()); }
int eFrame(kuv_State* L) { return made(L, ZopFrame(zk_checkzhandle(L, 1))); }
int eFileDlg(kuv_State* L) { return made(L, ZopCreate("filedlg")); }
int eHbox(kuv_State* L) { return made(L, ZopHbox(nullptr)); }
int eItem(kuv_State* L) {
  const char* title = opt(L, 1);
  return made(L, ZopItem(title, opt(L, 2)));
}

// Image (rows, colours): rows top first, each a table of pixel indices.
int eImage(kuv_State* L) {
  kuvL_check_valuetype(L, 1, KUV_TYPE_TABLE);
  int height = kuvL_getn(L, 1);
  kuv_rawfetchint(L, 1, 1);
  if (kuv_typeat(L, -1) != KUV_TYPE_TABLE) kuvL_badargument(L, 1, "table of pixel rows expected");
  // The first row sets the width for the whole image; extra entries in later rows are not read.
  int width = kuvL_getn(L, -1);
  kuv_pop(L, 1);
  if (width < 1 || height < 1) {
    kuv_pushnil(L);
    return 1;
  }
  // Multiplied in 64 bits so that the product of two large ints cannot overflow before the limit
  // is tested. The limit is 67108864 pixels, so 8192 by 8192 still passes.
  uint64_t size = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
  if (size > (1u << 26)) kuvL_badargument(L, 1, "image too large");
  // Zero-filled, so a row that is not a table keeps index 0 throughout.
  std::vector<unsigned char> pixels(size, 0);
  for (int i = 1; i <= height; i++) {
    kuv_pushnumber(L, i);
    kuv_gettable(L, 1);
    if (kuv_typeat(L, -1) == KUV_TYPE_TABLE) {
      for (int j = 1; j <= width; j++) {
        kuv_pushnumber(L, j);
        kuv_gettable(L, -2);
        // Script indices start at 1 and the buffer at 0: with width 4, row 2 and column 3 go to 1
        // * 4 + 2 = 6. Only the low byte is kept, so 256 becomes 0.
        pixels[static_cast<size_t>(i - 1) * width + (j - 1)] =
            static_cast<unsigned char>(kuvL_numtoint(kuv_tonumber(L, -1)) & 0xFF);
        kuv_pop(L, 1);
      }
    }
    kuv_pop(L, 1);
  }
  Zhandle* image = zk_plugstate(L, ZopImage(width, height, pixels.data(), pixels.size()));
  if (image && kuv_typeat(L, 2) == KUV_TYPE_TABLE) {
    int colours = kuvL_getn(L, 2);
    for (int i = 1; i <= colours; i++) {
      kuv_pushnumber(L, i);
      kuv_gettable(L, 2);
      const char* colour = kuv_tostring(L, -1);
      char name[16];
      std::snprintf(name, sizeof name, "%d", i);
      // Colour i goes under its decimal index as attribute name, "1" for the first. The pop waits
      // until the store is done, since colour was read from that stack value.
      ZopStoreAttribute(image, name, colour);
      kuv_pop(L, 1);
    }
  }
  zk_pushzhandle(L, image);
  return 1;
}
int eLabel(kuv_State* L) { return made(L, ZopLabel(opt(L, 1))); }
int eList(kuv_State* L) { return made(L, ZopList(nullptr)); }

// ListDialog (type, title, size, items, default, columns, lines, marks). The dialog reads size
// items, and a multiple choice reads and writes size marks, so size is clamped to what the
// tables it uses hold.
int eListDialog(kuv_State* L) {
  int type = kuvL_check_int(L, 1);
  const char* title = kuvL_check_string(L, 2, nullptr);
  int size = kuvL_check_int(L, 3);
  int count = 0;
  char** itemvector = zk_stringvectorfromtable(L, 4, &count);
  struct Free {
    char** v;
    int n;
    // Frees by the table's own count, not by size, which may be clamped lower.
    ~Free() { zk_freestringvector(v, n); }
  } freeitems{itemvector, count};
  int def = kuvL_check_int(L, 5);
  int columns = kuvL_check_int(L, 6);
  int lines = kuvL_check_int(L, 7);
  int markcount = 0;
  // The marks table is required for every type, though only a multiple choice limits size by it.
  std::unique_ptr<int[]> marks(zk_intvectorfromtable(L, 8, &markcount));
  // With size 5, three items and two marks, a multiple choice ends at 2 and another type at 3.
  if (size > count) size = count;
  if (type == 2 && size > markcount) size = markcount;
  // With nothing to show, the dialog is not opened and the result is -1.
  int result = size < 1 ? -1
                        : ZopListDialog(type, title, size, itemvector, count, def, columns, lines,
                                        marks.get(), markcount);
  // Raised before the marks are written back, so a failed call leaves the script's table
  // unchanged.
  zk_raisepending(L);
  // A multiple choice updates the caller's own table and returns it instead of result; entries
  // past size stay as they were.
  if (type == 2) {
    for (int i = 1; i <= size; i++) {
      kuv_pushnumber(L, i);
      kuv_pushnumber(L, marks[i - 1]);
      kuv_settable(L, 8);
    }
    kuv_pushcopy(L, 8);
    return 1;
  }
  kuv_pushnumber(L, result);
  return 1;
}
int eMenu(kuv_State* L) { return made(L, ZopMenu(nullptr)); }
int eMultiLine(kuv_State* L) { return made(L, ZopMultiline(nullptr)); }
int eRadio(kuv_State* L) { return made(L, ZopRadio(zk_checkzhandle(L, 1))); }
int eSeparator(kuv_State* L) { return made(L, ZopSeparator()); }
int eSubmenu(kuv_State* L) {
  const char* title = opt(L, 1);
  return made(L, ZopSubmenu(title, zk_checkzhandle(L, 2)));
}
int eText(kuv_State* L) { return made(L, ZopText(opt(L, 1))); }
int eToggle(kuv_State* L) {
  const char* title = opt(L, 1);
  return made(L, ZopToggle(title, opt(L, 2)));
}
int eVbox(kuv_State* L) { return made(L, ZopVbox(nullptr)); }
int eZbox(kuv_State* L) { return made(L, ZopZbox(nullptr)); }
int eTimer(kuv_State* L) { return made(L, ZopTimer()); }

// The nick selects both the callback trampolines and the embedded script, so it must match a
// chunk's nick; constructor is the name scripts call.
struct Module {
  const char* nick;
  const char* constructor;
  kuv_NativeFunc function;
};

constexpr Module kModules[] = {
    {"alarm", "Alarm", eAlarm},          {"button", "Button", eButton},
    {"canvas", "Canvas", eCanvas},       {"dialog", "Dialog", eDialog},
    {"fill", "Fill", eFill},             {"frame", "Frame", eFrame},
    {"filedlg", "FileDlg", eFileDlg},    {"hbox", "Hbox", eHbox},
    {"item", "Item", eItem},             {"image", "Image", eImage},
    {"label", "Label", eLabel},          {"list", "List", eList},
    {"listdialog", "ListDialog", eListDialog}, {"menu", "Menu", eMenu},
    {"multiline", "MultiLine", eMultiLine}, {"radio", "Radio", eRadio},
    {"separator", "Separator", eSeparator}, {"submenu", "Submenu", eSubmenu},
    {"text", "Text", eText},             {"toggle", "Toggle", eToggle},
    {"vbox", "Vbox", eVbox},             {"zbox", "Zbox", eZbox},
    {"timer", "Timer", eTimer},
};

}  // namespace

void zk_openelements(kuv_State* L) {
  for (const Module& m : kModules) {
    // Puts the zop table in the globals slot and leaves the old globals on the stack. The steps up
    // to zk_restoreenv must keep the stack balanced, because that call takes the top value back as
    // the globals.
    zk_changeenv(L);
    kuv_pushcstring(L, m.constructor);
    kuv_pushnativeclosure(L, m.function, 0);
    // Since zop stands in for the globals here, the constructor becomes a field of zop. It is set
    // before the module script runs, so the script can already use it.
    kuv_settable(L, KUV_GLOBALS_SLOT);
    zk_registertrampolines(m.nick);
    zk_runembedded(L, m.nick);
    zk_restoreenv(L);
  }
}
