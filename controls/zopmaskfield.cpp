// Input masks on fields: the mask attributes of an element or a matrix cell, the edit-callback
// hooks that test each key against the pattern, the integer and real-number limits, the checks.
#include "zopmaskfield.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "zopattrib.h"
#include "zophandle.h"
#include "zopmaskengine.h"
#include "zoprecords.h"

namespace {

// The edit callbacks as the driver and the script bindings call them.
typedef int (*TextEditCallback)(Zhandle* element, int key, const char* after);
typedef int (*MatrixEditCallback)(Zhandle* matrix, int key, int line, int column, int edit,
                                  const char* after);

constexpr int kKeyBackspace = 8;
constexpr int kKeyDelete = 339;

constexpr char kTextHook[] = "zopmaskACTION";
constexpr char kMatrixHook[] = "zopmaskMATACTION";
constexpr char kMachineName[] = "zopmaskInternalMachine";
constexpr char kOldActionName[] = "zopmaskInternalOldACTION";

constexpr char kIntPattern[] = "/d+";
constexpr char kSignedIntPattern[] = "[+/-]?/d+";
constexpr char kRealPattern[] = "(/d+/.?/d*|/./d+)";
constexpr char kSignedRealPattern[] = "[+/-]?(/d+/.?/d*|/./d+)";

// Machines and replaced callbacks this module stored: a pointer attribute that a script or a
// description file set by hand is never taken for one of them. A machine lives as long as its
// field (replaced ones are freed at once); the registry lives as long as the process.
std::set<const zopMaskMachine*>& ownMachines() {
  static auto* machines = new std::set<const zopMaskMachine*>;
  return *machines;
}
std::set<Zcallback>& keptCallbacks() {
  static auto* callbacks = new std::set<Zcallback>;
  return *callbacks;
}

bool isMatrix(Zhandle* element) {
  const char* type = ZopGetType(element);
  return type && std::strcmp(type, "matrix") == 0;
}
bool isList(Zhandle* element) { return ZopGetType(element) == zopClassName.list; }
// Texts and multilines (ACTION) and lists (EDIT_CB) get their edit callback from the driver with
// the key and the text after it; so may any other built-in class, whose ACTION the driver never
// calls. Refused: buttons, toggles, items and canvases, whose ACTION the driver calls with other
// arguments, and elements of a user class, which may call it with arguments of their own.
bool carriesTextMask(Zhandle* element) {
  if (element->userClass) return false;
  const char* c = element->className;
  return c != zopClassName.button && c != zopClassName.toggle && c != zopClassName.item &&
         c != zopClassName.canvas;
}

// The attribute of the element (line 0) or of one matrix cell.
class MaskAttributes {
 public:
  MaskAttributes(Zhandle* element, int line, int column, bool cell)
      : element_(element), cell_(cell) {
    if (cell) suffix_ = std::to_string(line) + ":" + std::to_string(column);
  }
  std::string name(const char* base) const { return std::string(base) + suffix_; }
  char* get(const char* base) const { return ZopGetAttribute(element_, name(base).c_str()); }
  void store(const char* base, const char* value) const {
    ZopStoreAttribute(element_, name(base).c_str(), value);
  }
  void set(const char* base, const void* value) const {
    ZopSetAttribute(element_, name(base).c_str(), value);
  }
  bool yes(const char* base) const {
    const char* v = get(base);
    return v && std::strcmp(v, "YES") == 0;
  }
  Zhandle* element() const { return element_; }
  bool cell() const { return cell_; }

  // The machine of the current "zopmaskMASK", compiled again when the pattern changed.
  const zopMaskMachine* machine() const {
    const char* mask = get("zopmaskMASK");
    if (!mask) return nullptr;
    const char* kept = get("zopmaskInternalMask");
    auto* current = reinterpret_cast<const zopMaskMachine*>(get(kMachineName));
    if (kept && std::strcmp(kept, mask) == 0 && ownMachines().count(current)) return current;
    zopMaskMachine* fresh = nullptr;
    if (zopMaskCompile(mask, &fresh) != 0) return nullptr;
    std::string pattern = mask;  // the attribute's text may go with the store below
    install(fresh, pattern.c_str());
    return fresh;
  }
  void install(zopMaskMachine* fresh, const char* pattern) const {
    auto* old = reinterpret_cast<const zopMaskMachine*>(get(kMachineName));
    ownMachines().insert(fresh);
    set(kMachineName, fresh);
    store("zopmaskInternalMask", pattern);
    if (old != fresh && ownMachines().erase(old)) std::free(const_cast<zopMaskMachine*>(old));
  }

