// kmem.cpp: the allocation routine with its byte count, vector growth and reusable buffers.
#include "kmem.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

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

// Small blocks of a state come from the pool's block classes (see kuv_ObjectPool); whether a
// block is one follows from its size alone.
bool smallblock(size_t size);
size_t poolclass(size_t size);
void freesmall(kuv_ObjectPool &pool, void *block, size_t size);
void *movesmall(kuv_ObjectPool &pool, void *block, size_t oldsize, size_t newsize);
}  // namespace

void kuvmem_failafter(long n) { failcountdown = n; }
size_t kuvmem_totalbytes(void) { return totalbytes; }
long kuvmem_leftatclose(void) { return leftatclose; }
void kuvmem_setleftatclose(long n) { leftatclose = n; }

void *kuvmem_realloc(kuv_State *L, void *block, size_t oldsize, size_t newsize) {
  if (newsize == 0) {
    if (block == nullptr) return nullptr;
    if (L && smallblock(oldsize)) freesmall(L->shared->pool, block, oldsize);
    else std::free(block);
    totalbytes -= oldsize;
    if (L) L->shared->inuse -= oldsize;
    return nullptr;
  }
  if (newsize >= KUV_MAX_BLOCK) {
    if (L) kuvdbg_runerror(L, "memory allocation error: block too big");
    return nullptr;
  }
  void *p = nullptr;
  if (!(newsize > oldsize && simulatedfailure())) {
    if (L && (smallblock(newsize) || (block && smallblock(oldsize))))
      p = movesmall(L->shared->pool, block, oldsize, newsize);
    else
      p = std::realloc(block, newsize);
  }
  if (p == nullptr && newsize < oldsize) p = block;  // a failed shrink keeps the larger block
  if (p == nullptr) {
    if (L) kuvdo_throw(L, KUV_STATUS_MEMORY);
    return nullptr;
  }
  totalbytes = totalbytes - oldsize + newsize;
  if (L) L->shared->inuse = L->shared->inuse - oldsize + newsize;
  return p;
}

void *kuvmem_allocsmall(kuv_State *L, size_t size) {
  if (smallblock(size) && size != 0 && failcountdown <= 0) {
    void *&head = L->shared->pool.blockfree[poolclass(size)];
    if (void *p = head) {
      head = *static_cast<void **>(p);
      totalbytes += size;
      L->shared->inuse += size;
      return p;
    }
  }
  return kuvmem_realloc(L, nullptr, 0, size);
}

