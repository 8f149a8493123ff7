// Driver attribute getter and defaults: one table of rows, names compared ignoring case. Getters
// read the values that live in the native controls; they answer NULL for an element without its
// native side, so the core falls back to the attribute tables.
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

#include "zopregistry.h"
#include "win/zopwinattr.h"

namespace {

// Answers attribute queries from the native controls and supplies the driver's defaults.
// zopwinGetAttr and zopwinGetDefaultAttr find the row of a name through a hash table over kRows,
// then run its getter or hand out its default. Getters check the class and the window, ask Windows
// for the state and mostly format the answer in the shared buffer of zopwinGetBuffer; others
// return static text, a stored attribute or a raw handle. An answer may be overwritten by a later
// query, so a caller that needs it longer must copy it.
const ZopClassNames& N = zopClassName;

typedef char* (*Getter)(Zhandle* element);
typedef char* (*DefaultFunction)(Zhandle* element);

// Arrays instead of literals because getters return char*; callers must not write to them, since
// every answer shares them.
char kYes[] = "YES", kNo[] = "NO", kOn[] = "ON", kOff[] = "OFF";

bool is(const Zhandle* e, const char* c) { return e && e->className == c; }

// The classes measured by their own window. getVisible uses the same set to choose between the
// window's state and the VISIBLE attribute.
bool hasWindowSize(const Zhandle* e) {
  const char* c = e->className;
  return c == N.button || c == N.canvas || c == N.toggle || c == N.frame || c == N.label ||
         c == N.list || c == N.multiline || c == N.text || c == N.dialog;
}

// A list passes whatever its kind; selectionOf then fails for one that has no edit window.
bool editsText(const Zhandle* e) { return is(e, N.text) || is(e, N.multiline) || is(e, N.list); }

// Presence alone counts: any value, even "NO", switches the driver's answer off.
bool ignoresDriver(Zhandle* e) { return ZopGetAttribute(e, "IGNORE_DRIVER_ZOPWIN") != nullptr; }

// Removes the carriage returns of text[0, n) in place, a run between two of them at a time;
// returns the length left.
size_t dropCarriageReturns(char* text, size_t n) {
  char* const end = text + n;
  // The first carriage return is where writing starts, so a text without one is left untouched.
  // For "a\r\nb" the run "\nb" moves from index 2 to 1 and the length becomes 3.
  char* out = static_cast<char*>(std::memchr(text, '\r', n));
  if (!out) return n;
  for (char* in = out; in < end;) {
    ++in;  // past this carriage return
    char* next = static_cast<char*>(std::memchr(in, '\r', static_cast<size_t>(end - in)));
    if (!next) next = end;
    // The runs overlap within one buffer, which memcpy does not allow.
    std::memmove(out, in, static_cast<size_t>(next - in));
    out += next - in;
    in = next;
  }
  return static_cast<size_t>(out - text);
}

// The text in the shared buffer, carriage returns removed.
char* toBuffer(const std::string& text) {
  // The terminator may land at index size, so zopwinGetBuffer must provide one byte more than it
  // is asked for.
  char* buffer = zopwinGetBuffer(static_cast<int>(text.size()));
  if (!buffer) return nullptr;
  std::memcpy(buffer, text.data(), text.size());
  buffer[dropCarriageReturns(buffer, text.size())] = '\0';
  return buffer;
}

char* printBuffer(const char* format, int a, int b = 0, int c = 0, int d = 0) {
  // The longest format here prints four ints of at most 11 characters and three separators, 47 in
  // all.
  char text[80];
  std::snprintf(text, sizeof text, format, a, b, c, d);
  return toBuffer(text);
}

std::string windowText(HWND window) {
  int length = GetWindowTextLengthA(window);
  if (length <= 0) return std::string();
  // GetWindowTextA writes a terminator too, hence the extra byte; the resize below cuts the string
  // back to the characters really copied.
  std::string text(static_cast<size_t>(length) + 1, '\0');
  int got = GetWindowTextA(window, text.data(), length + 1);
  text.resize(got > 0 ? static_cast<size_t>(got) : 0);
  return text;
}

// Leaves width and height unset on failure, so callers must test the result first. While mapping
// it refuses, and the size getters then answer NULL.
bool windowSize(Zhandle* e, int* width, int* height) {
  HWND window = zopwinWindowOf(e);
  if (!window || !hasWindowSize(e)) return false;
  if (zopAttribGetInherited(e, "ZOPWIN_IS_MAPPING")) return false;
  RECT r;
  // A dialog is measured by its client area, other controls by the whole window with its borders.
  if (!(is(e, N.dialog) ? GetClientRect(window, &r) : GetWindowRect(window, &r))) return false;
  *width = r.right - r.left;
  *height = r.bottom - r.top;
  return true;
}

// Gives zero-based positions, with end one past the last selected character. Both are equal when
// there is only a caret.
bool selectionOf(Zhandle* e, int* start, int* end) {
  HWND edit = zopwinWindowOf(e) ? zopwinEditWindow(e) : nullptr;
  if (!edit) return false;
  DWORD s = 0, t = 0;
  // The positions are taken through the pointers because the message's return value has just 16
  // bits for each.
  SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&t));
  *start = static_cast<int>(s);
  *end = static_cast<int>(t);
  return true;
}

