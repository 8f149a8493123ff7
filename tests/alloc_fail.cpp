// The counting allocator behind alloc_fail.h: the linker sends the binary's calls of malloc,
// calloc, realloc and nothrow new here (--wrap), and these pass them on or fail the armed one.
#include "alloc_fail.h"

#include <cstddef>
#include <new>

extern "C" {
void* __real_malloc(size_t size);
void* __real_calloc(size_t count, size_t size);
void* __real_realloc(void* pointer, size_t size);
void* __real__ZnwmRKSt9nothrow_t(size_t size, const std::nothrow_t&);
void* __real__ZnamRKSt9nothrow_t(size_t size, const std::nothrow_t&);
}

namespace {
long countdown = 0;  // armed: allocations left until the failing one (1: the next fails)
bool reached = false;

bool failNow() {
  if (countdown <= 0) return false;
  if (--countdown > 0) return false;
  reached = true;
  return true;
}
}  // namespace

void zkFailAllocation(long n) {
  countdown = n > 0 ? n : 0;
  reached = false;
}

bool zkAllocationDisarm() {
  countdown = 0;
  bool was = reached;
  reached = false;
  return was;
}

extern "C" {
void* __wrap_malloc(size_t size) { return failNow() ? nullptr : __real_malloc(size); }
void* __wrap_calloc(size_t count, size_t size) {
  return failNow() ? nullptr : __real_calloc(count, size);
}
void* __wrap_realloc(void* pointer, size_t size) {
  return failNow() ? nullptr : __real_realloc(pointer, size);
}
void* __wrap__ZnwmRKSt9nothrow_t(size_t size, const std::nothrow_t& tag) {
  return failNow() ? nullptr : __real__ZnwmRKSt9nothrow_t(size, tag);
}
void* __wrap__ZnamRKSt9nothrow_t(size_t size, const std::nothrow_t& tag) {
  return failNow() ? nullptr : __real__ZnamRKSt9nothrow_t(size, tag);
}
}
