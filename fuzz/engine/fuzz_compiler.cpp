// Fuzzes the compiler: any text compiles or fails with a message; what compiles dumps to a
// chunk that loads back, and runs within a budget without faults.
#include <cstdint>
#include <string>

#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string src(reinterpret_cast<const char *>(data), size);
  if (!src.empty() && src[0] == '\x1b') src[0] = ' ';  // stay on the source path
  kuv_State *L = kuv_openstate();
  if (!L) return 0;
  int status = kuvfuzz::load(L, src);
  if (status == 0) {
    kuv_pushcopy(L, -1);
    kuvfuzz::checkroundtrip(L);
    kuvfuzz::run(L);
  } else if (status != KUV_STATUS_SYNTAX && status != KUV_STATUS_RUNTIME &&
             status != KUV_STATUS_MEMORY) {
    __builtin_trap();
  }
  kuv_closestate(L);
  return 0;
}
