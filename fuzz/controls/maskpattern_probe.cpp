// Reads lines "pattern<TAB>text" and prints the pattern engine's match result for each, for the
// differential run against other regular-expression engines (maskpattern_diff.py).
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
    zopMaskMachine* m = nullptr;
    int rc = zopMaskCompile(pattern.c_str(), &m);
    if (rc != 0) {
      std::printf("E%d\n", rc);
      continue;
    }
    std::printf("%d\n", zopMaskMatch(text.c_str(), m, 0, nullptr, nullptr, nullptr, 0, 0));
    std::free(m);
  }
}
