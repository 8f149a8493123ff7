// Element attributes: set, store and the three-step get, inheritance, and the typed readers.
#include "zopattrib.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "zopclass.h"
#include "zophandle.h"
#include "zopdriver.h"

namespace {

// Keeps each element's attributes in its table and answers lookups in three steps: the class or
// driver first, then the table of the element and, for inheritable names, of its ancestors, and
// last the class default. ZopSetAttribute and ZopStoreAttribute update the table and then notify
// the element's class or driver, while zopAttribSet and zopAttribStore touch the table alone. The
// typed readers parse the text again at each call, so no converted value is kept. Pointer
// attributes share the same tables as texts, and zopAttribIsPointer tells the two apart.
constexpr const char* kPointerNames[] = {"CONID",     "WID",       "HFONT",
                                         "NATIVEPARENT", "PREVIEWDC", "HINSTANCE",
                                         "zopkuv_object_table", "kuv5_state_context",
                                         "_VEK_CANVAS", "HDC_WMPAINT"};
// Names that belong to one element alone: zopAttribGetInherited does not climb to the parent for
// these, so a dialog's TITLE never answers for a button inside it.
constexpr const char* kLocalNames[] = {"SIZE", "RASTERSIZE", "X", "Y", "VALUE", "TITLE", "ALIGNMENT"};

template <size_t N>
bool inList(const char* name, const char* const (&list)[N]) {
  for (const char* entry : list)
    if (zopStrCaseCompare(name, entry) == 0) return true;
  return false;
}

// Puts the value into the table, asking the driver first for a mapped element.
void tablePut(Zhandle* element, const char* name, const void* value, int copy) {
  // For a mapped element whose driver declines to have the value stored, any older entry is
  // removed too; otherwise the table step of a later lookup could still answer with the outdated
  // value.
  if (value && element->nativeHandle && !zopwinStoresAttribute(element, name)) {
    zopTableRemove(element->attributes, name);
  } else if (value) {
    zopTableSet(element->attributes, name, value, copy);
  } else {
    // A null value means "unset", so lookups fall through to an ancestor or to the default again.
    zopTableRemove(element->attributes, name);
  }
}

}  // namespace

// Orders two texts ignoring case; null equals null and sorts before any text.
int zopStrCaseCompare(const char* a, const char* b) {
  if (a == b) return 0;
  if (!a || !b) return a ? 1 : -1;
  for (;; a++, b++) {
    int ca = std::tolower(static_cast<unsigned char>(*a));
    int cb = std::tolower(static_cast<unsigned char>(*b));
    // Bytes compare as signed char, so on the usual 8-bit char those from 128 up count as negative
    // and sort before ASCII letters, and even before the end of a shorter text.
    if (ca != cb) return static_cast<signed char>(ca) < static_cast<signed char>(cb) ? -1 : 1;
    if (!ca) return 0;
  }
}

int zopAttribIsInheritable(const char* name) { return !name || !inList(name, kLocalNames); }
namespace {
// Pointer attributes that element classes outside the core register.
std::vector<std::string>& registeredPointers() {
  // A function-local static is built on first use, so a class may register its pointers even while
  // other globals are still being initialised.
  static std::vector<std::string> names;
  return names;
}
}  // namespace

void zopAttribAddPointer(const char* name) {
  // Names already known, in whatever case, are not added again, so repeated registration does not
  // lengthen the list.
  if (!name || zopAttribIsPointer(name)) return;
  registeredPointers().push_back(name);
}

int zopAttribIsPointer(const char* name) {
  if (!name) return 0;
  // Three sources count: the fixed list above, the driver's own names, and those registered at run
  // time.
  if (inList(name, kPointerNames) || zopwinPointerAttribute(name)) return 1;
  for (const std::string& entry : registeredPointers())
    if (zopStrCaseCompare(name, entry.c_str()) == 0) return 1;
  return 0;
}

namespace {
// Changes the table without telling the class or driver, for values that are bookkeeping or that
// the caller announces itself, as ZopSetAttributes does.
void tableOnly(Zhandle* element, const char* name, const void* value, int copy) {
  if (!element || !name) return;
  if (value)
    zopTableSet(element->attributes, name, value, copy);
  else
    zopTableRemove(element->attributes, name);
}
}  // namespace

void zopAttribSet(Zhandle* element, const char* name, const void* value) {
  tableOnly(element, name, value, 0);
}

void zopAttribStore(Zhandle* element, const char* name, const char* value) {
  tableOnly(element, name, value, 1);
}

// Looks only at the element's own table, even for a name that would be inherited.
char* zopAttribGetLocal(Zhandle* element, const char* name) {
  if (!element || !name) return nullptr;
  return static_cast<char*>(zopTableGet(element->attributes, name));
}

char* zopAttribGetInherited(Zhandle* element, const char* name) {
  if (!element || !name) return nullptr;
  bool inherit = zopAttribIsInheritable(name);
  // The nearest table holding the name wins. For a local name the step expression yields null, so
  // the loop body runs once, for the element itself.
  for (Zhandle* e = element; e; e = inherit ? e->parent : nullptr)
    if (void* value = zopTableGet(e->attributes, name)) return static_cast<char*>(value);
  return nullptr;
}

