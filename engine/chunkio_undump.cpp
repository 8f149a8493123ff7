// chunkio_undump.cpp: reads a precompiled chunk into prototypes. The chunk is outside input:
// every count is checked, arrays grow only as their data actually arrives, and each prototype
// passes the code verifier before its parent uses it.
#include <cstdint>
#include <cstring>
#include <utility>

#include "chunkio_format.h"
#include "kdebug.h"
#include "kfunc.h"
#include "kmem.h"
#include "kparse.h"
#include "kstring.h"

namespace {

// First allocation for an array or string whose data has yet to arrive.
constexpr size_t kFirstPiece = 256;

// Rebuilds a prototype tree from a chunk stream. chunk() reads the header first, since it sets the
// swap_ flag that later multi-byte fields depend on; function() then reads the main prototype and
// recurses into its children. Errors are raised and do not return, so the small readers need no
// failure result.
class Undumper {
 public:
  Undumper(kuv_State *L, kuv_ChunkStream *z, kuv_Buffer *b) : L_(L), z_(z), b_(b) {
    const char *s = z->name;
    if (*s == '=' || *s == '@')
      name_ = s + 1;
    else if (*s == '\x1b')
      name_ = "binary string";
    else
      name_ = s;
  }

  kuv_FuncProto *chunk() {
    header();
    kuv_FuncProto *f = function(nullptr, 0);
    // The main function has no enclosing function to take upvalues from, so a non-zero count is
    // rejected.
    if (f->nupvals != 0) badcode();
    return f;
  }

 private:
  kuv_State *L_;
  kuv_ChunkStream *z_;
  kuv_Buffer *b_;
  const char *name_;
  bool swap_ = false;

  [[noreturn]] void eof() { kuvdbg_runerror(L_, "unexpected end of file in %s", name_); }
  [[noreturn]] void badcode() { kuvdbg_runerror(L_, "bad code in %s", name_); }

  void bytes(void *p, size_t n) {
    if (kuvstream_read(z_, p, n) != 0) eof();
  }
  int byte() {
    int c = kuvstream_getc(z_);
    if (c == KUV_EOS) eof();
    return c;
  }
  // A field of n bytes in the chunk's byte order.
  void field(void *p, size_t n) {
    bytes(p, n);
    if (swap_) {
      unsigned char *q = static_cast<unsigned char *>(p);
      for (size_t i = 0; i < n / 2; i++) std::swap(q[i], q[n - 1 - i]);
    }
  }
  uint32_t u32() {
    uint32_t x;
    field(&x, 4);
    return x;
  }
  int integer() {
    // A value of 2^31 or more turns negative here and is refused, so counts and pcs read this way
    // are at least zero.
    int x = static_cast<int32_t>(u32());
    if (x < 0) kuvdbg_runerror(L_, "bad integer in %s", name_);
    return x;
  }
  kuv_Num number() {
    kuv_Num x;
    field(&x, 8);
    return x;
  }

  // Grows v (of count elements, all initialised) towards n as the elements arrive.
  template <class T, class ReadOne>
  void array(T *&v, int &count, int n, T init, ReadOne readone) {
    while (count < n) {
      // Capacity starts at 256 and doubles, capped at n: for n = 1000 it goes 256, 512, 1000. The
      // product is a long long so that doubling a large count cannot overflow an int.
      long long want = count == 0 ? static_cast<long long>(kFirstPiece) : 2LL * count;
      int cap = want < n ? static_cast<int>(want) : n;
      v = kuvmem_resizevector(L_, v, static_cast<size_t>(count), static_cast<size_t>(cap));
      for (int i = count; i < cap; i++) v[i] = init;
      int done = count;
      // count covers the whole block before its elements are read, so it matches the allocation if
      // readone raises an error; the slots not yet read hold init.
      count = cap;
      for (; done < cap; done++) readone(v[done]);
    }
  }

  kuv_StringObj *string() {
    size_t size = u32();
    if (size == 0) return nullptr;
    size_t have = 0;
    while (have < size) {
      if (b_->size <= have) {
        // The shared buffer grows only after its present space has been filled from the stream, so
        // a huge size in a short chunk ends in eof() before much is allocated.
        size_t want = b_->size < kFirstPiece ? kFirstPiece : 2 * b_->size;
        kuvbuf_openspace(L_, b_, want < size ? want : size);
      }
      size_t piece = (b_->size < size ? b_->size : size) - have;
      bytes(b_->data + have, piece);
      have += piece;
    }
    // size is at least 1 here, and its last byte is the extra one the writer adds after the
    // characters.
    return kuvstr_intern(L_, b_->data, size - 1);
  }
  kuv_StringObj *requiredstring() {
    kuv_StringObj *s = string();
    if (s == nullptr) badcode();
    return s;
  }

