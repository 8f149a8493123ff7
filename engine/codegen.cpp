// codegen.cpp: emits instructions for the parser, allocates registers, keeps constants unique
// and builds and resolves jump lists.
#include "codegen.h"

#include <utility>

#include "kmem.h"
#include "ktable.h"

namespace {

// Turns expression descriptors into instructions at the end of the current function. Work is put
// off as long as possible: kuvcode_resolve may leave a pending instruction whose target register A
// is filled in later, and the t and f lists of an expression hold jumps taken when it is true or
// false. A jump list is threaded through the offset fields of its own jumps, and jumps to the next
// instruction wait in fs->jpc until kuvcode_emit patches them. Temporary registers form a stack,
// so operands are released in reverse order before the result gets its register.
constexpr int kMaxOperandConst = KUV_MAXARG_C;  // 250 + constant index must fit in 9 bits

// Both lists are KUV_NO_JUMP when empty, and a jump belongs to one list at a time, so equal heads
// mean no jumps.
inline bool hasjumps(const kuv_ExprDesc *e) { return e->t != e->f; }

// The pc a jump goes to, or KUV_NO_JUMP at the end of a list.
int jumptarget(kuv_CodegenState *fs, int pc) {
  // Offsets count from the following instruction: a jump at pc 10 with offset 4 goes to 15. In an
  // unpatched list the same field leads to the next jump.
  int offset = kuv_getsbx(fs->f->code[pc]);
  return offset == KUV_NO_JUMP ? KUV_NO_JUMP : pc + 1 + offset;
}

// The instruction that decides a jump: the test before it, or the jump itself.
kuv_Instruction *jumpcontrol(kuv_CodegenState *fs, int pc) {
  kuv_Instruction *pi = &fs->f->code[pc];
  // The pc check keeps pi[-1] inside the code array for a jump at pc 0.
  if (pc >= 1 && kuv_optest(kuv_getop(pi[-1]), KUV_MODE_TEST)) return pi - 1;
  return pi;
}

// True when some jump of the list does not produce a value by itself (a TESTCOPY of cond).
bool needvalue(kuv_CodegenState *fs, int list, int cond) {
  for (; list != KUV_NO_JUMP; list = jumptarget(fs, list)) {
    kuv_Instruction i = *jumpcontrol(fs, list);
    if (kuv_getop(i) != KUV_OP_TESTCOPY || kuv_getc(i) != cond) return true;
  }
  return false;
}

// Sends each TESTCOPY jump to ttarget or ftarget according to its C field and has it copy into
// treg or freg; other jumps go to dtarget. With KUV_NO_REG the instruction copies its operand onto
// itself, so no other register changes.
void patchlist(kuv_CodegenState *fs, int list, int ttarget, int treg, int ftarget, int freg,
               int dtarget) {
  while (list != KUV_NO_JUMP) {
    // Fetched first, because kuvcode_setjump overwrites the offset that links to the next jump.
    int nextjump = jumptarget(fs, list);
    kuv_Instruction *i = jumpcontrol(fs, list);
    if (kuv_getop(*i) == KUV_OP_TESTCOPY) {
      bool ontrue = kuv_getc(*i) != 0;
      int reg = ontrue ? treg : freg;
      *i = kuv_seta(*i, reg == KUV_NO_REG ? kuv_getb(*i) : reg);
      kuvcode_setjump(fs, list, ontrue ? ttarget : ftarget);
    } else {
      kuvcode_setjump(fs, list, dtarget);
    }
    list = nextjump;
  }
}

void freeregister(kuv_CodegenState *fs, int reg) {
  // Registers below nactive belong to local variables and stay reserved; values from KUV_MAXSTACK
  // up are constant operands, not registers. Since release is a plain decrement, the caller must
  // free the topmost temporary first.
  if (reg >= fs->nactive && reg < KUV_MAXSTACK) fs->freereg--;
}

void freeexpr(kuv_CodegenState *fs, const kuv_ExprDesc *e) {
  if (e->kind == KUV_EXPR_INREG) freeregister(fs, e->info);
}

// Returns the index of an equal constant already in the function or appends a new one; fs->h maps
// each key to its index. Slots gained by growing are set to nil at once, so the array holds no
// uninitialised values.
int addconstant(kuv_CodegenState *fs, const kuv_TaggedValue *key, const kuv_TaggedValue *v) {
  const kuv_TaggedValue *idx = kuvtab_get(fs->h, key);
  if (kuv_isnumber(idx)) return static_cast<int>(idx->v.num);
  kuv_FuncProto *f = fs->f;
  if (fs->nk >= f->nconsts) {
    int old = f->nconsts;
    kuvmem_grow(fs->L, f->consts, f->nconsts, KUV_MAX_CONSTANTS, "constant table overflow");
    for (int i = old; i < f->nconsts; i++) kuv_setnil(&f->consts[i]);
  }
  f->consts[fs->nk] = *v;
  kuv_setnum(kuvtab_set(fs->L, fs->h, key), fs->nk);
  return fs->nk++;
}

int nilconstant(kuv_CodegenState *fs) {
  kuv_TaggedValue k, v;
  kuv_setobjt(&k, fs->h);  // nil cannot be a key: the table itself stands for it
  kuv_setnil(&v);
  return addconstant(fs, &k, &v);
}

// Flips the outcome the comparison expects, held in its A field, and leaves the jump as it is.
void invertjump(kuv_CodegenState *fs, kuv_ExprDesc *e) {
  kuv_Instruction *i = jumpcontrol(fs, e->info);
  *i = kuv_seta(*i, !kuv_geta(*i));
}

int marklabel(kuv_CodegenState *fs, int a, int b, int jump) {
  // Marks a jump target, so that kuvcode_loadnil will not merge code across this point.
  kuvcode_marktarget(fs);
  return kuvcode_emitabc(fs, KUV_OP_LOADBOOLEAN, a, b, jump);
}

void discharge2reg(kuv_CodegenState *fs, kuv_ExprDesc *e, int reg) {
  kuvcode_resolve(fs, e);
  switch (e->kind) {
    case KUV_EXPR_NIL:
      kuvcode_loadnil(fs, reg, 1);
      break;
    case KUV_EXPR_FALSE:
    case KUV_EXPR_TRUE:
      kuvcode_emitabc(fs, KUV_OP_LOADBOOLEAN, reg, e->kind == KUV_EXPR_TRUE, 0);
      break;
    case KUV_EXPR_CONST:
      kuvcode_emitabx(fs, KUV_OP_LOADCONST, reg, e->info);
      break;
    case KUV_EXPR_PENDING: {
      // The instruction is already emitted and lacks just its destination.
      kuv_Instruction &i = kuvcode_instr(fs, e);
      i = kuv_seta(i, reg);
      break;
    }
    case KUV_EXPR_INREG:
      if (reg != e->info) kuvcode_emitabc(fs, KUV_OP_COPYREG, reg, e->info, 0);
      break;
    default:
      return;  // void and test kinds: nothing to put anywhere yet
  }
  e->info = reg;
  e->kind = KUV_EXPR_INREG;
}

void discharge2anyreg(kuv_CodegenState *fs, kuv_ExprDesc *e) {
  if (e->kind != KUV_EXPR_INREG) {
    kuvcode_takeregs(fs, 1);
    discharge2reg(fs, e, fs->freereg - 1);
  }
}

// TESTCOPY on the value (or on the operand of a pending LOGICNOT with the opposite sense).
int jumponcond(kuv_CodegenState *fs, kuv_ExprDesc *e, int cond) {
  if (e->kind == KUV_EXPR_PENDING) {
    kuv_Instruction ie = kuvcode_instr(fs, e);
    if (kuv_getop(ie) == KUV_OP_LOGICNOT) {
      // Drops the LOGICNOT, the last instruction emitted, and tests its operand instead: jumping
      // when "not x" is false becomes jumping when x is true. codenot has already released the
      // operand's register.
      fs->pc--;
      return kuvcode_condjump(fs, KUV_OP_TESTCOPY, KUV_NO_REG, kuv_getb(ie), !cond);
    }
  }
  discharge2anyreg(fs, e);
  freeexpr(fs, e);
  return kuvcode_condjump(fs, KUV_OP_TESTCOPY, KUV_NO_REG, e->info, cond);
}

void codenot(kuv_CodegenState *fs, kuv_ExprDesc *e) {
  kuvcode_resolve(fs, e);
  switch (e->kind) {
    case KUV_EXPR_NIL:
    case KUV_EXPR_FALSE:
      e->kind = KUV_EXPR_TRUE;
      break;
    // Constants of this kind are numbers or strings, which count as true.
    case KUV_EXPR_CONST:
    case KUV_EXPR_TRUE:
      e->kind = KUV_EXPR_FALSE;
      break;
    case KUV_EXPR_TEST:
      invertjump(fs, e);
      break;
    case KUV_EXPR_PENDING:
    case KUV_EXPR_INREG:
      discharge2anyreg(fs, e);
      freeexpr(fs, e);
      e->info = kuvcode_emitabc(fs, KUV_OP_LOGICNOT, 0, e->info, 0);
      e->kind = KUV_EXPR_PENDING;
      break;
    default:
      break;
  }
  // Where the operand was true its negation is false, so the lists change places. TESTCOPY jumps
  // may now sit in the list opposite to their C field, which kuvcode_toreg allows for.
  int t = e->t;
  e->t = e->f;
  e->f = t;
}

void codebinop(kuv_CodegenState *fs, int op, kuv_ExprDesc *e1, kuv_ExprDesc *e2) {
  int o1 = kuvcode_tooperand(fs, e1);
  int o2 = kuvcode_tooperand(fs, e2);
  // The right operand was placed last, so its temporary is on top and goes first.
  freeexpr(fs, e2);
  freeexpr(fs, e1);
  if (op <= KUV_OPR_POW) {
    // Relies on the arithmetic opcodes following KUV_OP_PLUS in the same order as the operators.
    e1->info = kuvcode_emitabc(fs, KUV_OP_PLUS + op, 0, o1, o2);
    e1->kind = KUV_EXPR_PENDING;
    return;
  }
  int opc, a = 1;
  // The A field is the outcome that makes the jump happen, so ~= is an equality test expecting 0.
  // There is no opcode for > or >=: a > b is emitted as b < a, with the operands swapped.
  switch (op) {
    case KUV_OPR_NE: opc = KUV_OP_TESTEQUAL; a = 0; break;
    case KUV_OPR_EQ: opc = KUV_OP_TESTEQUAL; break;
    case KUV_OPR_LT: opc = KUV_OP_TESTLESS; break;
    case KUV_OPR_LE: opc = KUV_OP_TESTLESSEQ; break;
    case KUV_OPR_GT: opc = KUV_OP_TESTLESS; std::swap(o1, o2); break;
    default: opc = KUV_OP_TESTLESSEQ; std::swap(o1, o2); break;  // >=
  }
  e1->info = kuvcode_condjump(fs, opc, a, o1, o2);
  e1->kind = KUV_EXPR_TEST;
}

}  // namespace