void ZopSetAttribute(Zhandle* element, const char* name, const void* value) {
  if (!element || !name) return;
  // The table is updated before the class is notified, so a class method that reads the attribute
  // back already finds the new state.
  tablePut(element, name, value, 0);
  zopMethodSetAttr(element, name, static_cast<const char*>(value));
}

void ZopStoreAttribute(Zhandle* element, const char* name, const char* value) {
  if (!element || !name) return;
  tablePut(element, name, value, 1);
  zopMethodSetAttr(element, name, value);
}

char* ZopGetAttribute(Zhandle* element, const char* name) {
  if (!element || !name) return nullptr;
  // The first non-null answer wins; an empty text counts as an answer and stops the search.
  if (char* value = zopMethodGetAttr(element, name)) return value;
  if (char* value = zopAttribGetInherited(element, name)) return value;
  return zopMethodGetDefaultAttr(element, name);
}

void ZopSetfAttribute(Zhandle* element, const char* name, const char* format, ...) {
  // One buffer serves all calls. Results longer than 32767 characters are cut there, since
  // vsnprintf keeps the last byte for the terminator.
  static char buffer[32768];
  if (!format) return;
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  // A formatting error stores an empty text rather than whatever an earlier call left in the
  // buffer.
  if (n < 0) buffer[0] = '\0';
  ZopStoreAttribute(element, name, buffer);
}

char* ZopGetAttributes(Zhandle* element) {
  constexpr size_t kSize = 10240;
  // Allocated once and reused, so the returned text is valid only until the next call and must not
  // be freed by the caller.
  static char* buffer = nullptr;
  if (!element || !element->attributes) return nullptr;
  if (!buffer) buffer = static_cast<char*>(std::malloc(kSize));
  if (!buffer) return nullptr;
  buffer[0] = '\0';
  size_t used = 0;
  // Collect the names first: the full lookup may run code that iterates this table.
  Ztable* table = element->attributes;
  size_t count = table->entryCount;
  // An empty table still asks for one slot, because malloc(0) may return null and would look like
  // a failure.
  const char** names = static_cast<const char**>(std::malloc((count ? count : 1) * sizeof(char*)));
  if (!names) return buffer;
  size_t n = 0;
  for (void* key = zopTableFirst(table); key && n < count; key = zopTableNext(table))
    names[n++] = static_cast<const char*>(key);
  for (size_t i = 0; i < n; i++) {
    const char* value = ZopGetAttribute(element, names[i]);
    char pointerText[32];
    // Pointer values are not texts, so they are printed as addresses; passing one to "%s" would
    // read arbitrary memory.
    if (zopAttribIsPointer(names[i])) {
      std::snprintf(pointerText, sizeof pointerText, "%p", static_cast<const void*>(value));
      value = pointerText;
    }
    // snprintf returns the length the pair needs without its terminator. With 10230 bytes used, 10
    // remain: a pair of 9 characters fits, one of 10 does not.
    int w = std::snprintf(buffer + used, kSize - used, "%s%s=\"%s\"", used ? "," : "", names[i],
                          value ? value : "");
    if (w < 0 || static_cast<size_t>(w) >= kSize - used) {
      buffer[used] = '\0';  // a pair that does not fit is left out, and so are the rest
      break;
    }
    used += static_cast<size_t>(w);
  }
  std::free(names);
  return buffer;
}

const char* zopReadIntAt(const char* text, int base, int* value) {
  if (!text) return nullptr;
  const char* p = text;
  while (std::isspace(static_cast<unsigned char>(*p))) p++;
  const char* digits = p;
  if (*digits == '+' || *digits == '-') digits++;
  // Requiring a digit here makes "abc" or a lone "-" return null, where strtoll would report 0. In
  // base 0 the "0" of "0x1F" passes the test and strtoll reads 31.
  if (!std::isdigit(static_cast<unsigned char>(*digits))) return nullptr;
  char* end = nullptr;
  errno = 0;
  long long v = std::strtoll(p, &end, base);  // saturates at its own range, well defined
  // "3000000000" therefore reads as 2147483647 instead of wrapping to a negative number.
  if (v > INT_MAX) v = INT_MAX;
  if (v < INT_MIN) v = INT_MIN;
  *value = static_cast<int>(v);
  return end;
}

bool zopReadInt(const char* text, int* value) { return zopReadIntAt(text, 10, value) != nullptr; }

int zopIntOf(const char* text) {
  int n = 0;
  return zopReadInt(text, &n) ? n : 0;
}

int zopReadInts(const char* text, const char* separators, int* values) {
  int got = 0;
  // For "10x20" with separators "x", 10 is read, the "x" matches and ++p steps over it, then 20 is
  // read and the end of separators stops the loop: the result is 2. "10,20" gives 1. Entries of
  // values past the returned count are not set.
  for (const char* p = text; (p = zopReadIntAt(p, 10, &values[got])) != nullptr; ++p) {
    const char separator = separators[got++];
    if (!separator || *p != separator) break;
  }
  return got;
}

