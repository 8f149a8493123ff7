// Fuzzes the compiler: any text compiles or fails with a message; what compiles dumps to a
// chunk that loads back, and runs within a budget without faults.
#include <cstdint>
#include <string>

#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string src(reinterpret_cast<const char *>(data), size);
  if (!src.empty() && src[0] == '\x1b') src[0] = ' ';  // stay on the source path
  kuvfuzz::exercise(src, true);
  return 0;
}
