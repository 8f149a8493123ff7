// verify.cpp: the code verifier of precompiled prototypes; its symbolic execution also finds
// the instruction that last set a register, for the debug interface's names.
#include "kparse.h"

namespace {

constexpr int kNoReg = 255;

// Largest MAKETABLE sizes a table can take.
constexpr long long kMaxArraySize = 1LL << 24;
constexpr int kMaxHashLog = 24;

struct Verifier {
  const kuv_FuncProto *p;
  bool internal;  // the machine's internal forms are read as their general instructions

  bool reg(int r) const { return r < p->maxstack; }
  bool rk(int x) const { return x < KUV_RK_CONST ? reg(x) : x - KUV_RK_CONST < p->nconsts; }
  bool isstringconst(int k) const { return p->consts[k].tag == KUV_TYPE_STRING; }

  // A consumer of all results of the call at pc: it reads up to the top the call leaves, so
  // it must start at or below the call's results.
  bool openconsumer(int pc) const {
    kuv_Instruction producer = p->code[pc];
    kuv_Instruction i = p->code[pc + 1];
    int a = kuv_geta(i), pa = kuv_geta(producer);
    switch (kuv_getop(i)) {
      case KUV_OP_INVOKE:
      case KUV_OP_TAILINVOKE:
        return kuv_getb(i) == 0 && a < pa;
      case KUV_OP_LEAVE:
        return kuv_getb(i) == 0 && a <= pa;
      case KUV_OP_LISTFILLOPEN:
        return a < pa;
      default:
        return false;
    }
  }

  bool header() const {
    if (p->maxstack > KUV_MAXSTACK) return false;
    if (p->nlines != p->ncode && p->nlines != 0) return false;
    if (p->ncode <= 0 || kuv_getop(p->code[p->ncode - 1]) != KUV_OP_LEAVE) return false;
    // The fixed parameters and the extra-argument table live in the frame.
    if (p->nparams + (p->vararg ? 1 : 0) > p->maxstack) return false;
    return true;
  }

  // Returns the index of the last instruction that set r before lastpc, or -1 on failure.
  int run(int lastpc, int r) const {
    if (!header()) return -1;
    const int n = p->ncode;
    int last = n - 1;
    for (int pc = 0; pc < lastpc; pc++) {
      const kuv_Instruction i = p->code[pc];
      const int op = internal ? kuv_generalop(kuv_getop(i)) : kuv_getop(i);
      if (op >= KUV_NUM_OPCODES) return -1;
      const int a = kuv_geta(i);
      int b = 0, c = 0;
      if (!reg(a)) return -1;
      switch (kuv_opformat(op)) {
        case KUV_FORMAT_ABC:
          b = kuv_getb(i);
          c = kuv_getc(i);
          if (kuv_optest(op, KUV_MODE_BREG) && !reg(b)) return -1;
          if (kuv_optest(op, KUV_MODE_BRK) && !rk(b)) return -1;
          if (kuv_optest(op, KUV_MODE_CRK) && !rk(c)) return -1;
          break;
        case KUV_FORMAT_ABX:
          b = kuv_getbx(i);
          if (kuv_optest(op, KUV_MODE_KBX) && b >= p->nconsts) return -1;
          break;
        default:
          b = kuv_getsbx(i);
          break;
      }
      if (kuv_optest(op, KUV_MODE_TEST)) {
        if (pc + 2 >= n || kuv_getop(p->code[pc + 1]) != KUV_OP_JUMP) return -1;
      }
      if (kuv_optest(op, KUV_MODE_SETA) && a == r) last = pc;
      switch (op) {
        case KUV_OP_LOADBOOLEAN:
          if (c != 0 && pc + 2 >= n) return -1;
          break;
        case KUV_OP_NILRANGE:
          if (a <= r && r <= b) last = pc;
          break;
        case KUV_OP_READUPVAL:
        case KUV_OP_WRITEUPVAL:
          if (b >= p->nupvals) return -1;
          break;
        case KUV_OP_READGLOBAL:
        case KUV_OP_WRITEGLOBAL:
          if (!isstringconst(b)) return -1;
          break;
        case KUV_OP_MAKETABLE: {
          // The exponent alone is bounded too: decoding shifts by it.
          int e = b >> 3, m = b & 7;
          if (e > 24 || (static_cast<long long>(m) << e) > kMaxArraySize) return -1;
          if (c > kMaxHashLog) return -1;
          break;
        }
        case KUV_OP_METHODPREP:
          if (!reg(a + 1)) return -1;
          if (kuv_isk(c) && !isstringconst(c - KUV_RK_CONST)) return -1;
          if (r == a + 1) last = pc;
          break;
        case KUV_OP_JOIN:
          if (c >= KUV_MAXSTACK || b >= c) return -1;
          break;
        case KUV_OP_ITERSTEP:
          if (!reg(a + c + 5) || !reg(a + 2)) return -1;
          if (r >= a) last = pc;
          [[fallthrough]];
        case KUV_OP_NUMSTEP:
          if (op == KUV_OP_NUMSTEP && !reg(a + 2)) return -1;
          [[fallthrough]];
        case KUV_OP_ITERPREP:
        case KUV_OP_JUMP: {
          int dest = pc + 1 + b;
          if (dest < 0 || dest >= n) return -1;
          if (r != kNoReg && pc < dest && dest <= lastpc) pc += b;
          break;
        }
        case KUV_OP_INVOKE:
        case KUV_OP_TAILINVOKE:
          if (b != 0 && !reg(a + b - 1)) return -1;
          if (c == 0) {
            if (!openconsumer(pc)) return -1;
          } else if (c > 1 && !reg(a + c - 2)) {
            return -1;
          }
          if (r >= a) last = pc;
          break;
        case KUV_OP_LEAVE:
          if (b > 1 && !reg(a + b - 2)) return -1;
          break;
        case KUV_OP_LISTFILL:
          if (!reg(a + (b & 31) + 1)) return -1;
          break;
        case KUV_OP_MAKECLOSURE: {
          if (b >= p->nprotos) return -1;
          int nup = p->protos[b]->nupvals;
          if (pc + nup >= n) return -1;
          for (int j = 1; j <= nup; j++) {
            int o = kuv_getop(p->code[pc + j]);
            if (o != KUV_OP_READUPVAL && o != KUV_OP_COPYREG) return -1;
          }
          break;
        }
        default:
          break;
      }
    }
    return last;
  }
};

}  // namespace

int kuvverify_check(const kuv_FuncProto *p) {
  return Verifier{p, false}.run(p->ncode, kNoReg) >= 0;
}

kuv_Instruction kuvverify_symbexec(const kuv_FuncProto *p, int lastpc, int reg) {
  int pc = Verifier{p, true}.run(lastpc, reg);
  if (pc < 0) return 0;
  return kuv_setop(p->code[pc], kuv_generalop(kuv_getop(p->code[pc])));
}
