// verify.h: the code verifier of precompiled prototypes and the symbolic execution that also
// names registers for the debug interface.
#ifndef KUV_VERIFY_H
#define KUV_VERIFY_H

#include "kobject.h"

// Register value meaning "no register" for the symbolic execution.
inline constexpr int KUV_NO_REG = 255;

// 1 when the prototype's code may run, else 0.
int kuvverify_code(const kuv_FuncProto *p);
// Runs the checks up to lastpc and returns the instruction that last set reg before it
// (the final LEAVE when none does); reg KUV_NO_REG tracks nothing. Returns 0 when the
// code fails a check (a zero word is never a LEAVE).
kuv_Instruction kuvverify_symbexec(const kuv_FuncProto *p, int lastpc, int reg);

#endif