void posToLineCol(HWND edit, int position, int* line, int* column) {
  int lines = static_cast<int>(SendMessageA(edit, EM_GETLINECOUNT, 0, 0));
  int start = 0;
  *line = 0;
  for (int i = 0; i < lines; ++i) {
    int index = static_cast<int>(SendMessageA(edit, EM_LINEINDEX, static_cast<WPARAM>(i), 0));
    // EM_LINEINDEX answers -1 for a line that does not exist; a start beyond the position means
    // the previous line holds it.
    if (index < 0 || index > position) break;
    *line = i + 1;
    start = index;
  }
  *column = position - start + 1;
}

char* systemColorText(int index, char* buffer, size_t size) {
  COLORREF c = GetSysColor(index);
  std::snprintf(buffer, size, "%d %d %d", GetRValue(c), GetGValue(c), GetBValue(c));
  return buffer;
}

// Searches depth first in child order and returns the first checked toggle. A nested radio is not
// entered, so its choice does not count for the outer one.
Zhandle* checkedToggle(Zhandle* e) {
  for (Zhandle* c = e->firstChild; c; c = c->brother) {
    if (is(c, N.toggle)) {
      HWND w = zopwinWindowOf(c);
      if (w && SendMessageA(w, BM_GETCHECK, 0, 0) == BST_CHECKED) return c;
    } else if (is(c, N.frame) || is(c, N.hbox) || is(c, N.vbox) || is(c, N.zbox)) {
      if (Zhandle* found = checkedToggle(c)) return found;
    }
  }
  return nullptr;
}

// ---- getters -------------------------------------------------------------------------------------

char* getSize(Zhandle* e) {
  // The character sizes start at zero so that a failed measurement ends in the check below and not
  // in a division by zero.
  int width, height, charWidth = 0, charHeight = 0;
  if (!windowSize(e, &width, &height)) return nullptr;
  zopwinGetCharSize(e, &charWidth, &charHeight);
  if (charWidth <= 0 || charHeight <= 0) return nullptr;
  // Units are quarters of a character width and eighths of a character height, rounded down:
  // 200x100 pixels with 8x16 characters give "100x50".
  return printBuffer("%dx%d", width * 4 / charWidth, height * 8 / charHeight);
}

char* getRasterSize(Zhandle* e) {
  int width, height;
  if (!windowSize(e, &width, &height)) return nullptr;
  return printBuffer("%dx%d", width, height);
}

