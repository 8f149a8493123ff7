// The typed handle table shared by every part of the layer. A handle is a 32-bit value (slot
// index in the low 20 bits, the slot's generation above it, bit 31 clear), so every handle lies
// above 65535 and fits in 32 bits. A slot's generation grows on each free and a slot whose
// generation is used up is retired: no handle value repeats during a run. Looking a handle up
// with the wrong kind, or after it was freed, answers null, never a crash.
#pragma once

#include <win32/types.h>

#include <cstdint>

namespace plat {

enum class HandleKind : uint8_t {
  None,
  Window,
  Menu,
  DC,
  Pen,
  Brush,
  Font,
  Bitmap,
  Region,
  Palette,
  Icon,
  Cursor,
  Hook,
  GLContext,
  Key,
  Module,
  Drop,
  Memory,
  File,
};

// Issues a new handle for `object` (owned by the caller; the table only records it).
uint32_t handle_alloc(HandleKind kind, void* object);
// Frees a live handle; false when it is stale or of another kind.
bool handle_free(uint32_t handle, HandleKind kind);
// The object of a live handle of that kind, else null.
void* handle_object(uint32_t handle, HandleKind kind);
// The kind of a live handle, else None.
HandleKind handle_kind(uint32_t handle);
// Number of live handles of a kind.
int handle_count(HandleKind kind);
// Frees every live handle of a kind (test reset); their values stay unused.
void handle_free_all(HandleKind kind);

inline uint32_t handle_value(const void* h) {
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(h));
}
template <class H>
inline H handle_cast(uint32_t v) {
  return reinterpret_cast<H>(static_cast<uintptr_t>(v));
}
template <class T>
inline T* handle_get(const void* h, HandleKind kind) {
  uintptr_t raw = reinterpret_cast<uintptr_t>(h);
  if (raw > 0xFFFFFFFFu) return nullptr;
  return static_cast<T*>(handle_object(static_cast<uint32_t>(raw), kind));
}

}  // namespace plat