 private:
  Zhandle* element_;
  bool cell_;
  std::string suffix_;
};

// Takes over the edit callback of the element (the matrix keeps its own in
// "ZOP_MATRIX_APP_ACTION"), keeping the application's function once.
void hook(Zhandle* element, bool matrix) {
  const char* attribute = matrix ? "ZOP_MATRIX_APP_ACTION" : isList(element) ? "EDIT_CB" : "ACTION";
  const char* hookName = matrix ? kMatrixHook : kTextHook;
  const char* current = ZopGetAttribute(element, attribute);
  if (current) {
    Zcallback function = ZopGetFunction(current);
    if (function && function != ZopGetFunction(hookName)) {
      keptCallbacks().insert(function);
      ZopSetAttribute(element, kOldActionName, reinterpret_cast<const void*>(function));
    }
  }
  ZopSetAttribute(element, matrix ? "ACTION" : attribute, hookName);
}

int setMask(Zhandle* element, const char* pattern, int autofill, int caseInsensitive, int line,
            int column, bool matrix) {
  if (!element || !pattern) return 0;
  if (matrix ? !isMatrix(element) : !carriesTextMask(element)) return 0;
  zopMaskMachine* m = nullptr;
  if (zopMaskCompile(pattern, &m) != 0) return 0;
  std::string text = pattern;  // the pattern may be the attribute about to be replaced
  hook(element, matrix);
  MaskAttributes a(element, line, column, matrix);
  a.install(m, text.c_str());
  a.store("zopmaskMASK", text.c_str());
  a.set("zopmaskTYPE", nullptr);
  a.set("zopmaskAUTOFILL", autofill ? "YES" : nullptr);
  a.set("zopmaskCASE", caseInsensitive ? "YES" : nullptr);
  return 1;
}

int setInt(Zhandle* element, int autofill, int min, int max, int line, int column, bool matrix) {
  if (!setMask(element, min < 0 ? kSignedIntPattern : kIntPattern, autofill, 0, line, column,
               matrix))
    return 0;
  MaskAttributes a(element, line, column, matrix);
  a.store("zopmaskMIN", std::to_string(min).c_str());
  a.store("zopmaskMAX", std::to_string(max).c_str());
  a.set("zopmaskTYPE", "I");
  return 1;
}

int setFloat(Zhandle* element, int autofill, float min, float max, int line, int column,
             bool matrix) {
  if (!setMask(element, min < 0 ? kSignedRealPattern : kRealPattern, autofill, 0, line, column,
               matrix))
    return 0;
  MaskAttributes a(element, line, column, matrix);
  char number[64];
  std::snprintf(number, sizeof number, "%f", static_cast<double>(min));
  a.store("zopmaskMIN", number);
  std::snprintf(number, sizeof number, "%f", static_cast<double>(max));
  a.store("zopmaskMAX", number);
  a.set("zopmaskTYPE", "F");
  return 1;
}

// strtof's value of a long plain decimal ([space][sign]digits[.digits] with more than kLong
// digits, then no exponent) from its first kKept significant digits: the text lies between them
// and them raised by one in the last, and when both read as the same float so does the text,
// since strtof rounds correctly. False (nothing read) for any other text, a shorter one, or one
// that close to halfway between two floats.
bool readLongDecimal(const char* text, float* out) {
  constexpr std::size_t kKept = 40;
  constexpr std::size_t kLong = 256;  // shorter texts are quicker read whole
  constexpr char kDigits[] = "0123456789";
  const char* point = std::localeconv()->decimal_point;
  if (!point || std::strcmp(point, ".") != 0) return false;  // strtof reads another point
  const char* p = text;
  while (std::isspace(static_cast<unsigned char>(*p))) ++p;
  std::string sign;
  if (*p == '+' || *p == '-') sign = *p++;
  const char* whole = p;
  const std::size_t wholeDigits = std::strspn(whole, kDigits);
  p += wholeDigits;
  const bool pointed = *p == '.';
  const char* fraction = pointed ? ++p : p;
  const std::size_t fractionDigits = pointed ? std::strspn(fraction, kDigits) : 0;
  p += fractionDigits;
  if (wholeDigits + fractionDigits <= kLong || *p == 'e' || *p == 'E') return false;
  // The first kKept significant digits, and the power of ten of the first.
  std::size_t zeros = std::strspn(whole, "0");
  const char* first = whole + zeros;
  if (zeros >= wholeDigits) {
    zeros = wholeDigits + std::strspn(fraction, "0");
    first = fraction + (zeros - wholeDigits);
  }
  if (wholeDigits + fractionDigits - zeros <= kKept) return false;  // short enough for strtof
  std::string kept;
  for (const char* d = first; kept.size() < kKept; ++d)
    if (*d != '.') kept += *d;
  const long exponent = static_cast<long>(wholeDigits) - static_cast<long>(zeros);
  std::string raised = kept;
  std::size_t i = raised.size();
  while (i > 0 && raised[i - 1] == '9') raised[--i] = '0';
  long raisedExponent = exponent;
  if (i == 0) {
    raised.insert(raised.begin(), '1');
    ++raisedExponent;
  } else {
    ++raised[i - 1];
  }
  const std::string low = sign + "0." + kept + "e" + std::to_string(exponent);
  const std::string high = sign + "0." + raised + "e" + std::to_string(raisedExponent);
  const float a = std::strtof(low.c_str(), nullptr);
  const float b = std::strtof(high.c_str(), nullptr);
  if (!(a == b) || std::signbit(a) != std::signbit(b)) return false;
  *out = a;
  return true;
}

// The number a text reads as, as "%d" and "%f" read it: 0 when nothing reads. An integer
// saturates at the ends of int, so the digits after the eleventh significant one change
// nothing and are not read: a key typed into a long number does not walk all of it.
int readInt(const char* text) {
  const char* p = text;
  while (std::isspace(static_cast<unsigned char>(*p))) ++p;
  const bool negative = *p == '-';
  if (*p == '+' || *p == '-') ++p;
  if (!std::isdigit(static_cast<unsigned char>(*p))) return 0;
  while (*p == '0') ++p;
  long long v = 0;
  for (int n = 0; n < 11 && std::isdigit(static_cast<unsigned char>(*p)); ++n, ++p)
    v = v * 10 + (*p - '0');
  if (negative) v = -v;
  return static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX));
}
float readFloat(const char* text) {
  if (float f = 0; readLongDecimal(text, &f)) return f;
  char* end = nullptr;
  float f = std::strtof(text, &end);
  return end == text ? 0.0f : f;
}

