// The controls' bindings: each control's native constructor in zop, its callback trampolines in
// the toolkit's function registry, and its embedded binding script.
#include <cstring>

#include "kuvaux.h"
#include "kuvcontrols5.h"
#include "zk.h"
#include "zk_chunks.h"
#include "zk_trampoline.h"
#include "zkc_callbacks.h"
#include "zopdial.h"
#include "zopgauge.h"
#include "zopsbox.h"
#include "zopspin.h"
#include "zoptree.h"
#include "zopval.h"

const ZkChunk* zkc_findchunk(const char* nick);

namespace {

struct Entry {
  const char* nick;
  const char* registered;
  Zcallback function;
};

#define ZKC_ENTRY(nick, cb, ...) \
  {#nick, #nick "_" #cb, zk::ascallback(&zk::trampoline<#cb __VA_OPT__(, ) __VA_ARGS__>)},
const Entry kEntries[] = {ZKC_CALLBACKS(ZKC_ENTRY)};
#undef ZKC_ENTRY

int made(kuv_State* L, Zhandle* element) {
  zk_pushzhandle(L, zk_plugstate(L, element));
  return 1;
}

int cGauge(kuv_State* L) { return made(L, ZopGauge()); }
int cVal(kuv_State* L) { return made(L, ZopVal(kuvL_check_string(L, 1, nullptr))); }
int cSbox(kuv_State* L) { return made(L, ZopSbox(zk_checkzhandle(L, 1))); }
int cSpin(kuv_State* L) { return made(L, ZopSpin()); }
int cSpinbox(kuv_State* L) { return made(L, ZopSpinbox(zk_checkzhandle(L, 1))); }
int cDial(kuv_State* L) { return made(L, ZopDial(kuvL_check_string(L, 1, nullptr))); }
int cTree(kuv_State* L) { return made(L, ZopTree()); }

void openControl(kuv_State* L, const char* nick, const char* constructor, kuv_NativeFunc function) {
  zk_changeenv(L);
  kuv_pushcstring(L, constructor);
  kuv_pushnativeclosure(L, function, 0);
  kuv_settable(L, KUV_GLOBALS_SLOT);
  for (const Entry& e : kEntries)
    if (std::strcmp(e.nick, nick) == 0) ZopSetFunction(e.registered, e.function);
  zk_runchunk(L, zkc_findchunk(nick), "kuvcontrols5");
  zk_restoreenv(L);
}

}  // namespace

void zk_gaugeopen(kuv_State* L) { openControl(L, "gauge", "Gauge", cGauge); }
void zk_valopen(kuv_State* L) { openControl(L, "val", "Val", cVal); }
void zk_treeopen(kuv_State* L) {
  openControl(L, "tree", "Tree", cTree);
  zk_changeenv(L);  // the node links' functions and their table go to zop too
  zk_treefuncsopen(L);
  zk_restoreenv(L);
}
void zk_dialopen(kuv_State* L) { openControl(L, "dial", "Dial", cDial); }
void zk_sboxopen(kuv_State* L) { openControl(L, "sbox", "Sbox", cSbox); }
void zk_spinopen(kuv_State* L) { openControl(L, "spin", "Spin", cSpin); }
void zk_spinboxopen(kuv_State* L) { openControl(L, "spinbox", "Spinbox", cSpinbox); }
