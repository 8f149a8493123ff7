// The typed handle table (see handles.h).
#include "handles.h"

#include <deque>
#include <vector>

namespace plat {
namespace {

// Packs a slot index and a generation into one value and checks both against a single process-wide
// table. handle_free, handle_object and handle_kind resolve their handle through live_slot;
// handle_alloc takes a freed slot before it grows the vector, and release clears a slot and raises
// its generation so that old values stop matching.
constexpr uint32_t kIndexBits = 20;
constexpr uint32_t kIndexMask = (1u << kIndexBits) - 1;
constexpr uint32_t kMaxGeneration = (1u << (31 - kIndexBits)) - 1;  // 2047

struct Slot {
  void* object = nullptr;
  uint32_t generation = 1;
  HandleKind kind = HandleKind::None;  // None: free
};

struct Table {
  std::vector<Slot> slots{Slot{}};  // slot 0 is never issued
  std::deque<uint32_t> free_list;
};

Table& table() {
  static Table t;
  return t;
}

// The pointer is good only until handle_alloc next grows the vector.
Slot* live_slot(uint32_t handle) {
  uint32_t index = handle & kIndexMask;
  uint32_t gen = handle >> kIndexBits;
  Table& t = table();
  if (handle == 0 || index == 0 || index >= t.slots.size()) return nullptr;
  Slot& s = t.slots[index];
  if (s.kind == HandleKind::None || s.generation != gen) return nullptr;
  return &s;
}

void release(uint32_t index) {
  Table& t = table();
  Slot& s = t.slots[index];
  s.kind = HandleKind::None;
  s.object = nullptr;
  // At 2047 the generation stays put and the slot is not queued, so the cleared kind alone keeps
  // its last handle stale.
  if (s.generation < kMaxGeneration) {
    ++s.generation;
    t.free_list.push_back(index);
  }
}

}  // namespace

uint32_t handle_alloc(HandleKind kind, void* object) {
  Table& t = table();
  uint32_t index;
  if (!t.free_list.empty()) {
    // Oldest freed slot first, so a just-freed value is not followed by its successor at once.
    index = t.free_list.front();
    t.free_list.pop_front();
  } else {
    // The size is the next index, and 0xFFFFF is the last that fits in 20 bits. The 0 returned
    // here is a value live_slot rejects.
    if (t.slots.size() > kIndexMask) return 0;
    index = static_cast<uint32_t>(t.slots.size());
    t.slots.push_back(Slot{});
  }
  Slot& s = t.slots[index];
  s.kind = kind;
  s.object = object;
  // Slot 1 first gives 0x100001, and 0x200001 after one free and reuse.
  return (s.generation << kIndexBits) | index;
}

bool handle_free(uint32_t handle, HandleKind kind) {
  Slot* s = live_slot(handle);
  if (!s || s->kind != kind) return false;
  release(handle & kIndexMask);
  return true;
}

void* handle_object(uint32_t handle, HandleKind kind) {
  Slot* s = live_slot(handle);
  return s && s->kind == kind ? s->object : nullptr;
}

HandleKind handle_kind(uint32_t handle) {
  Slot* s = live_slot(handle);
  return s ? s->kind : HandleKind::None;
}

int handle_count(HandleKind kind) {
  int n = 0;
  for (const Slot& s : table().slots)
    if (s.kind == kind) ++n;
  return n;
}

void handle_free_all(HandleKind kind) {
  Table& t = table();
  for (uint32_t i = 1; i < t.slots.size(); ++i)
    if (t.slots[i].kind == kind) release(i);
}

}  // namespace plat
