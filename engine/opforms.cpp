// opforms.cpp: chooses the machine's internal forms for the code of a loaded prototype (an
// arithmetic or test instruction whose operands are registers, or a register and a constant;
// an index, store or method lookup by a string constant, an index or store by a register).
#include "kparse.h"

#include "kobject.h"

namespace {

// The internal form of a general opcode that has one, by operand kinds.
struct Forms {
  int general, rr, rk;
};
constexpr Forms kForms[] = {
    {KUV_OP_PLUS, KUV_OP_PLUS_RR, KUV_OP_PLUS_RK},
    {KUV_OP_MINUS, KUV_OP_MINUS_RR, KUV_OP_MINUS_RK},
    {KUV_OP_TIMES, KUV_OP_TIMES_RR, KUV_OP_TIMES_RK},
    {KUV_OP_DIVIDE, KUV_OP_DIVIDE_RR, KUV_OP_DIVIDE_RK},
    {KUV_OP_TESTEQUAL, KUV_OP_TESTEQUAL_RR, KUV_OP_TESTEQUAL_RK},
    {KUV_OP_TESTLESS, KUV_OP_TESTLESS_RR, KUV_OP_TESTLESS_RK},
    {KUV_OP_TESTLESSEQ, KUV_OP_TESTLESSEQ_RR, KUV_OP_TESTLESSEQ_RK},
};

// The form of an instruction by its key (operand C, or B for STOREINDEX): a string constant or
// a register.
int keyform(const kuv_FuncProto *p, kuv_Instruction i) {
  int op = kuv_getop(i), key, form, regform;
  switch (op) {
    case KUV_OP_INDEX: key = kuv_getc(i), form = KUV_OP_INDEX_KS, regform = KUV_OP_INDEX_R; break;
    case KUV_OP_STOREINDEX:
      key = kuv_getb(i), form = KUV_OP_STOREINDEX_KS, regform = KUV_OP_STOREINDEX_R;
      break;
    case KUV_OP_METHODPREP: key = kuv_getc(i), form = KUV_OP_METHODPREP_KS, regform = op; break;
    default: return op;
  }
  if (!kuv_isk(key)) return regform;
  if (!kuv_isstring(&p->consts[key - KUV_RK_CONST])) return op;
  // A store by a string constant of a register's value.
  return form == KUV_OP_STOREINDEX_KS && !kuv_isk(kuv_getc(i)) ? KUV_OP_STOREINDEX_KSR : form;
}

}  // namespace

void kuvcode_chooseforms(kuv_FuncProto *p) {
  for (int pc = 0; pc < p->ncode; pc++) {
    kuv_Instruction &i = p->code[pc];
    int op = kuv_getop(i);
    i = kuv_setop(i, keyform(p, i));
    for (const Forms &f : kForms) {
      if (f.general != op || kuv_isk(kuv_getb(i))) continue;
      i = kuv_setop(i, kuv_isk(kuv_getc(i)) ? f.rk : f.rr);
      break;
    }
  }
  for (int j = 0; j < p->nprotos; j++) kuvcode_chooseforms(p->protos[j]);
}
