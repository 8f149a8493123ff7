// kvm.h: the virtual machine's execution loop.
#ifndef KUV_KVM_H
#define KUV_KVM_H

#include "kstate.h"

// Runs the current script record until it returns outside the machine; returns the slot of
// the first result, or NULL when the coroutine yields. newcall: the record was just entered
// (the call hook is due), not resumed.
kuv_TaggedValue *kuvvm_execute(kuv_State *L, bool newcall);

#endif