  void header() {
    const char *name = name_;
    for (int i = 0; i < 4; i++)
      if (byte() != static_cast<unsigned char>(KUV_CHUNK_SIGNATURE[i]))
        kuvdbg_runerror(L_, "bad signature in %s", name);
    int version = byte();
    // The high four bits are the major version and the low four the minor: 0x50 prints as 5.0.
    if (version > KUV_CHUNK_VERSION)
      kuvdbg_runerror(L_, "%s too new: read version %d.%d; expected at most %d.%d", name,
                      version >> 4, version & 15, KUV_CHUNK_VERSION >> 4, KUV_CHUNK_VERSION & 15);
    if (version < KUV_CHUNK_VERSION)
      kuvdbg_runerror(L_, "%s too old: read version %d.%d; expected at least %d.%d", name,
                      version >> 4, version & 15, KUV_CHUNK_VERSION >> 4, KUV_CHUNK_VERSION & 15);
    swap_ = byte() != 1;
    static const char *const kSizeNames[8] = {"int", "size_t", "Instruction", "OP",
                                              "A",   "B",      "C",           "number"};
    for (int i = 0; i < 8; i++) {
      int read = byte();
      if (read != KUV_CHUNK_SIZES[i])
        kuvdbg_runerror(L_, "virtual machine mismatch in %s: size of %s is %d but read %d", name,
                        kSizeNames[i], static_cast<int>(KUV_CHUNK_SIZES[i]), read);
    }
    // Read once swap_ is known, so a wrong byte order shows up here as well as a foreign number
    // format.
    kuv_Num x = number();
    // Compare the integer part without converting an out-of-range double.
    if (!(x >= 31415926.0 && x < 31415927.0)) kuvdbg_runerror(L_, "unknown number format in %s", name);
  }

  void locals(kuv_FuncProto *f) {
    int n = integer();
    array(f->locals, f->nlocals, n, kuv_LocalVar{nullptr, 0, 0}, [&](kuv_LocalVar &v) {
      v.name = requiredstring();
      v.startpc = integer();
      v.endpc = integer();
    });
  }

  void constants(kuv_FuncProto *f) {
    int n = integer();
    kuv_TaggedValue nil;
    kuv_setnil(&nil);
    array(f->consts, f->nconsts, n, nil, [&](kuv_TaggedValue &k) {
      int t = byte();
      switch (t) {
        case KUV_TYPE_NUMBER:
          kuv_setnum(&k, number());
          break;
        case KUV_TYPE_STRING:
          kuv_setobjt(&k, requiredstring());
          break;
        // The slot already holds nil from the initial fill.
        case KUV_TYPE_NIL:
          break;
        default:
          kuvdbg_runerror(L_, "bad constant type (%d) in %s", t, name_);
      }
    });
  }

  // Local records must lie inside the code, and no more of them be active at once than the
  // frame has registers (the debug interface reads them as frame slots).
  void checklocals(const kuv_FuncProto *f) {
    if (f->nlocals == 0) return;
    // Holds the change in the number of active locals at each pc. With ncode = 5 and ranges 0-3
    // and 1-5, the sums per pc are 1, 2, 2, 1, 1. The extra slot is for an endpc equal to ncode.
    int *delta = kuvmem_newvector<int>(L_, static_cast<size_t>(f->ncode) + 1);
    std::memset(delta, 0, (static_cast<size_t>(f->ncode) + 1) * sizeof(int));
    bool ok = true;
    for (int i = 0; i < f->nlocals && ok; i++) {
      const kuv_LocalVar &v = f->locals[i];
      if (v.startpc > v.endpc || v.endpc > f->ncode) {
        ok = false;
      } else if (v.startpc < v.endpc) {
        delta[v.startpc]++;
        delta[v.endpc]--;
      }
    }
    for (int pc = 0, active = 0; ok && pc < f->ncode; pc++) {
      active += delta[pc];
      if (active > f->maxstack) ok = false;
    }
    // Freed before the check below, because badcode() does not return.
    kuvmem_freevector(L_, delta, static_cast<size_t>(f->ncode) + 1);
    if (!ok) badcode();
  }

  kuv_FuncProto *function(kuv_StringObj *parentsource, int depth) {
    // Bounds the recursion that nested prototypes cause; the main function is at depth 0.
    if (depth > KUV_CHUNK_MAXDEPTH) badcode();
    kuv_FuncProto *f = kuvfunc_newproto(L_);
    f->source = string();
    // A null source means "same as the parent"; the main function, which has no parent, takes the
    // stream's name.
    if (f->source == nullptr)
      f->source = parentsource ? parentsource : kuvstr_internz(L_, z_->name);
    f->linedefined = integer();
    f->nupvals = static_cast<uint8_t>(byte());
    f->nparams = static_cast<uint8_t>(byte());
    f->vararg = static_cast<uint8_t>(byte());
    f->maxstack = static_cast<uint8_t>(byte());
    int n = integer();
    array(f->lines, f->nlines, n, 0, [&](int &line) { line = integer(); });
    locals(f);
    n = integer();
    // Upvalue names are either left out altogether or present for each upvalue.
    if (n != 0 && n != f->nupvals)
      kuvdbg_runerror(L_, "bad nupvalues in %s: read %d; expected %d", name_, n,
                      static_cast<int>(f->nupvals));
    array(f->upvalnames, f->nupvalnames, n, static_cast<kuv_StringObj *>(nullptr),
          [&](kuv_StringObj *&s) { s = requiredstring(); });
    constants(f);
    n = integer();
    array(f->protos, f->nprotos, n, static_cast<kuv_FuncProto *>(nullptr),
          [&](kuv_FuncProto *&p) { p = function(f->source, depth + 1); });
    n = integer();
    array(f->code, f->ncode, n, kuv_Instruction{0}, [&](kuv_Instruction &i) { i = u32(); });
    // Has to follow the code array, since it measures the ranges against ncode.
    checklocals(f);
    if (!kuvverify_check(f)) badcode();
    return f;
  }
};

}  // namespace

kuv_FuncProto *kuvchunk_undump(kuv_State *L, kuv_ChunkStream *z, kuv_Buffer *buf) {
  Undumper u(L, z, buf);
  return u.chunk();
}
