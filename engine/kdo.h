// kdo.h: calls, protected runs, the protected parse and coroutine control.
#ifndef KUV_KDO_H
#define KUV_KDO_H

#include "kstate.h"

// Unwinds to the innermost protected run with the status; without one, panics and exits.
[[noreturn]] void kuvdo_throw(kuv_State *L, int status);

typedef void (*kuv_ProtectedFn)(kuv_State *L, void *data);
int kuvdo_protectedrun(kuv_State *L, kuv_ProtectedFn fn, void *data);
void kuvdo_seterrorobj(kuv_State *L, int status, kuv_TaggedValue *slot);

// Enters the function in slot func; a native one also runs and the slot of its first result
// is returned; a script one returns NULL with its frame set up.
kuv_TaggedValue *kuvdo_precall(kuv_State *L, kuv_TaggedValue *func);
void kuvdo_postcall(kuv_State *L, int wanted, kuv_TaggedValue *firstresult);
void kuvdo_call(kuv_State *L, kuv_TaggedValue *func, int wanted);
int kuvdo_protectedcall(kuv_State *L, kuv_ProtectedFn fn, void *data, ptrdiff_t restore,
                        ptrdiff_t handler);

struct kuv_ChunkStream;
int kuvdo_protectedparse(kuv_State *L, kuv_ChunkStream *z, int precompiled);

#endif