int kuvcode_emit(kuv_CodegenState *fs, kuv_Instruction i, int line) {
  // Jumps waiting for the next instruction get this pc as target before it is written.
  patchlist(fs, fs->jpc, fs->pc, KUV_NO_REG, fs->pc, KUV_NO_REG, fs->pc);
  fs->jpc = KUV_NO_JUMP;
  kuv_FuncProto *f = fs->f;
  if (fs->pc >= f->ncode) kuvmem_grow(fs->L, f->code, f->ncode, KUV_MAX_CODE, "code size overflow");
  f->code[fs->pc] = i;
  // The line array grows separately from the code, and its new entries start at 0.
  if (fs->pc >= f->nlines) {
    int old = f->nlines;
    kuvmem_grow(fs->L, f->lines, f->nlines, KUV_MAX_CODE, "code size overflow");
    for (int k = old; k < f->nlines; k++) f->lines[k] = 0;
  }
  f->lines[fs->pc] = line;
  return fs->pc++;
}

int kuvcode_emitabc(kuv_CodegenState *fs, int op, int a, int b, int c) {
  return kuvcode_emit(fs, kuv_mkabc(op, a, b, c), fs->ls->lastline);
}

int kuvcode_emitabx(kuv_CodegenState *fs, int op, int a, int bx) {
  return kuvcode_emit(fs, kuv_mkabx(op, a, bx), fs->ls->lastline);
}