bool withinLimits(const MaskAttributes& a, const char* text) {
  const char* type = a.get("zopmaskTYPE");
  if (!type) return true;
  if (type[0] == 'F') {
    float v = readFloat(text);
    return !(v < ZopGetFloat(a.element(), a.name("zopmaskMIN").c_str()) ||
             v > ZopGetFloat(a.element(), a.name("zopmaskMAX").c_str()));
  }
  if (type[0] == 'I') {
    int v = readInt(text);
    return v >= ZopGetInt(a.element(), a.name("zopmaskMIN").c_str()) &&
           v <= ZopGetInt(a.element(), a.name("zopmaskMAX").c_str());
  }
  return true;
}

struct KeyResult {
  int answer;
  std::size_t autofillAt;  // the buffer's length after the last forced text, 0 for none
  bool whole;              // the text after the key matches whole
};

int matchWithFill(const std::string& text, const zopMaskMachine* m, bool autofill, bool caseless,
                  std::string& fill) {
  char buffer[ZOP_MASK_AUTOFILL_SIZE] = "";
  int r = zopMaskMatch(text.c_str(), m, 0, nullptr, nullptr, autofill ? buffer : nullptr,
                       sizeof buffer, caseless);
  fill = autofill ? buffer : "";
  return r;
}

KeyResult checkKey(const MaskAttributes& a, int key, std::string& buffer, int edit) {
  KeyResult result{ZOP_DEFAULT, 0, false};
  const zopMaskMachine* m = a.machine();
  if (!m) return result;
  bool autofill = a.yes("zopmaskAUTOFILL");
  bool caseless = a.yes("zopmaskCASE");
  std::size_t p = 0;
  std::string oldValue;
  if (edit) {
    if (const char* v = ZopGetAttribute(a.element(), "VALUE")) oldValue = v;
  }
  std::size_t oldLength = oldValue.size();
  std::size_t newLength = buffer.size();
  if ((key == kKeyBackspace && p == oldLength) || (key == kKeyDelete && p + 1 == oldLength))
    autofill = false;

  std::string fill;
  int r = matchWithFill(buffer, m, autofill, caseless, fill);
  if (r == ZOP_MASK_INCOMPLETE || (r >= 0 && static_cast<std::size_t>(r) == newLength)) {
    result.whole = r != ZOP_MASK_INCOMPLETE;
    if (autofill && !fill.empty()) {
      buffer += fill;
      result.autofillAt = buffer.size();
    }
    return result;
  }
  if (!autofill || p == oldLength) {
    result.answer = ZOP_IGNORE;
    return result;
  }

  // Fill in the middle: the inserted text, the forced characters after it, then the old tail.
  int s1 = 0, s2 = 0;
  if (const char* selection = ZopGetAttribute(a.element(), "SELECTION")) {
    if (std::sscanf(selection, "%d:%d", &s1, &s2) != 2) s1 = s2 = 0;
  }
  if (s1 != s2) p = s2 - 1 < 0 ? 0 : std::min<std::size_t>(s2 - 1, oldLength);
  std::string tail = oldValue.substr(p);
  long keep = static_cast<long>(newLength) - static_cast<long>(oldLength - p);
  result.answer = ZOP_IGNORE;
  if (keep < 0) return result;
  buffer.resize(static_cast<std::size_t>(keep));
  r = matchWithFill(buffer, m, true, caseless, fill);
  if (!(r == ZOP_MASK_INCOMPLETE || r == static_cast<int>(buffer.size())) || fill.empty())
    return result;
  buffer += fill;
  result.autofillAt = buffer.size();
  buffer += tail;
  r = matchWithFill(buffer, m, true, caseless, fill);
  if (!(r == ZOP_MASK_INCOMPLETE || r == static_cast<int>(buffer.size()))) return result;
  result.whole = r != ZOP_MASK_INCOMPLETE;
  if (!fill.empty()) {
    buffer += fill;
    result.autofillAt = buffer.size();
  }
  result.answer = ZOP_DEFAULT;
  return result;
}

