// Any bytes opened by probing every registered format, then read as a whole.
#include "fuzz_imagefile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  qzfuzz::readBytes(data, size - 1, nullptr, data[size - 1]);
  return 0;
}