int kuvcode_jump(kuv_CodegenState *fs) {
  // Pending jumps are taken off jpc so that emitting the new jump does not patch them to land on
  // it. They join its list instead and go straight to wherever it goes.
  int pending = fs->jpc;
  fs->jpc = KUV_NO_JUMP;
  int j = kuvcode_emitasbx(fs, KUV_OP_JUMP, 0, KUV_NO_JUMP);
  kuvcode_joinjumps(fs, &j, pending);
  return j;
}

// The test and its jump must stay adjacent, because jumpcontrol finds the test just before the
// jump.
int kuvcode_condjump(kuv_CodegenState *fs, int op, int a, int b, int c) {
  kuvcode_emitabc(fs, op, a, b, c);
  return kuvcode_jump(fs);
}

int kuvcode_marktarget(kuv_CodegenState *fs) {
  fs->lasttarget = fs->pc;
  return fs->pc;
}

void kuvcode_joinjumps(kuv_CodegenState *fs, int *list, int l2) {
  if (l2 == KUV_NO_JUMP) return;
  if (*list == KUV_NO_JUMP) {
    *list = l2;
    return;
  }
  // Walks to the end of the first list and links l2 there, so the head held by the caller stays
  // valid.
  int last = *list;
  for (int n; (n = jumptarget(fs, last)) != KUV_NO_JUMP;) last = n;
  kuvcode_setjump(fs, last, l2);
}

