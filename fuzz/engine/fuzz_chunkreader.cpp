// Fuzzes the precompiled-chunk reader and the code verifier: any bytes load or are refused with
// a message, and whatever is accepted round-trips and runs within a budget without faults.
#include <cstdint>
#include <string>

#include "fuzz_support.h"

namespace {

// The fixed chunk header, put in front of inputs that do not carry one so that mutations
// reach the function records.
const std::string kHeader("\x1bKuv\x50\x01\x04\x04\x04\x06\x08\x09\x09\x08"
                          "\xb6\x09\x93\x68\xe7\xf5\x7d\x41",
                          22);

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string chunk(reinterpret_cast<const char *>(data), size);
  if (chunk.empty() || chunk[0] != '\x1b') chunk = kHeader + chunk;
  kuvfuzz::exercise(chunk, false);
  return 0;
}