int zopBooleanText(const char* text) {
  if (!text) return -1;
  if (zopStrCaseCompare(text, "YES") == 0 || zopStrCaseCompare(text, "ON") == 0) return 1;
  if (zopStrCaseCompare(text, "NO") == 0 || zopStrCaseCompare(text, "OFF") == 0) return 0;
  return -1;
}

int ZopGetInt(Zhandle* element, const char* name) {
  const char* value = ZopGetAttribute(element, name);
  if (!value) return 0;
  int n;
  if (zopReadInt(value, &n)) return n;
  // Text without a leading number yields 1 only for the exact capitals "YES" and "ON", and 0
  // otherwise; zopBooleanText is the variant that ignores case.
  return std::strcmp(value, "YES") == 0 || std::strcmp(value, "ON") == 0;
}

float ZopGetFloat(Zhandle* element, const char* name) {
  const char* value = ZopGetAttribute(element, name);
  float f = 0;
  if (!value || std::sscanf(value, "%f", &f) != 1) return 0;
  return f;
}

int zopAttribGetBoolean(Zhandle* element, const char* name) {
  return zopBooleanText(ZopGetAttribute(element, name));
}

namespace {
// Reads "WIDTHxHEIGHT" with both numbers present and a lower-case x right after the first:
// "100x50" gives 100 and 50, while "100x" and "x50" fail. The outputs are written only on success.
bool readSize(const char* text, int* width, int* height) {
  if (!text) return false;
  char* end;
  long w = std::strtol(text, &end, 10);
  if (end == text || *end != 'x') return false;
  const char* h = end + 1;
  long hv = std::strtol(h, &end, 10);
  if (end == h) return false;
  *width = static_cast<int>(w < INT_MIN ? INT_MIN : w > INT_MAX ? INT_MAX : w);
  *height = static_cast<int>(hv < INT_MIN ? INT_MIN : hv > INT_MAX ? INT_MAX : hv);
  return true;
}
}  // namespace

int zopAttribGetSizeHeight(Zhandle* element, const char* name) {
  int w, h;
  // h has a value only when readSize succeeds, so the test must come before its use.
  return readSize(ZopGetAttribute(element, name), &w, &h) ? h : 0;
}

// Takes a bare table rather than an element, so neither inheritance nor class or driver answers
// apply; a missing or non-numeric entry gives 0.
int zopAttribTableGetWidth(Ztable* table) {
  int n = 0;
  return zopReadInt(static_cast<const char*>(zopTableGet(table, "WIDTH")), &n) ? n : 0;
}

int zopAttribTableGetHeight(Ztable* table) {
  int n = 0;
  return zopReadInt(static_cast<const char*>(zopTableGet(table, "HEIGHT")), &n) ? n : 0;
}

const char* zopReadUnsignedAt(const char* p, unsigned* value) {
  if (!p) return nullptr;
  while (std::isspace(static_cast<unsigned char>(*p))) p++;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  if (!std::isdigit(static_cast<unsigned char>(*p))) return nullptr;
  // Unsigned arithmetic wraps by definition, so long digit strings stay well defined, and "-1"
  // becomes 4294967295.
  unsigned v = 0;
  while (std::isdigit(static_cast<unsigned char>(*p))) v = v * 10u + static_cast<unsigned>(*p++ - '0');
  *value = negative ? 0u - v : v;
  return p;
}

// Accepts either three blank-separated numbers or the name of a colour element. On failure it
// returns 0 and leaves the outputs untouched.
int zopParseColor(const char* text, unsigned char* red, unsigned char* green, unsigned char* blue) {
  if (!text) return 0;
  unsigned c[3];
  const char* p = text;
  int got = 0;
  while (got < 3 && (p = zopReadUnsignedAt(p, &c[got]))) got++;
  // Only the low byte of each number is kept: 300 becomes 44 and -1 becomes 255.
  if (got == 3) {
    *red = static_cast<unsigned char>(c[0]);
    *green = static_cast<unsigned char>(c[1]);
    *blue = static_cast<unsigned char>(c[2]);
    return 1;
  }
  // Anything short of three numbers is tried as a name. "255,0,0" lands here too, because the
  // comma after 255 ends the reading.
  Zhandle* color = ZopGetHandle(text);
  // The class name is compared by pointer, which relies on colour elements carrying
  // zopClassName.color itself. The components are then read as attributes named after the primary
  // colours.
  if (!color || color->className != zopClassName.color) return 0;
  *red = static_cast<unsigned char>(ZopGetInt(color, "255 0 0"));
  *green = static_cast<unsigned char>(ZopGetInt(color, "0 255 0"));
  *blue = static_cast<unsigned char>(ZopGetInt(color, "0 0 255"));
  return 1;
}

int zopAttribGetRGB(Zhandle* element, const char* name, unsigned char* red, unsigned char* green,
                    unsigned char* blue) {
  return zopParseColor(ZopGetAttribute(element, name), red, green, blue);
}
