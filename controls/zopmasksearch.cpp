// The pattern engine's search over a text, with a cache of the last pattern's machine, and the
// capture list that searches and capture reports fill.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "zopmaskengine.h"
#include "zopmaskint.h"

namespace {

struct CaptureRecord {
  unsigned char id;
  int start;
  int length;
};

std::vector<CaptureRecord> gCaptures;
std::size_t gCaptureRead = 0;

// The last searched pattern shorter than this many characters keeps its machine.
constexpr std::size_t kCachedPatternLimit = 200;

struct SearchCache {
  std::string pattern;
  std::string specials;  // the special characters it was compiled with
  zopMaskMachine* machine = nullptr;
};
SearchCache gCache;
std::vector<zopMaskMachine*> gActive;  // machines of the searches running, outermost first

// Steps of the capture matcher that one outermost search may take over all its positions.
constexpr long kSearchStepBudget = 1L << 22;
long gSearchSteps = -1;

bool inUse(const zopMaskMachine* m) {
  return std::find(gActive.begin(), gActive.end(), m) != gActive.end();
}

void dropCache() {
  zopMaskMachine* old = gCache.machine;
  gCache.machine = nullptr;
  gCache.pattern.clear();
  if (old && !inUse(old)) std::free(old);
}

}  // namespace

long& zopMaskSearchSteps() { return gSearchSteps; }

int zopMaskRecordCapture(unsigned char id, int start, int end, const char*, void*) {
  try {
    gCaptures.push_back({id, start, end - start + 1});
  } catch (const std::bad_alloc&) {
    // the record is dropped; the match itself stands
  }
  return 0;
}

int zopMaskNextCapture(unsigned char* id, int* start, int* length) {
  if (gCaptureRead >= gCaptures.size()) return 0;
  const CaptureRecord& r = gCaptures[gCaptureRead++];
  if (id) *id = r.id;
  if (start) *start = r.start;
  if (length) *length = r.length;
  return 1;
}

void zopMaskClearCaptures() {
  gCaptures.clear();
  gCaptureRead = 0;
}

int zopMaskSearch(int* position, const char* text, const char* pattern, int start,
                  zopMaskCaptureFunc capture, void* data, char* autofill,
                  std::size_t autofillSize, int caseInsensitive) {
  if (position) *position = start;
  if (!pattern) return ZOP_MASK_SYNTAX;
  if (!text || start < 0) return ZOP_MASK_NOMATCH;
  bool nested = !gActive.empty();
  char mode = pattern[0];
  bool prefixed = mode == '%' || mode == '@';
  const char* specials = zopMaskSpecialChars();

  zopMaskMachine* m = nullptr;
  if (gCache.machine && gCache.pattern == pattern && gCache.specials == specials) {
    m = gCache.machine;
  } else {
    int rc = zopMaskCompile(prefixed ? pattern + 1 : pattern, &m);
    if (rc != 0) return rc;
    if (std::strlen(pattern) < kCachedPatternLimit) {
      dropCache();
      gCache.machine = m;
      gCache.pattern = pattern;
      gCache.specials = specials;
    }
  }
  gActive.push_back(m);
  if (!nested) gSearchSteps = kSearchStepBudget;

  bool captures = m[0].ch == 'd';
  int length = static_cast<int>(std::strlen(text));
  int result = ZOP_MASK_NOMATCH;
  int found = start;
  auto matchAt = [&](int p) {
    return zopMaskMatch(text, m, p, capture, data, autofill, autofillSize, caseInsensitive);
  };
  if (mode == '@') {
    result = start <= length ? matchAt(start) : ZOP_MASK_NOMATCH;
  } else if (mode == '%') {
    for (int p = start; p < length;) {
      int r = matchAt(p);
      if (r < 0) {  // no match, or one the text cuts short: move on, never back
        ++p;
        continue;
      }
      if (result < 0) {
        result = r;
        found = p;
      }
      if (!captures) zopMaskRecordCapture(0, p, p + r - 1, text, nullptr);
      p += r + 1;
    }
  } else {
    for (int p = start; p <= length; ++p) {
      int r = matchAt(p);
      if (r < 0) continue;  // a match the text cuts short is no match found
      result = r;
      found = p;
      if (!captures) zopMaskRecordCapture(0, p, p + r - 1, text, nullptr);
      break;
    }
  }
  if (position) *position = result == ZOP_MASK_NOMATCH ? start : found;

  gActive.pop_back();
  if (!nested) gSearchSteps = -1;
  if (nested) {  // a search inside another one leaves no cache behind
    zopMaskMachine* old = gCache.machine;
    gCache.machine = nullptr;
    gCache.pattern.clear();
    if (old && old != m && !inUse(old)) std::free(old);
  }
  if (m != gCache.machine && !inUse(m)) std::free(m);
  return result;
}
