// codegen.h: the code generator of the compiler: expression descriptors, the per-function
// compile state, registers, constants and jump lists.
#ifndef KUV_CODEGEN_H
#define KUV_CODEGEN_H

#include "kstate.h"
#include "lexer.h"

// An empty jump list.
inline constexpr int KUV_NO_JUMP = -1;
// "No register yet" in a TESTCOPY whose A is still to be decided.
inline constexpr int KUV_NO_REG = 255;

// Sizes the actvar array in kuv_CodegenState, so an index into it stays below 200. Raising it
// makes each state bigger by one int per local.
inline constexpr int KUV_MAX_LOCALS = 200;
// Sizes the upvalues array in kuv_CodegenState in the same way.
inline constexpr int KUV_MAX_UPVALUES = 32;
inline constexpr int KUV_MAX_PARAMS = 100;
inline constexpr int KUV_MAX_LEVELS = 200;
inline constexpr int KUV_MAX_CONSTANTS = 262143;
inline constexpr int KUV_MAX_CODE = 2147483645;

enum kuv_ExprKind {
  KUV_EXPR_VOID,
  KUV_EXPR_NIL,
  KUV_EXPR_TRUE,
  KUV_EXPR_FALSE,
  KUV_EXPR_CONST,
  KUV_EXPR_LOCAL,
  KUV_EXPR_UPVAL,
  KUV_EXPR_GLOBAL,
  KUV_EXPR_INDEXED,
  KUV_EXPR_TEST,
  KUV_EXPR_PENDING,
  KUV_EXPR_INREG,
  KUV_EXPR_CALL
};

// The meaning of info depends on kind, so test kind before using it: kuvcode_instr, for one, takes
// it as an index into the code array.
struct kuv_ExprDesc {
  int kind;
  int info;
  int aux;
  int t;  // true list
  int f;  // false list
};

// Both jump lists start empty. Calling this on a descriptor that still holds jumps loses them, and
// they would never be patched.
inline void kuv_initexpr(kuv_ExprDesc *e, int kind, int info) {
  e->kind = kind;
  e->info = info;
  e->aux = 0;
  e->t = e->f = KUV_NO_JUMP;
}

// Open blocks form a chain through previous, reached from bl in kuv_CodegenState.
struct kuv_BlockScope {
  kuv_BlockScope *previous;
  int breaklist;
  int nactive;     // active locals when the block was entered
  bool captured;   // an inner function captures a local of this block
  bool isloop;
};

struct kuv_UpvalDesc {
  int kind;  // KUV_EXPR_LOCAL or KUV_EXPR_UPVAL
  int info;
};

// One state per function being compiled; prev links the states to one another. The two arrays at
// the end are held inline, so their limits are fixed when this is built.
struct kuv_CodegenState {
  kuv_FuncProto *f;
  kuv_TableObj *h;  // constant index table
  kuv_CodegenState *prev;
  kuv_LexerState *ls;
  kuv_State *L;
  kuv_BlockScope *bl;
  int pc;
  int lasttarget;
  int jpc;  // pending jumps to the next instruction
  int freereg;
  int nk;
  int np;
  int nlocvars;
  int nactive;
  kuv_UpvalDesc upvalues[KUV_MAX_UPVALUES];
  int actvar[KUV_MAX_LOCALS];
};

// Binary operators in code-generator order.
enum kuv_BinOp {
  KUV_OPR_ADD,
  KUV_OPR_SUB,
  KUV_OPR_MUL,
  KUV_OPR_DIV,
  KUV_OPR_POW,
  KUV_OPR_CONCAT,
  KUV_OPR_NE,
  KUV_OPR_EQ,
  KUV_OPR_LT,
  KUV_OPR_LE,
  KUV_OPR_GT,
  KUV_OPR_GE,
  KUV_OPR_AND,
  KUV_OPR_OR,
  // Follows the last operator, so its value, 14, is also the number of real operators.
  KUV_OPR_NOBINOP
};
// Numbering restarts at 0, so KUV_OPR_MINUS equals KUV_OPR_ADD. The op parameters are plain ints,
// and the compiler will not catch one kind passed for the other.
enum kuv_UnOp { KUV_OPR_MINUS, KUV_OPR_NOT, KUV_OPR_NOUNOP };

