// Types into a masked text or list edit field on the test surface: the first byte picks the
// field and the mask's kind and flags, the first line is the pattern, and the bytes after it are
// keys, caret and selection moves, pastes and attributes set by hand. After every key or paste
// that changed the text, the text must still be one the mask lets stand: a whole match or a
// beginning of one.
#include <win32/testing.h>
#include <win32/testing_controls.h>
#include <win32/user.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "win/zopwin.h"
#include "win/zopwinattr.h"
#include "zop.h"
#include "zopcontrols.h"
#include "zophandle.h"
#include "zopmaskengine.h"
#include "zopmaskfield.h"

namespace {

// Patterns for inputs whose own line does not compile, and for "zopmaskMASK" set by hand.
const char* const kPatterns[] = {"/d/d-/d/d",       "[+/-]?/d+",   "(/d/d-/d/d-/d/d/d/d )+",
                                 "abc|abd",         "/l+(/s/l+)*", "x/d?y",
                                 "(ab|cd)+/./d*",   "[^a-c]+z?",   "{/d+}-{/w*}"};
const char* const kTypes[] = {nullptr, "I", "F", "x"};
const int kSpecialKeys[] = {VK_BACK, VK_DELETE, VK_LEFT, VK_RIGHT, VK_HOME, VK_END};

std::string windowText(HWND w) {
  int n = GetWindowTextLengthA(w);
  std::string s(static_cast<std::size_t>(n > 0 ? n : 0) + 1, '\0');
  s.resize(static_cast<std::size_t>(GetWindowTextA(w, s.data(), n + 1)));
  return s;
}

// Whether the mask the field carries now lets the text stand (no mask lets anything stand).
bool letsStand(Zhandle* field, const std::string& text) {
  const char* pattern = ZopGetAttribute(field, "zopmaskMASK");
  zopMaskMachine* m = nullptr;
  if (!pattern || zopMaskCompile(pattern, &m) != 0) return true;
  const char* flag = ZopGetAttribute(field, "zopmaskCASE");
  int caseless = flag && std::strcmp(flag, "YES") == 0;
  int r = zopMaskMatch(text.c_str(), m, 0, nullptr, nullptr, nullptr, 0, caseless);
  std::free(m);
  return r == ZOP_MASK_INCOMPLETE || r == static_cast<int>(text.size());
}

struct Input {
  const unsigned char* data;
  std::size_t size, at = 0;
  bool more() const { return at < size; }
  unsigned char next() { return at < size ? data[at++] : 0; }
  std::string bytes(std::size_t n) {
    std::string s;
    while (n-- > 0 && more()) {
      unsigned char c = next();
      s += static_cast<char>(c ? c : ' ');
    }
    return s;
  }
};

void setMask(Zhandle* field, unsigned char flags, const std::string& pattern, Input& in) {
  int autofill = flags & 2, caseless = flags & 4;
  int lo = static_cast<signed char>(in.next()), hi = static_cast<signed char>(in.next());
  switch ((flags >> 3) & 3) {
    case 1: ZopMaskSetInt(field, autofill, lo * 8, hi * 8); break;
    case 2: ZopMaskSetFloat(field, autofill, lo / 4.0f, hi / 4.0f); break;
    default:
      if (!ZopMaskSet(field, pattern.c_str(), autofill, caseless))
        ZopMaskSet(field, kPatterns[in.next() % std::size(kPatterns)], autofill, caseless);
  }
}

// Attributes a script could set on the field by hand.
void setByHand(Zhandle* field, Input& in) {
  unsigned char c = in.next();
  switch (c % 4) {
    case 0: ZopStoreAttribute(field, "zopmaskMASK", kPatterns[c / 4 % std::size(kPatterns)]); break;
    case 1: ZopSetAttribute(field, "zopmaskTYPE", kTypes[c / 4 % 4]); break;
    case 2:
      ZopStoreAttribute(field, c & 4 ? "zopmaskMIN" : "zopmaskMAX", in.bytes(in.next() % 8).c_str());
      break;
    default: ZopSetAttribute(field, "zopmaskAUTOFILL", c & 4 ? "YES" : nullptr); break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
  if (size < 1) return 0;
  plat_test_reset();
  plat_test_set_failure_handler([](const std::string&) { std::abort(); });
  if (ZopOpen() != 0) return 0;
  ZopControlsOpen();
  std::string input(reinterpret_cast<const char*>(data + 1), size - 1);
  std::size_t cut = input.find('\n');
  std::string pattern = input.substr(0, cut).c_str();
  Input in{data, size, cut == std::string::npos ? size : cut + 2};
  unsigned char flags = data[0];

  bool list = flags & 1;
  Zhandle* field = list ? ZopList(nullptr) : ZopText(nullptr);
  if (list) ZopSetAttribute(field, "EDITBOX", "YES");
  setMask(field, flags, pattern, in);
  Zhandle* dialog = ZopDialog(field);
  ZopMap(dialog);
  ZopShowXY(dialog, 10, 10);
  ZopSetFocus(field);
  plat_test_pump();
  HWND w = zopwinEditWindow(field);
  for (int op = 0; op < 200 && in.more() && w && IsWindow(w); ++op) {
    std::string before = windowText(w);
    bool typed = true;
    unsigned char c = in.next();
    switch (c % 8) {
      case 0: case 1: case 2: case 3: {
        char key[2] = {static_cast<char>(32 + in.next() % 95), 0};
        plat_test_type(key);
        break;
      }
      case 4:
        if (c & 8) plat_test_key_down(VK_SHIFT);
        plat_test_key(kSpecialKeys[c / 16 % std::size(kSpecialKeys)]);
        if (c & 8) plat_test_key_up(VK_SHIFT);
        break;
      case 5:
        plat_test_set_clipboard_text(in.bytes(in.next() % 48).c_str());
        plat_test_key_down(VK_CONTROL);
        plat_test_key('V');
        plat_test_key_up(VK_CONTROL);
        break;
      case 6: {
        int a = in.next() % 64, b = in.next() % 64;
        SendMessageA(w, EM_SETSEL, static_cast<WPARAM>(a), b);
        typed = false;
        break;
      }
      default:
        if (c & 8) ZopStoreAttribute(field, "VALUE", in.bytes(in.next() % 32).c_str());
        else setByHand(field, in);
        typed = false;
        break;
    }
    plat_test_pump();
    std::string after = windowText(w);
    if (typed && after != before && !letsStand(field, after)) std::abort();
    ZopMaskCheck(field);
  }
  ZopDestroy(dialog);
  ZopControlsClose();
  ZopClose();
  plat_test_reset();
  return 0;
}