void kuvcode_setjump(kuv_CodegenState *fs, int pc, int target) {
  int offset = target - (pc + 1);
  if (offset > KUV_MAXARG_SBX || offset < -KUV_MAXARG_SBX)
    kuvlex_syntaxerror(fs->ls, "control structure too long");
  fs->f->code[pc] = kuv_setsbx(fs->f->code[pc], offset);
}

void kuvcode_patchjumps(kuv_CodegenState *fs, int list, int target) {
  // The instruction at fs->pc does not exist yet, so such jumps are left pending; earlier targets
  // can be patched at once.
  if (target == fs->pc)
    kuvcode_jumpshere(fs, list);
  else
    patchlist(fs, list, target, KUV_NO_REG, target, KUV_NO_REG, target);
}

void kuvcode_jumpshere(kuv_CodegenState *fs, int list) {
  kuvcode_marktarget(fs);
  kuvcode_joinjumps(fs, &fs->jpc, list);
}

// Changes the line of the last emitted instruction, so at least one must exist.
void kuvcode_setline(kuv_CodegenState *fs, int line) { fs->f->lines[fs->pc - 1] = line; }

void kuvcode_checkregs(kuv_CodegenState *fs, int n) {
  int newstack = fs->freereg + n;
  // maxstack keeps the highest register count the function has needed, and the limit check comes
  // before the narrowing to 8 bits.
  if (newstack > fs->f->maxstack) {
    if (newstack >= KUV_MAXSTACK) kuvlex_syntaxerror(fs->ls, "function or expression too complex");
    fs->f->maxstack = static_cast<uint8_t>(newstack);
  }
}

void kuvcode_takeregs(kuv_CodegenState *fs, int n) {
  kuvcode_checkregs(fs, n);
  fs->freereg += n;
}

int kuvcode_stringconst(kuv_CodegenState *fs, kuv_StringObj *s) {
  kuv_TaggedValue v;
  kuv_setobjt(&v, s);
  return addconstant(fs, &v, &v);
}

int kuvcode_numberconst(kuv_CodegenState *fs, kuv_Num r) {
  kuv_TaggedValue v;
  kuv_setnum(&v, r);
  return addconstant(fs, &v, &v);
}

void kuvcode_loadnil(kuv_CodegenState *fs, int from, int n) {
  // When a jump lands at the current pc, it would skip the previous instruction, so widening that
  // one would leave registers unset on that path.
  if (fs->pc > fs->lasttarget) {
    kuv_Instruction &prev = fs->f->code[fs->pc - 1];
    if (kuv_getop(prev) == KUV_OP_NILRANGE) {
      int pfrom = kuv_geta(prev), pto = kuv_getb(prev);
      // Merges ranges that overlap or touch: after a NILRANGE of 2 to 4, from = 5 and n = 2
      // extends it to 6, while from = 3 and n = 1 changes nothing.
      if (pfrom <= from && from <= pto + 1) {
        if (from + n - 1 > pto) prev = kuv_setb(prev, from + n - 1);
        return;
      }
    }
  }
  kuvcode_emitabc(fs, KUV_OP_NILRANGE, from, from + n - 1, 0);
}

