// Reads lines "pattern<TAB>text", or "pattern<TAB>text<TAB>i" to match without regard to case,
// and prints the pattern engine's match result for each and its
// autofill text in hexadecimal ("-" for none), for the differential run against other
// regular-expression engines (maskpattern_diff.py).
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "zopmaskengine.h"

int main() {
  std::string line;
  while (std::getline(std::cin, line)) {
    std::size_t tab = line.find('\t');
    std::string pattern = line.substr(0, tab);
    std::string text = tab == std::string::npos ? "" : line.substr(tab + 1);
    std::size_t flag = text.find('\t');
    int caseless = flag != std::string::npos && text.substr(flag + 1) == "i";
    text = text.substr(0, flag);
    zopMaskMachine* m = nullptr;
    int rc = zopMaskCompile(pattern.c_str(), &m);
    if (rc != 0) {
      std::printf("E%d\n", rc);
      continue;
    }
    char fill[ZOP_MASK_AUTOFILL_SIZE];
    int r = zopMaskMatch(text.c_str(), m, 0, nullptr, nullptr, fill, sizeof fill, caseless);
    std::printf("%d ", r);
    for (const char* c = fill; *c; ++c) std::printf("%02x", static_cast<unsigned char>(*c));
    std::printf("%s\n", fill[0] ? "" : "-");
    std::free(m);
  }
}
