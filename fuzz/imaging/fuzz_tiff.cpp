// Any bytes read as a TIFF file: every image, with the layouts and the conversion to a bitmap
// chosen by the input's last byte.
#include "fuzz_imagefile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  qzfuzz::readBytes(data, size - 1, "TIFF", data[size - 1]);
  return 0;
}
