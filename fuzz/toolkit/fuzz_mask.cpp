// Compiles the first line of the input as a mask and matches the rest against it.
#include <cstdlib>
#include <cstring>
#include <string>

#include "zopmask.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
  std::string input(reinterpret_cast<const char*>(data), size);
  size_t cut = input.find('\n');
  std::string pattern = input.substr(0, cut);
  std::string text = cut == std::string::npos ? "" : input.substr(cut + 1);
  ZopTextMaskNode* mask = zopTextMaskCompile(pattern.c_str());
  if (!mask) return 0;
  char completion[ZOP_MASK_COMPLETION_SIZE];
  int result = zopTextMaskMatch(mask, text.c_str(), completion);
  if (result < 0 || result > 2 || std::strlen(completion) >= sizeof completion) std::abort();
  zopTextMaskMatch(mask, text.c_str(), nullptr);
  zopTextMaskFree(mask);
  return 0;
}
