// kgc.h: the stop-the-world mark-and-sweep collector.
#ifndef KUV_KGC_H
#define KUV_KGC_H

#include "kstate.h"

// Makes o a collectable object of the type tag with mark 0. Threads go at the front of the
// thread list; every other object is found by the sweep of the pool it lives in.
inline void kuvgc_link(kuv_State *L, kuv_Object *o, int tag) {
  if (tag == KUV_TYPE_THREAD) {
    o->next = L->shared->objects;
    L->shared->objects = o;
  }
  o->tag = static_cast<uint8_t>(tag);
  o->mark = 0;
}
void kuvgc_collect(kuv_State *L);
// Sweeps an unmarked object of the pool: returns the size of its record when it is dead and
// its parts are freed (the pool frees the record), 0 when it stays.
size_t kuvgc_sweepobject(kuv_State *L, kuv_Object *o);
// Frees the parts of a dead object of the pool (a thread is not one) and returns the size of
// its record, which the caller frees.
size_t kuvgc_release(kuv_State *L, kuv_Object *o);
inline void kuvgc_check(kuv_State *L) {
  if (L->shared->inuse >= L->shared->threshold) kuvgc_collect(L);
}
size_t kuvgc_separateudata(kuv_State *L);
void kuvgc_callfinalisers(kuv_State *L);
// limit 0: frees what is not marked; 256: frees everything (close).
void kuvgc_sweepall(kuv_State *L, int limit);

#endif
