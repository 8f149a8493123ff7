// Callback trampolines: one per row of the callback table, each a toolkit callback of the exact
// type the toolkit calls it with, handing the event to zop.callbackhandler.
#include <algorithm>
#include <cstring>
#include <type_traits>

#include "kuv.h"
#include "zk.h"
#include "zk_callbacks.h"
#include "zk_trampoline.h"
#include "zopcanvascb.h"

namespace {

using zk::Arg;
using zk::ascallback;
using zk::trampoline;

struct Entry {
  const char* nick;
  const char* name;
  const char* registered;
  Zcallback function;
};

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
