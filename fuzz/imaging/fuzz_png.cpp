// Any bytes read as a PNG file: every image, with the layouts and the conversion to a bitmap
// chosen by the input's last byte. The chunks' CRCs are made right first (unless the choice
// keeps them), so that mutated inputs reach the decoder instead of dying at the checksum.
#include <zlib.h>

#include <vector>

#include "fuzz_imagefile.h"

namespace {
void fixCrcs(std::vector<uint8_t>& bytes) {
  size_t at = 8;  // after the signature
  while (at + 12 <= bytes.size()) {
    const uint32_t length = uint32_t(bytes[at]) << 24 | uint32_t(bytes[at + 1]) << 16 |
                            uint32_t(bytes[at + 2]) << 8 | bytes[at + 3];
    if (length > bytes.size() - at - 12) break;
    const uLong crc = crc32(0L, bytes.data() + at + 4, static_cast<uInt>(length + 4));
    uint8_t* out = bytes.data() + at + 8 + length;
    out[0] = uint8_t(crc >> 24), out[1] = uint8_t(crc >> 16), out[2] = uint8_t(crc >> 8),
    out[3] = uint8_t(crc);
    at += 12 + length;
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t choice = data[size - 1];
  std::vector<uint8_t> bytes(data, data + size - 1);
  if (!(choice & 0x80)) fixCrcs(bytes);
  qzfuzz::readBytes(bytes.data(), bytes.size(), "PNG", choice);
  return 0;
}
