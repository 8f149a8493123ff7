// chunkio_dump.cpp: writes a prototype as a precompiled chunk (little-endian, 4-byte ints and
// sizes, whatever the host's sizes).
#include <cstdint>
#include <cstring>

#include "chunkio_format.h"
#include "kparse.h"

namespace {

// Writes a prototype tree as a byte stream, handed piece by piece to the writer callback.
// Multi-byte values are built from shifts in u32, lowest byte first, so the output does not depend
// on the host's byte order. The header must go first, because the reader learns the byte order and
// checks the sizes from it. The order of the fields in function() is the format itself: the
// reader's function() takes them in the same sequence, so the two must change together.
struct Dumper {
  kuv_State *L;
  kuv_ChunkWriter writer;
  void *data;

  void block(const void *b, size_t n) { writer(L, b, n, data); }
  void byte(int c) {
    unsigned char b = static_cast<unsigned char>(c);
    block(&b, 1);
  }
  void u32(uint32_t x) {
    unsigned char b[4] = {static_cast<unsigned char>(x), static_cast<unsigned char>(x >> 8),
                          static_cast<unsigned char>(x >> 16),
                          static_cast<unsigned char>(x >> 24)};
    block(b, 4);
  }
  void integer(int x) { u32(static_cast<uint32_t>(x)); }
  void number(kuv_Num x) {
    uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    u32(static_cast<uint32_t>(bits));
    u32(static_cast<uint32_t>(bits >> 32));
  }
  // The size counts one byte beyond the characters, which leaves 0 free to mean "no string": "abc"
  // goes out as 4 and four bytes, an empty string as 1 and one byte, null as 0 alone.
  void string(const kuv_StringObj *s) {
    if (s == nullptr) {
      u32(0);
      return;
    }
    u32(static_cast<uint32_t>(s->len + 1));
    block(s->chars(), s->len + 1);
  }

  void header() {
    block(KUV_CHUNK_SIGNATURE, 4);
    byte(KUV_CHUNK_VERSION);
    byte(1);  // little-endian
    block(KUV_CHUNK_SIZES, sizeof KUV_CHUNK_SIZES);
    number(KUV_CHUNK_TESTNUMBER);
  }

  void function(const kuv_FuncProto *f, const kuv_StringObj *parentsource) {
    // A source shared with the parent goes out as null, and the reader puts the parent's back.
    string(f->source == parentsource ? nullptr : f->source);
    integer(f->linedefined);
    byte(f->nupvals);
    byte(f->nparams);
    byte(f->vararg);
    byte(f->maxstack);
    integer(f->nlines);
    for (int i = 0; i < f->nlines; i++) integer(f->lines[i]);
    integer(f->nlocals);
    for (int i = 0; i < f->nlocals; i++) {
      string(f->locals[i].name);
      integer(f->locals[i].startpc);
      integer(f->locals[i].endpc);
    }
    integer(f->nupvalnames);
    for (int i = 0; i < f->nupvalnames; i++) string(f->upvalnames[i]);
    integer(f->nconsts);
    for (int i = 0; i < f->nconsts; i++) {
      const kuv_TaggedValue *k = &f->consts[i];
      byte(k->tag);
      if (k->tag == KUV_TYPE_NUMBER)
        number(k->v.num);
      else if (k->tag == KUV_TYPE_STRING)
        string(kuv_strval(k));
    }
    integer(f->nprotos);
    for (int i = 0; i < f->nprotos; i++) function(f->protos[i], f->source);
    integer(f->ncode);
    // Internal forms are written as their general instructions.
    for (int i = 0; i < f->ncode; i++)
      u32(kuv_setop(f->code[i], kuv_generalop(kuv_getop(f->code[i]))));
  }
};

}  // namespace

void kuvchunk_dump(kuv_State *L, const kuv_FuncProto *p, kuv_ChunkWriter writer, void *data) {
  Dumper d{L, writer, data};
  d.header();
  d.function(p, nullptr);
}