char* getDrawSize(Zhandle* e) {
  // Only a canvas has a drawing size; the client area leaves out borders and scroll bars.
  HWND window = is(e, N.canvas) ? zopwinWindowOf(e) : nullptr;
  RECT r;
  if (!window || !GetClientRect(window, &r)) return nullptr;
  return printBuffer("%dx%d", r.right - r.left, r.bottom - r.top);
}

// Read straight into the shared buffer: a key typed into a long text copies it once.
char* getTextValue(Zhandle* e, HWND window) {
  if (ignoresDriver(e)) return nullptr;
  const int length = GetWindowTextLengthA(window);
  // An empty control answers an empty text, not NULL, so the core does not fall back to a stale
  // stored value.
  if (length <= 0) return toBuffer(std::string());
  char* buffer = zopwinGetBuffer(length);
  if (!buffer) return nullptr;
  // The count includes the terminator, so the buffer must hold length + 1 bytes.
  const int got = GetWindowTextA(window, buffer, length + 1);
  const size_t n = got > 0 ? static_cast<size_t>(got) : 0;
  buffer[dropCarriageReturns(buffer, n)] = '\0';
  return buffer;
}

char* getListValue(Zhandle* e, HWND window) {
  // One mark per item: three items with the first and last selected give "+-+". An error from
  // LB_GETSEL is negative and counts as unselected.
  if (zopwinOnlyYes(e, "MULTIPLE")) {
    int count = static_cast<int>(SendMessageA(window, LB_GETCOUNT, 0, 0));
    std::string marks;
    for (int i = 0; i < count; ++i)
      marks += SendMessageA(window, LB_GETSEL, static_cast<WPARAM>(i), 0) > 0 ? '+' : '-';
    return toBuffer(marks);
  }
  if (zopwinOnlyYes(e, "EDITBOX")) {
    HWND edit = zopwinEditWindow(e);
    return getTextValue(e, edit ? edit : window);
  }
  // A dropdown is a combo box and answers CB messages, while a plain list answers LB messages.
  UINT message = zopwinOnlyYes(e, "DROPDOWN") ? CB_GETCURSEL : LB_GETCURSEL;
  int current = static_cast<int>(SendMessageA(window, message, 0, 0));
  // Windows counts from zero and gives -1 for no selection; here the third item is "3" and no
  // selection is "0".
  return printBuffer("%d", current < 0 ? 0 : current + 1);
}

// The attribute means something different for each class: a child's name for zbox and radio, ON or
// OFF for item and toggle, text for the edit classes. Classes without a native value answer NULL.
char* getValue(Zhandle* e) {
  if (is(e, N.zbox)) {
    // A stored VALUE wins; without one the first child counts as the shown one.
    if (char* own = zopAttribGetLocal(e, "VALUE")) return own;
    return e->firstChild ? ZopGetName(e->firstChild) : nullptr;
  }
  if (is(e, N.radio)) {
    Zhandle* on = checkedToggle(e);
    return on ? ZopGetName(on) : nullptr;
  }
  if (is(e, N.item)) {
    // An item has no window; its state is read from the menu that holds it, by its entry id.
    HMENU menu = zopwinEntryMenu(e);
    if (!menu) return nullptr;
    return GetMenuState(menu, zopwinEntryId(e), MF_BYCOMMAND) == MF_CHECKED ? kOn : kOff;
  }
  HWND window = zopwinWindowOf(e);
  if (!window) return nullptr;
  if (is(e, N.text) || is(e, N.multiline)) return getTextValue(e, window);
  if (is(e, N.toggle)) return SendMessageA(window, BM_GETCHECK, 0, 0) == BST_CHECKED ? kOn : kOff;
  if (is(e, N.list)) return getListValue(e, window);
  return nullptr;
}

char* getVisible(Zhandle* e) {
  // An element not yet mapped has no native state to report.
  if (!e->nativeHandle) return nullptr;
  if (hasWindowSize(e)) {
    HWND window = zopwinWindowOf(e);
    if (!window) return nullptr;
    return IsWindowVisible(window) ? kYes : kNo;
  }
  // Elements without a measurable window take VISIBLE from the attribute tables, and count as
  // visible when nothing is set.
  if (char* own = zopAttribGetInherited(e, "VISIBLE")) return own;
  return kYes;
}

