// kdebug.h: raising run-time errors, the wording of errors about values, and the hook
// dispatch the calls and the machine use.
#ifndef KUV_KDEBUG_H
#define KUV_KDEBUG_H

#include "kstate.h"

// Run-time error with the position prefix of the running script function.
[[noreturn]] void kuvdbg_runerror(kuv_State *L, const char *fmt, ...);
// Applies the message handler to the error object on top, then throws KUV_STATUS_RUNTIME.
[[noreturn]] void kuvdbg_raisetop(kuv_State *L);

[[noreturn]] void kuvdbg_typeerror(kuv_State *L, const kuv_TaggedValue *o, const char *op);
[[noreturn]] void kuvdbg_arithmeticerror(kuv_State *L, const kuv_TaggedValue *a,
                                         const kuv_TaggedValue *b);
[[noreturn]] void kuvdbg_concaterror(kuv_State *L, const kuv_TaggedValue *a,
                                     const kuv_TaggedValue *b);
[[noreturn]] void kuvdbg_compareerror(kuv_State *L, const kuv_TaggedValue *a,
                                      const kuv_TaggedValue *b);

void kuvdbg_callhook(kuv_State *L, int event, int line);
void kuvdbg_instructionhook(kuv_State *L, const kuv_Instruction *pc);

// Current instruction index of a script record (-1 before the first instruction).
int kuvdbg_currentpc(kuv_State *L, kuv_CallRecord *ci);
int kuvdbg_currentline(kuv_State *L, kuv_CallRecord *ci);

#endif
