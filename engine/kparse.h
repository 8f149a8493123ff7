// kparse.h: the chunk stream both the lexer and the chunk reader read from, and the entry
// points of the compiler, the precompiled-chunk writer and reader and the code verifier,
// which the protected parse, kuv_dumpchunk and the debug interface call.
#ifndef KUV_KPARSE_H
#define KUV_KPARSE_H

#include "kstate.h"

// End of the stream for kuvstream_getc, kuvstream_fill and kuvstream_peek.
inline constexpr int KUV_EOS = -1;

struct kuv_ChunkStream {
  size_t left;        // bytes left in the current block
  const char *pos;    // read position in the block
  kuv_ChunkReader reader;
  void *data;
  const char *name;   // the chunk name
};

void kuvstream_init(kuv_ChunkStream *z, kuv_ChunkReader reader, void *data, const char *name);
// The next byte from a new block, or KUV_EOS.
int kuvstream_fill(kuv_ChunkStream *z);
// The next byte without consuming it, or KUV_EOS.
int kuvstream_peek(kuv_ChunkStream *z);
// Copies n bytes; returns how many are missing (0 on success).
size_t kuvstream_read(kuv_ChunkStream *z, void *dest, size_t n);
inline int kuvstream_getc(kuv_ChunkStream *z) {
  if (z->left > 0) {
    z->left--;
    return static_cast<unsigned char>(*z->pos++);
  }
  return kuvstream_fill(z);
}

// Interns the 21 reserved words and marks them (idempotent); run at state opening.
void kuvlex_init(kuv_State *L);

// Compiles a source chunk; errors are thrown with KUV_STATUS_SYNTAX.
kuv_FuncProto *kuvparse_chunk(kuv_State *L, kuv_ChunkStream *z, kuv_Buffer *buf);

// Reads a precompiled chunk (errors are run-time errors) and returns its main prototype.
kuv_FuncProto *kuvchunk_undump(kuv_State *L, kuv_ChunkStream *z, kuv_Buffer *buf);
// Writes the precompiled chunk of prototype p.
void kuvchunk_dump(kuv_State *L, const kuv_FuncProto *p, kuv_ChunkWriter writer, void *data);

// Replaces instructions of p and its nested prototypes by the machine's internal forms where
// their operands allow (after the verifier, for a precompiled chunk).
void kuvcode_chooseforms(kuv_FuncProto *p);

// 1 when the code of p may run.
int kuvverify_check(const kuv_FuncProto *p);
// The instruction that last set register reg before lastpc (the symbolic execution), in its
// general form.
kuv_Instruction kuvverify_symbexec(const kuv_FuncProto *p, int lastpc, int reg);

#endif