// The common handler of both hooks; line 0 stands for the element itself.
int onKey(Zhandle* element, int key, const char* after, int line, int column, int edit,
          bool matrix) {
  if (!after) return ZOP_DEFAULT;
  MaskAttributes a(element, line, column, matrix);
  std::string buffer = after;
  const char* type = a.get("zopmaskTYPE");
  char kind = type ? type[0] : 0;
  KeyResult k = checkKey(a, key, buffer, edit);
  int answer = k.answer;
  if (answer == ZOP_DEFAULT && (kind == 'I' || kind == 'F')) {
    if (!withinLimits(a, buffer.c_str())) answer = ZOP_IGNORE;
  } else if (answer == ZOP_DEFAULT && k.autofillAt != 0) {
    ZopStoreAttribute(element, "VALUE", buffer.c_str());
    ZopStoreAttribute(element, "CARET", std::to_string(k.autofillAt + 1).c_str());
  }
  if (answer != ZOP_DEFAULT) return answer;

  auto kept = reinterpret_cast<Zcallback>(ZopGetAttribute(element, kOldActionName));
  if (kept && keptCallbacks().count(kept)) {
    if (matrix)
      answer = zopCallbackCast<MatrixEditCallback>(kept)(element, key, line, column, edit,
                                                          buffer.c_str());
    else
      answer = zopCallbackCast<TextEditCallback>(kept)(element, key, buffer.c_str());
  }
  if (answer == ZOP_DEFAULT && k.whole) {
    if (const char* name = ZopGetAttribute(element, "zopmaskMATCH_CB"))
      if (Zcallback matched = ZopGetFunction(name)) matched(element);
  }
  return answer;
}

int textHook(Zhandle* element, int key, const char* after) {
  if (!element || !carriesTextMask(element)) return ZOP_DEFAULT;
  return onKey(element, key, after, 0, 0, 1, false);
}

int matrixHook(Zhandle* matrix, int key, int line, int column, int edit, const char* after) {
  if (!matrix || !isMatrix(matrix)) return ZOP_DEFAULT;
  return onKey(matrix, key, after, line, column, edit, true);
}

int check(const MaskAttributes& a, const char* text) {
  const zopMaskMachine* m = a.machine();
  if (!m || !text) return 1;
  int r = zopMaskMatch(text, m, 0, nullptr, nullptr, nullptr, 0, a.yes("zopmaskCASE"));
  if (r < 0 || static_cast<std::size_t>(r) != std::strlen(text)) return 0;
  return withinLimits(a, text) ? 1 : 0;
}

