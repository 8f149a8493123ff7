// compiler_support.h: helpers for the compiler and chunk tests: an engine state per test,
// loading from memory, listing a prototype's code, and writing chunks field by field.
#ifndef KUV_TESTS_COMPILER_SUPPORT_H
#define KUV_TESTS_COMPILER_SUPPORT_H

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "kobject.h"
#include "kstate.h"
#include "kuv.h"
#include "opcodes.h"

namespace kuvtest {

struct MemoryReader {
  const std::string *text;
  size_t piece;  // bytes per block (0: everything at once)
  size_t pos;
};

inline const char *readmemory(kuv_State *, void *data, size_t *size) {
  auto *m = static_cast<MemoryReader *>(data);
  size_t left = m->text->size() - m->pos;
  if (left == 0) return nullptr;
  size_t n = m->piece && m->piece < left ? m->piece : left;
  *size = n;
  const char *p = m->text->data() + m->pos;
  m->pos += n;
  return p;
}

inline int appendchunk(kuv_State *, const void *p, size_t size, void *data) {
  static_cast<std::string *>(data)->append(static_cast<const char *>(p), size);
  return 0;
}

class Engine : public ::testing::Test {
 protected:
  kuv_State *L = nullptr;
  void SetUp() override {
    L = kuv_openstate();
    ASSERT_NE(L, nullptr);
  }
  void TearDown() override { kuv_closestate(L); }

  // Loads text under the chunk name; leaves the function or the message on the stack.
  int load(const std::string &text, const char *name = "=t", size_t piece = 0) {
    MemoryReader m{&text, piece, 0};
    return kuv_loadchunk(L, readmemory, &m, name);
  }
  // The message of a failed load (popped), or "" when it loaded (the function popped).
  std::string loaderror(const std::string &text, const char *name = "=t") {
    int status = load(text, name);
    std::string msg = status ? kuv_tostring(L, -1) : "";
    kuv_pop(L, 1);
    return msg;
  }
  // The prototype of the script function on top of the stack.
  kuv_FuncProto *topproto() {
    const kuv_TaggedValue *v = L->top - 1;
    EXPECT_TRUE(kuv_isscriptfunc(v));
    return kuv_asscript(kuv_clval(v))->proto;
  }
  // Compiles text (which must compile) and returns its main prototype, left on the stack.
  kuv_FuncProto *compile(const std::string &text) {
    int status = load(text);
    EXPECT_EQ(status, 0) << kuv_tostring(L, -1);
    if (status) return nullptr;
    return topproto();
  }
  std::string dump() {
    std::string out;
    EXPECT_EQ(kuv_dumpchunk(L, appendchunk, &out), 1);
    return out;
  }
};

// One instruction as "NAME A B C", "NAME A Bx" or "NAME A sBx" (the machine's internal forms
// under their general names, as a dump writes them).
inline std::string instruction(kuv_Instruction i) {
  int op = kuv_generalop(kuv_getop(i));
  char b[64];
  if (op >= KUV_NUM_OPCODES)
    std::snprintf(b, sizeof b, "BAD %d", op);
  else if (kuv_opformat(op) == KUV_FORMAT_ABC)
    std::snprintf(b, sizeof b, "%s %d %d %d", kuv_opnames[op], kuv_geta(i), kuv_getb(i), kuv_getc(i));
  else if (kuv_opformat(op) == KUV_FORMAT_ABX)
    std::snprintf(b, sizeof b, "%s %d %d", kuv_opnames[op], kuv_geta(i), kuv_getbx(i));
  else
    std::snprintf(b, sizeof b, "%s %d %d", kuv_opnames[op], kuv_geta(i), kuv_getsbx(i));
  return b;
}

inline std::vector<std::string> listing(const kuv_FuncProto *p) {
  std::vector<std::string> out;
  for (int i = 0; i < p->ncode; i++) out.push_back(instruction(p->code[i]));
  return out;
}

// Writes precompiled chunks field by field (little-endian unless told otherwise).
struct ChunkWriter {
  std::string out;
  bool bigendian = false;

  void byte(int c) { out.push_back(static_cast<char>(c)); }
  void raw(const void *p, size_t n) {
    const unsigned char *b = static_cast<const unsigned char *>(p);
    if (bigendian)
      for (size_t i = n; i > 0; i--) out.push_back(static_cast<char>(b[i - 1]));
    else
      out.append(reinterpret_cast<const char *>(b), n);
  }
  void integer(int32_t x) { raw(&x, 4); }
  void number(double x) { raw(&x, 8); }
  void string(const char *s) {
    if (!s) {
      integer(0);
      return;
    }
    integer(static_cast<int32_t>(std::strlen(s) + 1));
    out.append(s, std::strlen(s) + 1);
  }
  void header(int version = 0x50) {
    out.append("\x1bKuv", 4);
    byte(version);
    byte(bigendian ? 0 : 1);
    for (int c : {4, 4, 4, 6, 8, 9, 9, 8}) byte(c);
    number(31415926.535897933);
  }
};

// A function record; counts left at kAuto are written as the size of their list.
inline constexpr int kAuto = INT32_MIN;

struct Function {
  const char *source = "=t";
  int linedefined = 0;
  int nups = 0, nparams = 0, vararg = 0, maxstack = 2;
  std::vector<int> lines;
  struct Local {
    const char *name;
    int start, end;
  };
  std::vector<Local> locals;
  std::vector<const char *> upnames;
  struct Constant {
    int type;
    double num;
    const char *str;
  };
  std::vector<Constant> consts;
  std::vector<Function> protos;
  std::vector<kuv_Instruction> code{kuv_mkabc(KUV_OP_LEAVE, 0, 1, 0)};
  int ncode = kAuto, nlines = kAuto, nconsts = kAuto, nlocals = kAuto, nprotos = kAuto,
      nupnames = kAuto;

  void write(ChunkWriter &w) const {
    w.string(source);
    w.integer(linedefined);
    w.byte(nups);
    w.byte(nparams);
    w.byte(vararg);
    w.byte(maxstack);
    w.integer(nlines == kAuto ? static_cast<int>(lines.size()) : nlines);
    for (int l : lines) w.integer(l);
    w.integer(nlocals == kAuto ? static_cast<int>(locals.size()) : nlocals);
    for (const Local &l : locals) {
      w.string(l.name);
      w.integer(l.start);
      w.integer(l.end);
    }
    w.integer(nupnames == kAuto ? static_cast<int>(upnames.size()) : nupnames);
    for (const char *n : upnames) w.string(n);
    w.integer(nconsts == kAuto ? static_cast<int>(consts.size()) : nconsts);
    for (const Constant &k : consts) {
      w.byte(k.type);
      if (k.type == KUV_TYPE_NUMBER) w.number(k.num);
      if (k.type == KUV_TYPE_STRING) w.string(k.str);
    }
    w.integer(nprotos == kAuto ? static_cast<int>(protos.size()) : nprotos);
    for (const Function &p : protos) p.write(w);
    w.integer(ncode == kAuto ? static_cast<int>(code.size()) : ncode);
    for (kuv_Instruction i : code) w.raw(&i, 4);
  }
  std::string chunk(bool bigendian = false) const {
    ChunkWriter w;
    w.bigendian = bigendian;
    w.header();
    write(w);
    return w.out;
  }
};

}  // namespace kuvtest

#endif
