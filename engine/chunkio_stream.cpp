// chunkio_stream.cpp: the buffered chunk stream over a kuv_ChunkReader.
#include <cstring>

#include "kparse.h"

// Hands out bytes from blocks that the reader callback supplies on demand. Starting with left at 0
// makes the first read call kuvstream_fill, which returns the first byte of the new block as
// already consumed; peek and read step back over that byte to keep it.
void kuvstream_init(kuv_ChunkStream *z, kuv_ChunkReader reader, void *data, const char *name) {
  z->left = 0;
  z->pos = nullptr;
  z->reader = reader;
  z->data = data;
  z->name = name;
}

int kuvstream_fill(kuv_ChunkStream *z) {
  size_t size = 0;
  const char *block = z->reader(nullptr, z->data, &size);
  // An empty block ends the stream just as a null one does, and leaves left and pos unchanged.
  if (block == nullptr || size == 0) return KUV_EOS;
  z->left = size - 1;
  z->pos = block;
  return static_cast<unsigned char>(*z->pos++);
}

int kuvstream_peek(kuv_ChunkStream *z) {
  if (z->left == 0) {
    if (kuvstream_fill(z) == KUV_EOS) return KUV_EOS;
    z->left++;
    z->pos--;
  }
  return static_cast<unsigned char>(*z->pos);
}

size_t kuvstream_read(kuv_ChunkStream *z, void *dest, size_t n) {
  char *b = static_cast<char *>(dest);
  while (n > 0) {
    if (z->left == 0) {
      if (kuvstream_fill(z) == KUV_EOS) return n;
      z->left++;
      z->pos--;
    }
    size_t m = n <= z->left ? n : z->left;
    std::memcpy(b, z->pos, m);
    z->left -= m;
    z->pos += m;
    b += m;
    n -= m;
  }
  return 0;
}