void kuvcode_setresults(kuv_CodegenState *fs, kuv_ExprDesc *e, int nresults) {
  if (e->kind != KUV_EXPR_CALL) return;
  kuv_Instruction &i = kuvcode_instr(fs, e);
  // C holds the result count plus one. A single result stays in the call's own register A, so the
  // expression becomes a plain register.
  i = kuv_setc(i, nresults + 1);
  if (nresults == 1) {
    e->kind = KUV_EXPR_INREG;
    e->info = kuv_geta(i);
  }
}

void kuvcode_resolve(kuv_CodegenState *fs, kuv_ExprDesc *e) {
  switch (e->kind) {
    case KUV_EXPR_LOCAL:
      e->kind = KUV_EXPR_INREG;
      break;
    case KUV_EXPR_UPVAL:
      e->info = kuvcode_emitabc(fs, KUV_OP_READUPVAL, 0, e->info, 0);
      e->kind = KUV_EXPR_PENDING;
      break;
    case KUV_EXPR_GLOBAL:
      e->info = kuvcode_emitabx(fs, KUV_OP_READGLOBAL, 0, e->info);
      e->kind = KUV_EXPR_PENDING;
      break;
    case KUV_EXPR_INDEXED:
      // The key was placed after the table, so it is released first; the result may then reuse
      // either register.
      freeregister(fs, e->aux);
      freeregister(fs, e->info);
      e->info = kuvcode_emitabc(fs, KUV_OP_INDEX, 0, e->info, e->aux);
      e->kind = KUV_EXPR_PENDING;
      break;
    case KUV_EXPR_CALL:
      kuvcode_setresults(fs, e, 1);
      break;
    default:
      break;
  }
}

void kuvcode_toreg(kuv_CodegenState *fs, kuv_ExprDesc *e, int reg) {
  discharge2reg(fs, e, reg);
  // The comparison's own jump is taken when it holds, so it belongs with the true exits.
  if (e->kind == KUV_EXPR_TEST) kuvcode_joinjumps(fs, &e->t, e->info);
  if (hasjumps(e)) {
    int pfalse = KUV_NO_JUMP, ptrue = KUV_NO_JUMP;
    if (needvalue(fs, e->t, 1) || needvalue(fs, e->f, 0)) {
      // A value already in reg must jump over the two loads below. A bare comparison needs no such
      // jump: for a < b, falling through reaches the load of false, which skips the next
      // instruction, and the jump reaches the load of true.
      int fj = e->kind == KUV_EXPR_TEST ? KUV_NO_JUMP : kuvcode_jump(fs);
      pfalse = marklabel(fs, reg, 0, 1);
      ptrue = marklabel(fs, reg, 1, 0);
      kuvcode_jumpshere(fs, fj);
    }
    int final = kuvcode_marktarget(fs);
    // Jumps that carry the right value copy it into reg and go to the end. A TESTCOPY whose sense
    // was turned round by a "not" goes to the matching boolean load without copying, as do plain
    // tests.
    patchlist(fs, e->f, pfalse, KUV_NO_REG, final, reg, pfalse);
    patchlist(fs, e->t, final, reg, ptrue, KUV_NO_REG, ptrue);
  }
  e->f = e->t = KUV_NO_JUMP;
  e->info = reg;
  e->kind = KUV_EXPR_INREG;
}

void kuvcode_tonextreg(kuv_CodegenState *fs, kuv_ExprDesc *e) {
  kuvcode_resolve(fs, e);
  // Released before a register is taken, so a temporary on top of the stack is reused in place.
  freeexpr(fs, e);
  kuvcode_takeregs(fs, 1);
  kuvcode_toreg(fs, e, fs->freereg - 1);
}

int kuvcode_toanyreg(kuv_CodegenState *fs, kuv_ExprDesc *e) {
  kuvcode_resolve(fs, e);
  if (e->kind == KUV_EXPR_INREG) {
    if (!hasjumps(e)) return e->info;
    // A local's register must not be overwritten with the outcome of the jumps, so in that case
    // the value moves to a fresh temporary.
    if (e->info >= fs->nactive) {
      kuvcode_toreg(fs, e, e->info);
      return e->info;
    }
  }
  kuvcode_tonextreg(fs, e);
  return e->info;
}

