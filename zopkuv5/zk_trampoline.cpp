// Callback trampolines: one per row of the callback table, each a toolkit callback of the exact
// type the toolkit calls it with, handing the event to zop.callbackhandler.
#include <algorithm>
#include <cstring>
#include <type_traits>

#include "kuv.h"
#include "zk.h"
#include "zk_callbacks.h"
#include "zopcanvascb.h"

namespace {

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
template <>
struct Arg<'s'> {
  using type = const char*;
  static void push(kuv_State* L, const char* v) { zk_pushstringornil(L, v); }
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
  kuv_growstack(L, 4 + static_cast<int>(sizeof...(Kinds)));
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

struct Entry {
  const char* nick;
  const char* name;
  const char* registered;
  Zcallback function;
};

template <typename F>
Zcallback ascallback(F f) {
  return reinterpret_cast<Zcallback>(reinterpret_cast<void (*)()>(f));
}

// The canvas trampolines have exactly the types the driver calls them through.
static_assert(std::is_same_v<decltype(&trampoline<"action", 'd', 'd'>), ZopActionCb>);
static_assert(std::is_same_v<decltype(&trampoline<"wheel_cb", 'f', 'n', 'n', 's'>), ZopWheelCb>);
static_assert(std::is_same_v<decltype(&trampoline<"scroll_cb", 'n', 'f', 'f'>), ZopScrollCb>);
static_assert(
    std::is_same_v<decltype(&trampoline<"button_cb", 'n', 'n', 'n', 'n', 's'>), ZopButtonCb>);
static_assert(std::is_same_v<decltype(&trampoline<"motion_cb", 'n', 'n', 's'>), ZopMotionCb>);
static_assert(std::is_same_v<decltype(&trampoline<"keypress_cb", 'n', 'n'>), ZopKeypressCb>);
static_assert(std::is_same_v<decltype(&trampoline<"resize_cb", 'n', 'n'>), ZopResizeCb>);

#define ZK_ENTRY(nick, cb, ...) \
  {#nick, #cb, #nick "_" #cb, ascallback(&trampoline<#cb __VA_OPT__(, ) __VA_ARGS__>)},
const Entry kEntries[] = {ZK_CALLBACKS(ZK_ENTRY)};
#undef ZK_ENTRY

}  // namespace

void zk_registertrampolines(const char* nick) {
  for (const Entry& e : kEntries)
    if (std::strcmp(e.nick, nick) == 0) ZopSetFunction(e.registered, e.function);
}