char* getActive(Zhandle* e) {
  HWND window = zopwinWindowOf(e);
  if (!window) return nullptr;
  // A toggle that shows an image reports the state kept in WINTOGGLE_ACTIVE, not the enabled state
  // of its window.
  if (is(e, N.toggle) && ZopGetAttribute(e, "IMAGE"))
    return zopAttribGetInherited(e, "WINTOGGLE_ACTIVE");
  if (is(e, N.toggle) || is(e, N.text) || is(e, N.button) || is(e, N.multiline) ||
      is(e, N.list) || is(e, N.canvas))
    return IsWindowEnabled(window) ? kYes : kNo;
  return nullptr;
}

char* getConid(Zhandle* e) {
  char text[32];
  std::snprintf(text, sizeof text, "%p", e->nativeHandle);
  return toBuffer(text);
}

// The raw handle itself behind a char*, not a text: callers must cast it back and never read it as
// a string. getConid gives the printable form.
char* getWid(Zhandle* e) { return static_cast<char*>(e->nativeHandle); }

char* getFgcolor(Zhandle* e) {
  static char text[40];
  if (char* own = zopAttribGetInherited(e, "FGCOLOR")) return own;
  // Without an FGCOLOR the system colour is formatted into the static buffer, which the next such
  // query overwrites.
  return systemColorText(is(e, N.button) ? COLOR_BTNTEXT : COLOR_WINDOWTEXT, text, sizeof text);
}

// Reports the start of the selection, one-based: position 4 gives "5" in a one-line control and
// "line,column" in a multiline.
char* getCaret(Zhandle* e) {
  if (!editsText(e) || ignoresDriver(e)) return nullptr;
  int start, end;
  if (!selectionOf(e, &start, &end)) return nullptr;
  if (!is(e, N.multiline)) return printBuffer("%i", start + 1);
  int line, column;
  posToLineCol(zopwinEditWindow(e), start, &line, &column);
  return printBuffer("%i,%i", line, column);
}

char* getSelectedText(Zhandle* e) {
  int start, end;
  if (!editsText(e) || !selectionOf(e, &start, &end)) return nullptr;
  // The positions index the raw window text, carriage returns included, so toBuffer strips them
  // only after the cut.
  std::string text = windowText(zopwinEditWindow(e));
  // The text is read after the selection, so a start beyond its end is refused; substr shortens an
  // end that is too large.
  if (start < 0 || end < start || static_cast<size_t>(start) > text.size()) return nullptr;
  return toBuffer(text.substr(static_cast<size_t>(start), static_cast<size_t>(end - start)));
}

char* getSelection(Zhandle* e) {
  if (!editsText(e) || ignoresDriver(e)) return nullptr;
  int start, end;
  // A bare caret is no selection and answers NULL.
  if (!selectionOf(e, &start, &end) || start == end) return nullptr;
  // The end names the place after the last character: three characters from position 2 give "3:6".
  if (!is(e, N.multiline)) return printBuffer("%i:%i", start + 1, end + 1);
  int l1, c1, l2, c2;
  HWND edit = zopwinEditWindow(e);
  posToLineCol(edit, start, &l1, &c1);
  posToLineCol(edit, end, &l2, &c2);
  return printBuffer("%i,%i:%i,%i", l1, c1, l2, c2);
}

char* getFont(Zhandle* e) { return zopAttribGetInherited(e, "WINFONT"); }

