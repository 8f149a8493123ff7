// kmem.cpp: the allocation routine with its byte count, vector growth and reusable buffers.
#include "kmem.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <cstdint>

#include <sys/mman.h>

#include "kdebug.h"
#include "kdo.h"
#include "kgc.h"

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
// Blocks of a huge page or more are mappings of their own, whether a state holds them or
// not: resized without copying, given back to the system when freed.
bool mappedblock(size_t size);
size_t mappedlength(size_t size);
[[gnu::noinline]] void *movemapped(kuv_State *L, void *block, size_t oldsize, size_t newsize);
size_t poolclass(size_t size);
void freesmall(kuv_ObjectPool &pool, void *block, size_t size);
[[gnu::always_inline]] inline void *movesmall(kuv_State *L, void *block, size_t oldsize,
                                             size_t newsize);
}  // namespace

void kuvmem_failafter(long n) { failcountdown = n; }
size_t kuvmem_totalbytes(void) { return totalbytes; }
long kuvmem_leftatclose(void) { return leftatclose; }
void kuvmem_setleftatclose(long n) { leftatclose = n; }

void *kuvmem_realloc(kuv_State *L, void *block, size_t oldsize, size_t newsize) {
  if (newsize == 0) {
    if (block == nullptr) return nullptr;
    if (mappedblock(oldsize)) munmap(block, mappedlength(oldsize));
    else if (L && smallblock(oldsize)) freesmall(L->shared->pool, block, oldsize);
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
    if (mappedblock(newsize) || (block && mappedblock(oldsize)))
      p = movemapped(L, block, oldsize, newsize);
    else if (L && (smallblock(newsize) || (block && smallblock(oldsize))))
      p = movesmall(L, block, oldsize, newsize);
    else
      p = std::realloc(block, newsize);
  }
  // A failed shrink keeps the larger block, unless that is a mapping and the new size not one.
  if (p == nullptr && newsize < oldsize && mappedblock(oldsize) == mappedblock(newsize)) p = block;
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
// Slabs are carved from chunks of this size and alignment, the size of a huge page.
constexpr size_t CHUNK_SIZE = 2 * 1024 * 1024;
// The first chunks stay in small pages, so that a small program's memory follows what it
// touches; from then on the kernel is asked for huge pages, which it faults in 512 times
// less often.
constexpr size_t SMALL_PAGE_CHUNKS = 2;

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

bool mappedblock(size_t size) { return KUV_POOLED && size >= CHUNK_SIZE; }
size_t mappedlength(size_t size) { return (size + 4095) & ~size_t{4095}; }

// A mapping of length bytes (a multiple of the page size) that starts at a multiple of
// CHUNK_SIZE, so that each whole huge page of it can be one; NULL when the system has none.
char *mapaligned(size_t length) {
  const int prot = PROT_READ | PROT_WRITE, flags = MAP_PRIVATE | MAP_ANONYMOUS;
  void *p = mmap(nullptr, length, prot, flags, -1, 0);
  if (p == MAP_FAILED) return nullptr;
  auto a = reinterpret_cast<uintptr_t>(p);
  if ((a & (CHUNK_SIZE - 1)) == 0) return static_cast<char *>(p);
  munmap(p, length);
  p = mmap(nullptr, length + CHUNK_SIZE, prot, flags, -1, 0);
  if (p == MAP_FAILED) return nullptr;
  a = reinterpret_cast<uintptr_t>(p);
  uintptr_t start = (a + CHUNK_SIZE - 1) & ~(CHUNK_SIZE - 1);
  if (start > a) munmap(p, start - a);
  if (start + length < a + length + CHUNK_SIZE)
    munmap(reinterpret_cast<void *>(start + length), a + CHUNK_SIZE - start);
  return reinterpret_cast<char *>(start);
}

// A mapped block in huge pages.
void *mapblock(size_t size) {
  char *p = mapaligned(mappedlength(size));
  if (p) madvise(p, mappedlength(size), MADV_HUGEPAGE);
  return p;
}

// Resizes a block when either size is a mapped one (NULL when the system has no memory;
// block is then untouched).
void *movemapped(kuv_State *L, void *block, size_t oldsize, size_t newsize) {
  if (block != nullptr && mappedblock(oldsize) && mappedblock(newsize)) {
    void *p = mremap(block, mappedlength(oldsize), mappedlength(newsize), MREMAP_MAYMOVE);
    if (p == MAP_FAILED) return nullptr;
    if (newsize > oldsize) madvise(p, mappedlength(newsize), MADV_HUGEPAGE);
    return p;
  }
  void *p;
  if (mappedblock(newsize)) p = mapblock(newsize);
  else if (L && smallblock(newsize)) p = movesmall(L, nullptr, 0, newsize);
  else p = std::malloc(newsize);
  if (p == nullptr || block == nullptr) return p;
  std::memcpy(p, block, oldsize < newsize ? oldsize : newsize);
  if (mappedblock(oldsize)) munmap(block, mappedlength(oldsize));
  else if (L && smallblock(oldsize)) freesmall(L->shared->pool, block, oldsize);
  else std::free(block);
  return p;
}

// A slab for either list: a spare one, else the next of the newest chunk, else the first of
// a new chunk. NULL when the system has no memory.
[[gnu::noinline]] char *newslab(kuv_State *L) {
  kuv_ObjectPool &pool = L->shared->pool;
  if (char *slab = pool.spareslabs) {
    pool.spareslabs = header(slab)->next;
    return slab;
  }
  if (pool.chunkbump == pool.chunkend) {
    if (pool.nchunks == pool.chunkcap) {
      size_t cap = pool.chunkcap < 8 ? 8 : 2 * pool.chunkcap;
      auto **chunks = static_cast<char **>(std::realloc(pool.chunks, cap * sizeof(char *)));
      if (chunks == nullptr) return nullptr;
      pool.chunks = chunks;
      pool.chunkcap = cap;
    }
    char *chunk = mapaligned(CHUNK_SIZE);
    if (chunk == nullptr) return nullptr;
    if (pool.nchunks >= SMALL_PAGE_CHUNKS) madvise(chunk, CHUNK_SIZE, MADV_HUGEPAGE);
    pool.chunks[pool.nchunks++] = chunk;
    pool.chunkbump = chunk;
    pool.chunkend = chunk + CHUNK_SIZE;
  }
  char *slab = pool.chunkbump;
  pool.chunkbump += SLAB_SIZE;
  return slab;
}

[[gnu::noinline]] void spareslab(kuv_ObjectPool &pool, char *slab) {
  header(slab)->next = pool.spareslabs;
  pool.spareslabs = slab;
}

void freesmall(kuv_ObjectPool &pool, void *block, size_t size) {
  size_t c = poolclass(size);
  *static_cast<void **>(block) = pool.blockfree[c];
  pool.blockfree[c] = block;
}

// A block of newsize bytes holding the first bytes of block (NULL when the system has no
// memory; block is then untouched); block, when given, is released.
inline void *movesmall(kuv_State *L, void *block, size_t oldsize, size_t newsize) {
  kuv_ObjectPool &pool = L->shared->pool;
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
      char *slab = newslab(L);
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
  pool->spareslabs = pool->chunkbump = pool->chunkend = nullptr;
  pool->chunks = nullptr;
  pool->nchunks = pool->chunkcap = 0;
}

void kuvmem_releasepool(kuv_ObjectPool *pool) {
  for (size_t i = 0; i < pool->nchunks; i++) munmap(pool->chunks[i], CHUNK_SIZE);
  std::free(pool->chunks);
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

void kuvmem_sweeppool(kuv_State *L) {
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
    void **slabtail = tail[c], **t = slabtail;
    bool empty = true;
    for (char *b = firstblock(slab); b < end; b += size) {
      if (static_cast<unsigned char>(b[FREE_MARK_AT]) != FREE_MARK) {
        auto *o = reinterpret_cast<kuv_Object *>(b);
        if (kuv_ismarked(o)) {
          o->mark &= static_cast<uint8_t>(~KUV_MARK_REACHED);
          empty = false;
          continue;
        }
        size_t bytes = kuvgc_sweepobject(L, o);
        if (bytes == 0) {
          empty = false;
          continue;
        }
        freed += bytes;
        static_cast<unsigned char *>(static_cast<void *>(b))[FREE_MARK_AT] = FREE_MARK;
      }
      *t = b;
      t = reinterpret_cast<void **>(b);
    }
    if (empty && !current) {
      // Drop the slab's blocks from the list again and give the slab back.
      *link = header(slab)->next;
      spareslab(*pool, slab);
    } else {
      tail[c] = t;
      link = &header(slab)->next;
    }
  }
  for (size_t c = 0; c < KUV_POOL_CLASSES; c++) *tail[c] = nullptr;
  totalbytes -= freed;
  L->shared->inuse -= freed;
  for (kuv_BigBlock *b = pool->big.next, *next; b != &pool->big; b = next) {
    next = b->next;
    auto *o = reinterpret_cast<kuv_Object *>(b + 1);
    if (kuv_ismarked(o)) o->mark &= static_cast<uint8_t>(~KUV_MARK_REACHED);
    else if (size_t bytes = kuvgc_sweepobject(L, o)) kuvmem_freeobject(L, o, bytes);
  }
}

void kuvmem_freepool(kuv_State *L) {
  kuv_ObjectPool *pool = &L->shared->pool;
  size_t freed = 0;
  for (char *slab = pool->slabs; slab; slab = header(slab)->next) {
    size_t size = classsize(header(slab)->cls);
    char *end = carvedend(pool, slab);
    for (char *b = firstblock(slab); b < end; b += size) {
      auto *o = reinterpret_cast<kuv_Object *>(b);
      if (static_cast<unsigned char>(b[FREE_MARK_AT]) != FREE_MARK && o->tag != KUV_TYPE_USERDATA)
        freed += kuvgc_release(L, o);
    }
  }
  totalbytes -= freed;
  L->shared->inuse -= freed;
  for (kuv_BigBlock *b = pool->big.next, *next; b != &pool->big; b = next) {
    next = b->next;
    auto *o = reinterpret_cast<kuv_Object *>(b + 1);
    if (o->tag != KUV_TYPE_USERDATA) kuvmem_freeobject(L, o, kuvgc_release(L, o));
  }
  // The slabs stay carved until the chunks go back to the system; no object is left on them.
  for (size_t c = 0; c < KUV_POOL_CLASSES; c++) {
    pool->free[c] = nullptr;
    pool->bump[c] = pool->bumpend[c] = nullptr;
  }
  pool->slabs = nullptr;
}

namespace {
// An object of its own block, on the list of those; NULL when the system has no memory.
[[gnu::noinline]] void *newbigobject(kuv_State *L, size_t size) {
  kuv_ObjectPool &pool = L->shared->pool;
  size_t bytes = sizeof(kuv_BigBlock) + size;
  auto *b = static_cast<kuv_BigBlock *>(mappedblock(bytes) ? mapblock(bytes) : std::malloc(bytes));
  if (b == nullptr) return nullptr;
  b->prev = &pool.big;
  b->next = pool.big.next;
  b->next->prev = b;
  pool.big.next = b;
  return b + 1;
}
}  // namespace

void *kuvmem_allocobject(kuv_State *L, size_t size) {
  kuv_SharedState *g = L->shared;
  kuv_ObjectPool &pool = g->pool;
  if (size >= KUV_MAX_BLOCK - sizeof(kuv_BigBlock))
    kuvdbg_runerror(L, "memory allocation error: block too big");
  if (simulatedfailure()) kuvdo_throw(L, KUV_STATUS_MEMORY);
  void *p;
  if (!pooled(size)) {
    if ((p = newbigobject(L, size)) == nullptr) kuvdo_throw(L, KUV_STATUS_MEMORY);
  } else if (size_t c = poolclass(size); (p = pool.free[c]) != nullptr) {
    pool.free[c] = *static_cast<void **>(p);
  } else {
    size_t rounded = classsize(c);
    if (static_cast<size_t>(pool.bumpend[c] - pool.bump[c]) < rounded) {
      char *slab = newslab(L);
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
  g->inuse += size;
  return p;
}

void kuvmem_freeobject(kuv_State *L, void *block, size_t size) {
  if (!pooled(size)) {
    kuv_BigBlock *b = static_cast<kuv_BigBlock *>(block) - 1;
    b->prev->next = b->next;
    b->next->prev = b->prev;
    if (size_t bytes = sizeof(kuv_BigBlock) + size; mappedblock(bytes)) munmap(b, mappedlength(bytes));
    else std::free(b);
  } else {
    pushfree(L->shared->pool, poolclass(size), block);
  }
  totalbytes -= size;
  L->shared->inuse -= size;
}