char* cellText(Zhandle* matrix, int line, int column) {
  return ZopGetAttribute(matrix, (std::to_string(line) + ":" + std::to_string(column)).c_str());
}

int checkElement(Zhandle* element, char** text) {
  char* value = element ? ZopGetAttribute(element, "VALUE") : nullptr;
  if (text) *text = value;
  if (!element) return 1;
  return check(MaskAttributes(element, 0, 0, false), value);
}

int checkCell(Zhandle* matrix, int line, int column, char** text) {
  char* value = matrix ? cellText(matrix, line, column) : nullptr;
  if (text) *text = value;
  if (!matrix) return 1;
  return check(MaskAttributes(matrix, line, column, true), value);
}

// The numeric getters: 1 and the number when the text is not empty and satisfies the mask.
template <typename Number>
int numberOf(int ok, const char* text, Number* value, Number (*read)(const char*)) {
  bool good = ok && text && text[0];
  if (value) *value = good ? read(text) : Number(0);
  return good ? 1 : 0;
}
double readDouble(const char* text) {
  char* end = nullptr;
  double d = std::strtod(text, &end);
  return end == text ? 0.0 : d;
}

}  // namespace

void zopMaskOpen() {
  zopAttribAddPointer(kMachineName);
  zopAttribAddPointer(kOldActionName);
  ZopSetFunction(kTextHook, zopCallbackCast<Zcallback>(textHook));
  ZopSetFunction(kMatrixHook, zopCallbackCast<Zcallback>(matrixHook));
}

int ZopMaskSet(Zhandle* element, const char* pattern, int autofill, int caseInsensitive) {
  return setMask(element, pattern, autofill, caseInsensitive, 0, 0, false);
}
int ZopMaskMatSet(Zhandle* matrix, const char* pattern, int autofill, int caseInsensitive,
                  int line, int column) {
  return setMask(matrix, pattern, autofill, caseInsensitive, line, column, true);
}
int ZopMaskSetInt(Zhandle* element, int autofill, int min, int max) {
  return setInt(element, autofill, min, max, 0, 0, false);
}
int ZopMaskMatSetInt(Zhandle* matrix, int autofill, int min, int max, int line, int column) {
  return setInt(matrix, autofill, min, max, line, column, true);
}
int ZopMaskSetFloat(Zhandle* element, int autofill, float min, float max) {
  return setFloat(element, autofill, min, max, 0, 0, false);
}
int ZopMaskMatSetFloat(Zhandle* matrix, int autofill, float min, float max, int line,
                       int column) {
  return setFloat(matrix, autofill, min, max, line, column, true);
}

int ZopMaskCheck(Zhandle* element) { return checkElement(element, nullptr); }
int ZopMaskMatCheck(Zhandle* matrix, int line, int column) {
  return checkCell(matrix, line, column, nullptr);
}
int ZopMaskGet(Zhandle* element, char** value) { return checkElement(element, value); }
int ZopMaskMatGet(Zhandle* matrix, char** value, int line, int column) {
  return checkCell(matrix, line, column, value);
}

int ZopMaskGetInt(Zhandle* element, int* value) {
  char* text;
  int ok = checkElement(element, &text);
  return numberOf(ok, text, value, readInt);
}
int ZopMaskGetFloat(Zhandle* element, float* value) {
  char* text;
  int ok = checkElement(element, &text);
  return numberOf(ok, text, value, readFloat);
}
int ZopMaskGetDouble(Zhandle* element, double* value) {
  char* text;
  int ok = checkElement(element, &text);
  return numberOf(ok, text, value, readDouble);
}
int ZopMaskMatGetInt(Zhandle* matrix, int* value, int line, int column) {
  char* text;
  int ok = checkCell(matrix, line, column, &text);
  return numberOf(ok, text, value, readInt);
}
int ZopMaskMatGetFloat(Zhandle* matrix, float* value, int line, int column) {
  char* text;
  int ok = checkCell(matrix, line, column, &text);
  return numberOf(ok, text, value, readFloat);
}
int ZopMaskMatGetDouble(Zhandle* matrix, double* value, int line, int column) {
  char* text;
  int ok = checkCell(matrix, line, column, &text);
  return numberOf(ok, text, value, readDouble);
}