// Dialogs use their restored position, so a minimised one reports where it will return to, and a
// maximised one reports 0,0. Other elements report screen coordinates.
bool windowPos(Zhandle* e, int* x, int* y) {
  HWND window = zopwinWindowOf(e);
  if (!window) return false;
  if (is(e, N.dialog)) {
    WINDOWPLACEMENT placement;
    std::memset(&placement, 0, sizeof placement);
    // GetWindowPlacement requires the length to be filled in before the call.
    placement.length = sizeof placement;
    if (!GetWindowPlacement(window, &placement)) return false;
    bool maximised = placement.showCmd == SW_SHOWMAXIMIZED;
    *x = maximised ? 0 : placement.rcNormalPosition.left;
    *y = maximised ? 0 : placement.rcNormalPosition.top;
    return true;
  }
  RECT r;
  if (!GetWindowRect(window, &r)) return false;
  *x = r.left;
  *y = r.top;
  return true;
}

// One coordinate of the window position in a static buffer of its own.
template <bool kX>
char* getCoordinate(Zhandle* e) {
  // Each instantiation has its own array, so an X answer survives a following Y query.
  static char text[20];
  int x, y;
  if (!windowPos(e, &x, &y)) return nullptr;
  std::snprintf(text, sizeof text, "%d", kX ? x : y);
  return text;
}

// Tests just for presence, and answers NO instead of NULL when the attribute is missing.
char* getFullscreen(Zhandle* e) { return ZopGetAttribute(e, "BEFOREFULLSCREEN") ? kYes : kNo; }

// ---- default functions ---------------------------------------------------------------------------

char* defaultBgcolor(Zhandle* e) {
  static char text[40];
  const char* c = e->className;
  int index;
  if (c == N.button || c == N.image) {
    index = COLOR_BTNFACE;
  } else if (c == N.dialog || c == N.frame || c == N.label || c == N.toggle) {
    const char* global = ZopGetGlobal("WIN_DLGBGCOLOR");
    // The global holds a system colour index, not a colour triple.
    index = global ? zopIntOf(global) : COLOR_BTNFACE;
  } else if (c == N.text || c == N.multiline || c == N.list || c == N.canvas) {
    index = COLOR_WINDOW;
  } else if (c == N.item) {
    index = COLOR_MENU;
  } else {
    // The remaining classes have no background default.
    return nullptr;
  }
  return systemColorText(index, text, sizeof text);
}

char* defaultExpand(Zhandle* e) {
  const char* c = e->className;
  bool expands = c == N.canvas || c == N.fill || c == N.frame || c == N.hbox || c == N.radio ||
                 c == N.vbox || c == N.zbox;
  return expands ? kYes : kNo;
}

char* defaultImmargin(Zhandle*) {
  static char two[] = "2";
  return two;
}

// A row without a getter has no native value to read. When both kinds of default are given, the
// function wins over the text.
struct Row {
  const char* name;
  Getter getter;
  const char* defaultText;
  DefaultFunction defaultFunction;
};

