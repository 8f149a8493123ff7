// The callback trampoline template: a toolkit callback of the exact type the toolkit calls it
// with, handing the event to zop.callbackhandler with its arguments by their kind letters. The
// binding's own tables and the extra controls' tables instantiate it.
#ifndef ZK_TRAMPOLINE_H
#define ZK_TRAMPOLINE_H

#include <algorithm>
#include <cstddef>

#include "kuv.h"
#include "zk.h"

namespace zk {

template <size_t N>
struct Name {
  char text[N];
  constexpr Name(const char (&s)[N]) { std::copy_n(s, N, text); }
};

template <char Kind>
struct Arg;
template <>
struct Arg<'n'> {
  using type = int;
  static void push(kuv_State* L, int v) { kuv_pushnumber(L, v); }
};
template <>
struct Arg<'f'> {
  using type = float;
  static void push(kuv_State* L, float v) { kuv_pushnumber(L, v); }
};
template <>
struct Arg<'d'> {
  using type = double;
  static void push(kuv_State* L, double v) { kuv_pushnumber(L, v); }
};
// A byte (the colour browser's components), pushed as a number from 0 to 255.
template <>
struct Arg<'c'> {
  using type = unsigned char;
  static void push(kuv_State* L, unsigned char v) { kuv_pushnumber(L, v); }
};
template <>
struct Arg<'s'> {
  using type = const char*;
  static void push(kuv_State* L, const char* v) { zk_pushstringornil(L, v); }
};
// An element the control passes (none: nil).
template <>
struct Arg<'i'> {
  using type = Zhandle*;
  static void push(kuv_State* L, Zhandle* v) { zk_pushzhandle(L, v); }
};
// The toolkit passes 0 where the element that takes the focus is meant: no element, nil.
template <>
struct Arg<'e'> {
  using type = int;
  static void push(kuv_State* L, int) { zk_pushzhandle(L, nullptr); }
};

// An element without an engine state (made by LED or native code) or without a script object of
// its own (made by a native constructor) has no script callback to call.
template <Name Callback, char... Kinds>
int trampoline(Zhandle* element, typename Arg<Kinds>::type... args) {
  kuv_State* L = element ? zk_getstate(element) : nullptr;
  if (!L) return ZOP_DEFAULT;
  if (!kuv_growstack(L, 4 + static_cast<int>(sizeof...(Kinds)))) return ZOP_DEFAULT;
  zk_pushobject(L, element);
  bool hasObject = kuv_typeat(L, -1) != KUV_TYPE_NIL;
  kuv_pop(L, 1);
  if (!hasObject) return ZOP_DEFAULT;
  kuv_pushcstring(L, "zop");
  kuv_gettable(L, KUV_GLOBALS_SLOT);
  kuv_pushcstring(L, "callbackhandler");
  kuv_gettable(L, -2);
  kuv_removeslot(L, -2);
  kuv_pushcstring(L, Callback.text);
  zk_pushobject(L, element);
  (Arg<Kinds>::push(L, args), ...);
  zk_pcall(L, 2 + static_cast<int>(sizeof...(Kinds)), 1);
  return zk_popcallbackresult(L);
}

template <typename F>
Zcallback ascallback(F f) {
  return reinterpret_cast<Zcallback>(reinterpret_cast<void (*)()>(f));
}

}  // namespace zk

#endif
