// kmem.h: the one allocation routine of the engine, with its exact byte count, and the
// vector and buffer growth built on it.
#ifndef KUV_KMEM_H
#define KUV_KMEM_H

#include <cstddef>

#include "kstate.h"

// Largest block the engine may ask for.
inline constexpr size_t KUV_MAX_BLOCK = 0xFFFFFFFDu;

// Reallocates block from oldsize to newsize bytes (newsize 0 frees). With a state a failure
// throws KUV_STATUS_MEMORY and the count is kept; with L == NULL it returns NULL.
void *kuvmem_realloc(kuv_State *L, void *block, size_t oldsize, size_t newsize);

// Testing aid: the nth growing allocation from now fails (0 turns failures off). Process-wide.
void kuvmem_failafter(long n);
// Testing aid: bytes currently held by all blocks of the routine, with or without a state.
size_t kuvmem_totalbytes(void);
// Testing aid: bytes still counted in use when the last kuv_closestate had freed everything
// but the thread and shared-state records, less the sizes of those two (0 when exact).
long kuvmem_leftatclose(void);
void kuvmem_setleftatclose(long n);

inline void *kuvmem_alloc(kuv_State *L, size_t size) { return kuvmem_realloc(L, nullptr, 0, size); }
inline void kuvmem_free(kuv_State *L, void *block, size_t size) {
  kuvmem_realloc(L, block, size, 0);
}

// Objects that keep their size from birth to death (strings, tables, closures, cells,
// userdata): counted like every block, small ones served from the shared state's pool.
void *kuvmem_allocobject(kuv_State *L, size_t size);
void kuvmem_freeobject(kuv_State *L, void *block, size_t size);
void kuvmem_initpool(kuv_ObjectPool *pool);
// Returns the pool's slabs to the system; every pooled object must be freed already.
void kuvmem_releasepool(kuv_ObjectPool *pool);
// Calls visit(object, arg) for every object of the pool, slab by slab in address order, then
// the separate blocks; visit may free the object it is given.
void kuvmem_eachobject(kuv_ObjectPool *pool, void (*visit)(kuv_Object *, void *), void *arg);
// The sweep of the pool, in one pass over the memory: a marked object loses its reached bit
// and stays; any other goes to kuvgc_sweepobject, which returns the size of a dead object that
// it has let go of (which the pool then frees), or 0 for one that stays. The slabs left empty
// are released and the free blocks relinked in address order, so that new objects are laid
// out side by side again.
void kuvmem_sweeppool(kuv_State *L);

// Frees every object of the pool at close (userdata, freed from their list, excepted): the
// parts through kuvgc_release, the records counted off at once and the slabs left to
// kuvmem_releasepool.
void kuvmem_freepool(kuv_State *L);

// A small block of a state (a table's hash part), taken from and given back to its class's
// free list with the routine's counts when it can; anything else goes through the routine.
void *kuvmem_allocsmall(kuv_State *L, size_t size);
void kuvmem_freesmall(kuv_State *L, void *block, size_t size);

template <class T>
inline T *kuvmem_newvector(kuv_State *L, size_t n) {
  return static_cast<T *>(kuvmem_realloc(L, nullptr, 0, n * sizeof(T)));
}
template <class T>
inline void kuvmem_freevector(kuv_State *L, T *v, size_t n) {
  kuvmem_realloc(L, v, n * sizeof(T), 0);
}
template <class T>
inline T *kuvmem_resizevector(kuv_State *L, T *v, size_t oldn, size_t newn) {
  return static_cast<T *>(kuvmem_realloc(L, v, oldn * sizeof(T), newn * sizeof(T)));
}

// Grows an array of *count elements: doubles (at least 4); near the limit it becomes the
// limit, or raises msg as a run-time error. *count is updated after the reallocation.
void *kuvmem_growvector(kuv_State *L, void *block, int *count, size_t elemsize, int limit,
                        const char *msg);
template <class T>
inline void kuvmem_grow(kuv_State *L, T *&v, int &count, int limit, const char *msg) {
  v = static_cast<T *>(kuvmem_growvector(L, v, &count, sizeof(T), limit, msg));
}

// Reusable buffer: makes it at least n bytes long (at least 32 on growth) and returns it.
char *kuvbuf_openspace(kuv_State *L, kuv_Buffer *buf, size_t n);
void kuvbuf_resize(kuv_State *L, kuv_Buffer *buf, size_t size);
inline void kuvbuf_init(kuv_Buffer *buf) {
  buf->data = nullptr;
  buf->size = 0;
}
inline void kuvbuf_free(kuv_State *L, kuv_Buffer *buf) { kuvbuf_resize(L, buf, 0); }

#endif