void kuvmem_freesmall(kuv_State *L, void *block, size_t size) {
  if (block && smallblock(size)) {
    freesmall(L->shared->pool, block, size);
    totalbytes -= size;
    L->shared->inuse -= size;
    return;
  }
  kuvmem_realloc(L, block, size, 0);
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

// Under AddressSanitizer every object is a block of its own, so misuse stays visible.
#if defined(__SANITIZE_ADDRESS__)
#define KUV_POOLED 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KUV_POOLED 0
#endif
#endif
#ifndef KUV_POOLED
#define KUV_POOLED 1
#endif

namespace {
constexpr size_t SLAB_SIZE = 64 * 1024;

// Header at the start of every slab; the blocks follow, 16-byte aligned.
struct alignas(KUV_POOL_GRAIN) SlabHeader {
  char *next;
  size_t cls;
};

// A free block carries this byte where a live object keeps its type tag.
constexpr size_t FREE_MARK_AT = offsetof(kuv_Object, tag);
constexpr unsigned char FREE_MARK = 0xFF;

bool pooled(size_t size) { return KUV_POOLED && size <= KUV_POOL_GRAIN * KUV_POOL_CLASSES; }
size_t poolclass(size_t size) { return (size - 1) / KUV_POOL_GRAIN; }
size_t classsize(size_t c) { return (c + 1) * KUV_POOL_GRAIN; }
SlabHeader *header(char *slab) { return reinterpret_cast<SlabHeader *>(slab); }
char *firstblock(char *slab) { return slab + sizeof(SlabHeader); }

void pushfree(kuv_ObjectPool &pool, size_t c, void *block) {
  *static_cast<void **>(block) = pool.free[c];
  static_cast<unsigned char *>(block)[FREE_MARK_AT] = FREE_MARK;
  pool.free[c] = block;
}

bool smallblock(size_t size) { return pooled(size); }

void freesmall(kuv_ObjectPool &pool, void *block, size_t size) {
  size_t c = poolclass(size);
  *static_cast<void **>(block) = pool.blockfree[c];
  pool.blockfree[c] = block;
}

// A block of newsize bytes holding the first bytes of block (NULL when the system has no
// memory; block is then untouched); block, when given, is released.
void *movesmall(kuv_ObjectPool &pool, void *block, size_t oldsize, size_t newsize) {
  void *p;
  if (!smallblock(newsize)) {
    p = std::malloc(newsize);
  } else if (size_t c = poolclass(newsize); pool.blockfree[c] != nullptr) {
    if (block && smallblock(oldsize) && poolclass(oldsize) == c) return block;
    p = pool.blockfree[c];
    pool.blockfree[c] = *static_cast<void **>(p);
  } else {
    if (block && smallblock(oldsize) && poolclass(oldsize) == c) return block;
    size_t rounded = classsize(c);
    if (static_cast<size_t>(pool.blockbumpend - pool.blockbump) < rounded) {
      char *slab = static_cast<char *>(std::malloc(SLAB_SIZE));
      if (slab == nullptr) return nullptr;
      header(slab)->next = pool.blockslabs;
      pool.blockslabs = slab;
      pool.blockbump = firstblock(slab);
      pool.blockbumpend = slab + SLAB_SIZE;
    }
    p = pool.blockbump;
    pool.blockbump += rounded;
  }
  if (p == nullptr || block == nullptr) return p;
  std::memcpy(p, block, oldsize < newsize ? oldsize : newsize);
  if (smallblock(oldsize)) freesmall(pool, block, oldsize);
  else std::free(block);
  return p;
}

// End of the carved part of a slab.
char *carvedend(const kuv_ObjectPool *pool, char *slab) {
  size_t c = header(slab)->cls;
  if (pool->bumpend[c] == slab + SLAB_SIZE) return pool->bump[c];
  size_t size = classsize(c);
  return firstblock(slab) + (SLAB_SIZE - sizeof(SlabHeader)) / size * size;
}
}  // namespace

void kuvmem_initpool(kuv_ObjectPool *pool) {
  for (size_t c = 0; c < KUV_POOL_CLASSES; c++) {
    pool->free[c] = nullptr;
    pool->bump[c] = pool->bumpend[c] = nullptr;
  }
  pool->slabs = nullptr;
  pool->big.prev = pool->big.next = &pool->big;
  for (auto &f : pool->blockfree) f = nullptr;
  pool->blockslabs = pool->blockbump = pool->blockbumpend = nullptr;
}

void kuvmem_releasepool(kuv_ObjectPool *pool) {
  for (char **list : {&pool->slabs, &pool->blockslabs}) {
    while (*list) {
      char *next = header(*list)->next;
      std::free(*list);
      *list = next;
    }
  }
  kuvmem_initpool(pool);
}

void kuvmem_eachobject(kuv_ObjectPool *pool, void (*visit)(kuv_Object *, void *), void *arg) {
  for (char *slab = pool->slabs; slab; slab = header(slab)->next) {
    size_t size = classsize(header(slab)->cls);
    char *end = carvedend(pool, slab);
    for (char *b = firstblock(slab); b < end; b += size)
      if (static_cast<unsigned char>(b[FREE_MARK_AT]) != FREE_MARK)
        visit(reinterpret_cast<kuv_Object *>(b), arg);
  }
  for (kuv_BigBlock *b = pool->big.next, *next; b != &pool->big; b = next) {
    next = b->next;
    visit(reinterpret_cast<kuv_Object *>(b + 1), arg);
  }
}

void kuvmem_sweeppool(kuv_State *L, size_t (*sweep)(kuv_Object *, void *), void *arg) {
  kuv_ObjectPool *pool = &L->shared->pool;
  size_t freed = 0;
  void **tail[KUV_POOL_CLASSES];
  for (size_t c = 0; c < KUV_POOL_CLASSES; c++) {
    pool->free[c] = nullptr;
    tail[c] = &pool->free[c];
  }
  char **link = &pool->slabs;
  while (char *slab = *link) {
    size_t c = header(slab)->cls;
    size_t size = classsize(c);
    bool current = pool->bumpend[c] == slab + SLAB_SIZE;
    char *end = carvedend(pool, slab);
    void **slabtail = tail[c];
    bool empty = true;
    for (char *b = firstblock(slab); b < end; b += size) {
      if (static_cast<unsigned char>(b[FREE_MARK_AT]) != FREE_MARK) {
        size_t bytes = sweep(reinterpret_cast<kuv_Object *>(b), arg);
        if (bytes == 0) {
          empty = false;
          continue;
        }
        freed += bytes;
        static_cast<unsigned char *>(static_cast<void *>(b))[FREE_MARK_AT] = FREE_MARK;
      }
      *tail[c] = b;
      tail[c] = reinterpret_cast<void **>(b);
    }
    if (empty && !current) {
      // Drop the slab's blocks from the list again and give the slab back.
      tail[c] = slabtail;
      *link = header(slab)->next;
      std::free(slab);
    } else {
      link = &header(slab)->next;
    }
  }
  for (size_t c = 0; c < KUV_POOL_CLASSES; c++) *tail[c] = nullptr;
  totalbytes -= freed;
  L->shared->inuse -= freed;
  for (kuv_BigBlock *b = pool->big.next, *next; b != &pool->big; b = next) {
    next = b->next;
    auto *o = reinterpret_cast<kuv_Object *>(b + 1);
    if (size_t bytes = sweep(o, arg)) kuvmem_freeobject(L, o, bytes);
  }
}

void *kuvmem_allocobject(kuv_State *L, size_t size) {
  kuv_ObjectPool &pool = L->shared->pool;
  if (size >= KUV_MAX_BLOCK - sizeof(kuv_BigBlock))
    kuvdbg_runerror(L, "memory allocation error: block too big");
  if (simulatedfailure()) kuvdo_throw(L, KUV_STATUS_MEMORY);
  void *p;
  if (!pooled(size)) {
    auto *b = static_cast<kuv_BigBlock *>(std::malloc(sizeof(kuv_BigBlock) + size));
    if (b == nullptr) kuvdo_throw(L, KUV_STATUS_MEMORY);
    b->prev = &pool.big;
    b->next = pool.big.next;
    b->next->prev = b;
    pool.big.next = b;
    p = b + 1;
  } else if (size_t c = poolclass(size); (p = pool.free[c]) != nullptr) {
    pool.free[c] = *static_cast<void **>(p);
  } else {
    size_t rounded = classsize(c);
    if (static_cast<size_t>(pool.bumpend[c] - pool.bump[c]) < rounded) {
      char *slab = static_cast<char *>(std::malloc(SLAB_SIZE));
      if (slab == nullptr) kuvdo_throw(L, KUV_STATUS_MEMORY);
      header(slab)->next = pool.slabs;
      header(slab)->cls = c;
      pool.slabs = slab;
      pool.bump[c] = firstblock(slab);
      pool.bumpend[c] = slab + SLAB_SIZE;
    }
    p = pool.bump[c];
    pool.bump[c] += rounded;
  }
  totalbytes += size;
  L->shared->inuse += size;
  return p;
}

void kuvmem_freeobject(kuv_State *L, void *block, size_t size) {
  if (!pooled(size)) {
    kuv_BigBlock *b = static_cast<kuv_BigBlock *>(block) - 1;
    b->prev->next = b->next;
    b->next->prev = b->prev;
    std::free(b);
  } else {
    pushfree(L->shared->pool, poolclass(size), block);
  }
  totalbytes -= size;
  L->shared->inuse -= size;
}