// Gives a reference into the code array, so assigning to it patches an emitted instruction in
// place. Do not hold it across an emit, which may move the array, and call it only when e->info is
// an instruction index.
inline kuv_Instruction &kuvcode_instr(kuv_CodegenState *fs, const kuv_ExprDesc *e) {
  return fs->f->code[e->info];
}

int kuvcode_emit(kuv_CodegenState *fs, kuv_Instruction i, int line);
int kuvcode_emitabc(kuv_CodegenState *fs, int op, int a, int b, int c);
int kuvcode_emitabx(kuv_CodegenState *fs, int op, int a, int bx);
// Stores a signed operand in the unsigned bx field by adding a bias: -131071 becomes 0, -1 becomes
// 131070 and 0 becomes 131071. A reader of the field has to subtract the same number.
inline int kuvcode_emitasbx(kuv_CodegenState *fs, int op, int a, int sbx) {
  return kuvcode_emitabx(fs, op, a, sbx + 131071);
}
int kuvcode_jump(kuv_CodegenState *fs);
int kuvcode_condjump(kuv_CodegenState *fs, int op, int a, int b, int c);
int kuvcode_marktarget(kuv_CodegenState *fs);
// The first list is passed by address so that its head can change; l2 is passed by value.
void kuvcode_joinjumps(kuv_CodegenState *fs, int *list, int l2);
void kuvcode_setjump(kuv_CodegenState *fs, int pc, int target);
void kuvcode_patchjumps(kuv_CodegenState *fs, int list, int target);
void kuvcode_jumpshere(kuv_CodegenState *fs, int list);
void kuvcode_setline(kuv_CodegenState *fs, int line);

void kuvcode_checkregs(kuv_CodegenState *fs, int n);
void kuvcode_takeregs(kuv_CodegenState *fs, int n);
int kuvcode_stringconst(kuv_CodegenState *fs, kuv_StringObj *s);
int kuvcode_numberconst(kuv_CodegenState *fs, kuv_Num r);
void kuvcode_loadnil(kuv_CodegenState *fs, int from, int n);

void kuvcode_setresults(kuv_CodegenState *fs, kuv_ExprDesc *e, int nresults);
void kuvcode_resolve(kuv_CodegenState *fs, kuv_ExprDesc *e);
void kuvcode_toreg(kuv_CodegenState *fs, kuv_ExprDesc *e, int reg);
void kuvcode_tonextreg(kuv_CodegenState *fs, kuv_ExprDesc *e);
int kuvcode_toanyreg(kuv_CodegenState *fs, kuv_ExprDesc *e);
void kuvcode_tovalue(kuv_CodegenState *fs, kuv_ExprDesc *e);
int kuvcode_tooperand(kuv_CodegenState *fs, kuv_ExprDesc *e);
void kuvcode_store(kuv_CodegenState *fs, kuv_ExprDesc *var, kuv_ExprDesc *e);
void kuvcode_methodprep(kuv_CodegenState *fs, kuv_ExprDesc *e, kuv_ExprDesc *key);
void kuvcode_indexed(kuv_CodegenState *fs, kuv_ExprDesc *t, kuv_ExprDesc *key);

void kuvcode_jumpiffalse(kuv_CodegenState *fs, kuv_ExprDesc *e);
void kuvcode_jumpiftrue(kuv_CodegenState *fs, kuv_ExprDesc *e);

void kuvcode_unary(kuv_CodegenState *fs, int op, kuv_ExprDesc *e);
void kuvcode_binaryleft(kuv_CodegenState *fs, int op, kuv_ExprDesc *v);
void kuvcode_binary(kuv_CodegenState *fs, int op, kuv_ExprDesc *e1, kuv_ExprDesc *e2);

#endif