// The order of rows does not matter to findRow, but names should be unique: of two equal names the
// earlier row would be found.
constexpr Row kRows[] = {
    {"SIZE", getSize, nullptr, nullptr},
    {"VALUE", getValue, nullptr, nullptr},
    {"VISIBLE", getVisible, nullptr, nullptr},
    {"ACTIVE", getActive, "YES", nullptr},
    {"POSY", nullptr, "0.0", nullptr},
    {"POSX", nullptr, "0.0", nullptr},
    {"MULTIPLE", nullptr, "NO", nullptr},
    {"CONID", getConid, nullptr, nullptr},
    {"DRAWSIZE", getDrawSize, nullptr, nullptr},
    {"IMAGE", nullptr, nullptr, nullptr},
    {"IMINACTIVE", nullptr, nullptr, nullptr},
    {"IMPRESS", nullptr, nullptr, nullptr},
    {"BGCOLOR", nullptr, nullptr, defaultBgcolor},
    {"FGCOLOR", getFgcolor, nullptr, nullptr},
    {"CURSOR", nullptr, "ARROW", nullptr},
    {"TITLE", nullptr, nullptr, nullptr},
    {"NC", nullptr, "32767", nullptr},
    {"ICON", nullptr, nullptr, nullptr},
    {"KEY", nullptr, nullptr, nullptr},
    {"MENU", nullptr, nullptr, nullptr},
    {"VERTICAL", nullptr, "NO", nullptr},
    {"MIN", nullptr, "0.0", nullptr},
    {"MAX", nullptr, "1.0", nullptr},
    {"BORDER", nullptr, "YES", nullptr},
    {"XMIN", nullptr, "0.0", nullptr},
    {"XMAX", nullptr, "1.0", nullptr},
    {"YMAX", nullptr, "1.0", nullptr},
    {"YMIN", nullptr, "0.0", nullptr},
    {"DY", nullptr, "0.1", nullptr},
    {"DX", nullptr, "0.1", nullptr},
    {"WID", getWid, nullptr, nullptr},
    {"SCROLLBAR", nullptr, "NO", nullptr},
    {"CARET", getCaret, nullptr, nullptr},
    {"EXPAND", nullptr, nullptr, defaultExpand},
    {"IMMARGIN", nullptr, "2", defaultImmargin},
    {"FONT", getFont, nullptr, nullptr},
    {"WINFONT", getFont, nullptr, nullptr},
    {"X", getCoordinate<true>, nullptr, nullptr},
    {"Y", getCoordinate<false>, nullptr, nullptr},
    {"SELECTEDTEXT", getSelectedText, nullptr, nullptr},
    {"SELECTION", getSelection, nullptr, nullptr},
    {"RASTERSIZE", getRasterSize, nullptr, nullptr},
    {"FULLSCREEN", getFullscreen, nullptr, nullptr},
};
static_assert(sizeof kRows / sizeof kRows[0] == 43);

// Rows by name without regard to case: an open-addressed table of row indices, hashed on the
// ASCII-folded name and built once; a probe confirms with the same comparison as a scan.
constexpr size_t kSlots = 128;  // a power of two well above the row count

// Folding must agree with zopStrCaseCompare: "size" and "SIZE" need the same hash, or the probe
// would start at the wrong slot. The unsigned product wraps on purpose.
unsigned foldedHash(const char* name) {
  unsigned h = 2166136261u;
  for (; *name; name++) {
    unsigned char c = static_cast<unsigned char>(*name);
    if (c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c - 'A' + 'a');
    h = (h ^ c) * 16777619u;
  }
  return h;
}

const Row* findRow(const char* name) {
  // Filled on the first call and constant afterwards; the language guarantees a single
  // initialisation even with several threads.
  static const std::array<signed char, kSlots> slots = [] {
    std::array<signed char, kSlots> t;
    t.fill(-1);
    for (size_t i = 0; i < std::size(kRows); i++) {
      // The mask replaces a modulo and relies on kSlots being a power of two. A taken slot moves
      // the row on to the next free one, wrapping at the end.
      size_t at = foldedHash(kRows[i].name) & (kSlots - 1);
      while (t[at] >= 0) at = (at + 1) & (kSlots - 1);
      t[at] = static_cast<signed char>(i);
    }
    return t;
  }();
  size_t at = foldedHash(name) & (kSlots - 1);
  // Follows the same path as the insertion, so the row is met before the first empty slot.
  for (; slots[at] >= 0; at = (at + 1) & (kSlots - 1))
    if (zopStrCaseCompare(kRows[slots[at]].name, name) == 0) return &kRows[slots[at]];
  return nullptr;
}

}  // namespace

char* zopwinGetAttr(Zhandle* element, const char* name) {
  if (!element || !name) return nullptr;
  const Row* row = findRow(name);
  // NULL covers both an unknown name and a row that has only a default.
  return row && row->getter ? row->getter(element) : nullptr;
}

char* zopwinGetDefaultAttr(Zhandle* element, const char* name) {
  if (!element || !name) return nullptr;
  const Row* row = findRow(name);
  if (!row) return nullptr;
  if (row->defaultFunction) return row->defaultFunction(element);
  // The cast serves the return type only: the defaults are literals and must not be written to.
  return const_cast<char*>(row->defaultText);
}
