// Compiles the first line of the input as a mask pattern and matches the rest against it: the
// state-list matcher with autofill and case folding (its table against its plain walk), the
// capture matcher, and the searches.
#include <cstdlib>
#include <cstring>
#include <string>

#include "zopmaskengine.h"
#include "zopmaskint.h"

namespace {

void check(int result, const std::string& text, int start) {
  if (result == ZOP_MASK_NOMATCH || result == ZOP_MASK_INCOMPLETE) return;
  if (result < 0 || result > static_cast<int>(text.size()) - start) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
  std::string input(reinterpret_cast<const char*>(data), size);
  size_t cut = input.find('\n');
  std::string pattern = input.substr(0, cut);
  std::string text = cut == std::string::npos ? "" : input.substr(cut + 1);
  pattern = pattern.c_str();  // the engine reads zero-terminated texts
  text = text.c_str();
  zopMaskMachine* m = nullptr;
  int rc = zopMaskCompile(pattern.c_str(), &m);
  if (rc != 0) {
    if (m || (rc != ZOP_MASK_SYNTAX && rc != ZOP_MASK_NOMEMORY)) std::abort();
    return 0;
  }
  char fill[16], walkFill[16];
  for (int caseless = 0; caseless < 2; ++caseless) {
    std::memset(fill, 1, sizeof fill);
    std::memset(walkFill, 1, sizeof walkFill);
    int r = zopMaskMatch(text.c_str(), m, 0, zopMaskRecordCapture, nullptr, fill, sizeof fill,
                         caseless);
    check(r, text, 0);
    if (std::strlen(fill) >= sizeof fill) std::abort();
    // The table matcher answers as the state walk does, to the last byte of the autofill.
    int walked = zopMaskMatchWalk(text.c_str(), m, 0, zopMaskRecordCapture, nullptr, walkFill,
                                  sizeof walkFill, caseless);
    if (walked != r || std::memcmp(fill, walkFill, sizeof fill) != 0) std::abort();
  }
  if (!text.empty()) check(zopMaskMatch(text.c_str(), m, 1, nullptr, nullptr, nullptr, 0, 0), text, 1);
  std::free(m);
  int pos;
  zopMaskSearch(&pos, text.c_str(), ("%" + pattern).c_str(), 0, nullptr, nullptr, nullptr, 0, 0);
  zopMaskSearch(&pos, text.c_str(), pattern.c_str(), 0, nullptr, nullptr, fill, sizeof fill, 0);
  while (zopMaskNextCapture(nullptr, nullptr, nullptr)) {
  }
  zopMaskClearCaptures();
  return 0;
}
