// chunkio.h: the buffered chunk stream that the lexer and the chunk reader read from, and the
// writer and reader of precompiled chunks.
#ifndef KUV_CHUNKIO_H
#define KUV_CHUNKIO_H

#include <cstddef>

#include "kstate.h"

struct kuv_ChunkStream {
  size_t n;             // bytes left in the current block
  const char *p;        // read position in the block
  kuv_ChunkReader reader;
  void *data;           // the reader's data
  const char *name;     // chunk name
};

inline constexpr int KUV_STREAM_END = -1;

void kuvio_init(kuv_ChunkStream *z, kuv_ChunkReader reader, void *data, const char *name);
// The next byte from a new block, or KUV_STREAM_END.
int kuvio_fill(kuv_ChunkStream *z);
// The next byte without consuming it, or KUV_STREAM_END.
int kuvio_peek(kuv_ChunkStream *z);
// Copies n bytes into b; returns how many are missing (0 on success).
size_t kuvio_read(kuv_ChunkStream *z, void *b, size_t n);

inline int kuvio_getc(kuv_ChunkStream *z) {
  if (z->n > 0) {
    z->n--;
    return static_cast<unsigned char>(*z->p++);
  }
  return kuvio_fill(z);
}

// Precompiled chunk header.
inline constexpr char KUV_SIGNATURE[] = "\x1bKuv";
inline constexpr int KUV_CHUNK_VERSION = 0x50;
inline constexpr double KUV_TEST_NUMBER = 31415926.535897933;
// Deepest nesting of prototypes the reader accepts.
inline constexpr int KUV_MAX_PROTO_DEPTH = 200;

// Writes p as the main function of a precompiled chunk.
void kuvdump_chunk(kuv_State *L, const kuv_FuncProto *p, kuv_ChunkWriter writer, void *data);
// Reads a precompiled chunk and returns its main prototype (raises run-time errors).
kuv_FuncProto *kuvundump_chunk(kuv_State *L, kuv_ChunkStream *z, kuv_Buffer *buff);

#endif