void kuvcode_tovalue(kuv_CodegenState *fs, kuv_ExprDesc *e) {
  if (hasjumps(e))
    kuvcode_toanyreg(fs, e);
  else
    kuvcode_resolve(fs, e);
}

int kuvcode_tooperand(kuv_CodegenState *fs, kuv_ExprDesc *e) {
  kuvcode_tovalue(fs, e);
  switch (e->kind) {
    case KUV_EXPR_NIL:
      // Checks nk because nil may have to be added as a new constant. With 9 bits and an offset of
      // 250, indexes 0 to 261 fit; beyond that the value goes into a register.
      if (fs->nk + KUV_RK_CONST <= kMaxOperandConst) {
        e->info = nilconstant(fs);
        e->kind = KUV_EXPR_CONST;
        return e->info + KUV_RK_CONST;
      }
      break;
    case KUV_EXPR_CONST:
      if (e->info + KUV_RK_CONST <= kMaxOperandConst) return e->info + KUV_RK_CONST;
      break;
    default:
      break;
  }
  return kuvcode_toanyreg(fs, e);
}

void kuvcode_store(kuv_CodegenState *fs, kuv_ExprDesc *var, kuv_ExprDesc *e) {
  switch (var->kind) {
    case KUV_EXPR_LOCAL:
      // The temporary is released and the value is then built directly in the local's register.
      freeexpr(fs, e);
      kuvcode_toreg(fs, e, var->info);
      return;
    case KUV_EXPR_UPVAL: {
      int r = kuvcode_toanyreg(fs, e);
      kuvcode_emitabc(fs, KUV_OP_WRITEUPVAL, r, var->info, 0);
      break;
    }
    case KUV_EXPR_GLOBAL: {
      int r = kuvcode_toanyreg(fs, e);
      kuvcode_emitabx(fs, KUV_OP_WRITEGLOBAL, r, var->info);
      break;
    }
    case KUV_EXPR_INDEXED: {
      int r = kuvcode_tooperand(fs, e);
      kuvcode_emitabc(fs, KUV_OP_STOREINDEX, var->info, var->aux, r);
      break;
    }
    default:
      break;
  }
  freeexpr(fs, e);
}

void kuvcode_methodprep(kuv_CodegenState *fs, kuv_ExprDesc *e, kuv_ExprDesc *key) {
  kuvcode_toanyreg(fs, e);
  // Released before the pair is taken, so the two consecutive registers can start at the object's
  // own. The key is turned into an operand after that, so any temporary it needs lies above the
  // pair and can be freed on its own.
  freeexpr(fs, e);
  int func = fs->freereg;
  kuvcode_takeregs(fs, 2);
  kuvcode_emitabc(fs, KUV_OP_METHODPREP, func, e->info, kuvcode_tooperand(fs, key));
  freeexpr(fs, key);
  e->info = func;
  e->kind = KUV_EXPR_INREG;
}

void kuvcode_indexed(kuv_CodegenState *fs, kuv_ExprDesc *t, kuv_ExprDesc *key) {
  // t->info must already name the table's register, since kuvcode_resolve uses it as the table
  // operand.
  t->aux = kuvcode_tooperand(fs, key);
  t->kind = KUV_EXPR_INDEXED;
}

void kuvcode_jumpiffalse(kuv_CodegenState *fs, kuv_ExprDesc *e) {
  int pc;
  kuvcode_resolve(fs, e);
  switch (e->kind) {
    case KUV_EXPR_CONST:
    // Values known to be true need no jump here, whereas a known false always jumps.
    case KUV_EXPR_TRUE:
      pc = KUV_NO_JUMP;
      break;
    case KUV_EXPR_FALSE:
      pc = kuvcode_jump(fs);
      break;
    case KUV_EXPR_TEST:
      // The comparison jumps when it holds; flipping it makes the jump leave on false and true
      // fall through.
      invertjump(fs, e);
      pc = e->info;
      break;
    default:
      pc = jumponcond(fs, e, 0);
      break;
  }
  kuvcode_joinjumps(fs, &e->f, pc);
}

