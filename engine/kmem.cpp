// kmem.cpp: the allocation routine with its byte count, vector growth and reusable buffers.
#include "kmem.h"

#include <cstdlib>

#include "kdebug.h"
#include "kdo.h"

namespace {
long failcountdown = 0;
size_t totalbytes = 0;
long leftatclose = 0;

bool simulatedfailure() {
  if (failcountdown <= 0) return false;
  return --failcountdown == 0;
}
}  // namespace

void kuvmem_failafter(long n) { failcountdown = n; }
size_t kuvmem_totalbytes(void) { return totalbytes; }
long kuvmem_leftatclose(void) { return leftatclose; }
void kuvmem_setleftatclose(long n) { leftatclose = n; }

void *kuvmem_realloc(kuv_State *L, void *block, size_t oldsize, size_t newsize) {
  if (newsize == 0) {
    if (block == nullptr) return nullptr;
    std::free(block);
    totalbytes -= oldsize;
    if (L) L->shared->inuse -= oldsize;
    return nullptr;
  }
  if (newsize >= KUV_MAX_BLOCK) {
    if (L) kuvdbg_runerror(L, "memory allocation error: block too big");
    return nullptr;
  }
  void *p = nullptr;
  if (!(newsize > oldsize && simulatedfailure())) p = std::realloc(block, newsize);
  if (p == nullptr && newsize < oldsize) p = block;  // a failed shrink keeps the larger block
  if (p == nullptr) {
    if (L) kuvdo_throw(L, KUV_STATUS_MEMORY);
    return nullptr;
  }
  totalbytes = totalbytes - oldsize + newsize;
  if (L) L->shared->inuse = L->shared->inuse - oldsize + newsize;
  return p;
}

void *kuvmem_growvector(kuv_State *L, void *block, int *count, size_t elemsize, int limit,
                        const char *msg) {
  int newcount;
  if (*count >= limit / 2) {
    if (*count >= limit - 4) kuvdbg_runerror(L, "%s", msg);
    newcount = limit;
  } else {
    newcount = *count * 2;
    if (newcount < 4) newcount = 4;
  }
  void *p = kuvmem_realloc(L, block, static_cast<size_t>(*count) * elemsize,
                           static_cast<size_t>(newcount) * elemsize);
  *count = newcount;
  return p;
}

void kuvbuf_resize(kuv_State *L, kuv_Buffer *buf, size_t size) {
  buf->data = static_cast<char *>(kuvmem_realloc(L, buf->data, buf->size, size));
  buf->size = size;
}

char *kuvbuf_openspace(kuv_State *L, kuv_Buffer *buf, size_t n) {
  if (n > buf->size) kuvbuf_resize(L, buf, n < 32 ? 32 : n);
  return buf->data;
}