void kuvcode_jumpiftrue(kuv_CodegenState *fs, kuv_ExprDesc *e) {
  int pc;
  kuvcode_resolve(fs, e);
  switch (e->kind) {
    case KUV_EXPR_NIL:
    case KUV_EXPR_FALSE:
      pc = KUV_NO_JUMP;
      break;
    case KUV_EXPR_TRUE:
      pc = kuvcode_jump(fs);
      break;
    case KUV_EXPR_TEST:
      pc = e->info;
      // The comparison already jumps when it holds, so it is used unchanged.
      break;
    default:
      pc = jumponcond(fs, e, 1);
      break;
  }
  kuvcode_joinjumps(fs, &e->t, pc);
}

void kuvcode_unary(kuv_CodegenState *fs, int op, kuv_ExprDesc *e) {
  if (op == KUV_OPR_NOT) {
    codenot(fs, e);
    return;
  }
  kuvcode_tovalue(fs, e);
  if (e->kind == KUV_EXPR_CONST && kuv_isnumber(&fs->f->consts[e->info])) {
    // Folds the sign into a constant: -5 adds the constant -5 and emits no NEGATE, while the 5
    // stays in the table.
    e->info = kuvcode_numberconst(fs, -fs->f->consts[e->info].v.num);
    return;
  }
  kuvcode_toanyreg(fs, e);
  freeexpr(fs, e);
  e->info = kuvcode_emitabc(fs, KUV_OP_NEGATE, 0, e->info, 0);
  e->kind = KUV_EXPR_PENDING;
}

void kuvcode_binaryleft(kuv_CodegenState *fs, int op, kuv_ExprDesc *v) {
  switch (op) {
    case KUV_OPR_AND:
      kuvcode_jumpiffalse(fs, v);
      // For "a and b", a false a leaves through v->f and its true exits land here, where the code
      // of b begins. "or" does the same with the lists exchanged.
      kuvcode_jumpshere(fs, v->t);
      v->t = KUV_NO_JUMP;
      break;
    case KUV_OPR_OR:
      kuvcode_jumpiftrue(fs, v);
      kuvcode_jumpshere(fs, v->f);
      v->f = KUV_NO_JUMP;
      break;
    case KUV_OPR_CONCAT:
      // JOIN works on a run of consecutive registers, so each operand goes into the next one.
      kuvcode_tonextreg(fs, v);
      break;
    default:
      // Settles the left operand before the right one's code is emitted; numeric and string
      // constants can stay out of registers.
      kuvcode_tooperand(fs, v);
      break;
  }
}

void kuvcode_binary(kuv_CodegenState *fs, int op, kuv_ExprDesc *e1, kuv_ExprDesc *e2) {
  switch (op) {
    case KUV_OPR_AND:
      kuvcode_resolve(fs, e2);
      // The left operand's remaining exits join those of the right, and the right expression
      // becomes the result.
      kuvcode_joinjumps(fs, &e2->f, e1->f);
      *e1 = *e2;
      break;
    case KUV_OPR_OR:
      kuvcode_resolve(fs, e2);
      kuvcode_joinjumps(fs, &e2->t, e1->t);
      *e1 = *e2;
      break;
    case KUV_OPR_CONCAT:
      kuvcode_tovalue(fs, e2);
      // The right side is already a JOIN, so it is widened instead of adding another: for a..b..c
      // in registers 3, 4 and 5, the JOIN of 4 to 5 gets B = 3 and covers all three. This relies
      // on e1 lying directly below.
      if (e2->kind == KUV_EXPR_PENDING && kuv_getop(kuvcode_instr(fs, e2)) == KUV_OP_JOIN) {
        freeexpr(fs, e1);
        kuv_Instruction &i = kuvcode_instr(fs, e2);
        i = kuv_setb(i, e1->info);
        e1->kind = KUV_EXPR_PENDING;
        e1->info = e2->info;
      } else {
        kuvcode_tonextreg(fs, e2);
        freeexpr(fs, e2);
        freeexpr(fs, e1);
        e1->info = kuvcode_emitabc(fs, KUV_OP_JOIN, 0, e1->info, e2->info);
        e1->kind = KUV_EXPR_PENDING;
      }
      break;
    default:
      codebinop(fs, op, e1, e2);
      break;
  }
}
